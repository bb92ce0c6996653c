#!/usr/bin/env bash
# Builds the whole tree and runs every test in three legs: native, native
# with AddressSanitizer and UndefinedBehaviorSanitizer, and a static 32-bit
# big-endian PowerPC build under qemu-ppc. Outside CI a leg whose toolchain
# is missing is skipped with a note; in CI (CI=true) every leg must run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh --all
jobs=${JOBS:-$(nproc)}
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
legs=${LEGS:-"native asan ppc"}
failed=0

missing() {
  if [ "${CI:-}" = "true" ]; then
    echo "leg $1: $2 is missing; CI requires every leg" >&2
    exit 1
  fi
  echo "leg $1 skipped: $2 is missing (install it with: $3)"
}

run_leg() {
  local leg=$1; shift
  local dir=build/$leg
  echo "=== leg $leg ==="
  cmake -S . -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNANDALG_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  if ! ctest --test-dir "$dir" -j "$jobs" --output-on-failure; then
    failed=1
  fi
}

for leg in $legs; do
  case $leg in
    native) run_leg native ;;
    asan) run_leg asan -DNANDALG_SANITIZE=ON -DNANDALG_BENCH=OFF ;;
    ppc)
      if ! command -v powerpc-linux-gnu-g++ >/dev/null; then
        missing ppc powerpc-linux-gnu-g++ "apt-get install g++-powerpc-linux-gnu"
      elif ! command -v qemu-ppc >/dev/null; then
        missing ppc qemu-ppc "apt-get install qemu-user"
      elif [ ! -d /usr/src/googletest ]; then
        missing ppc /usr/src/googletest "apt-get install googletest"
      else
        run_leg ppc -DCMAKE_TOOLCHAIN_FILE=cmake/powerpc-linux-gnu.cmake -DNANDALG_BENCH=OFF
      fi ;;
    *) echo "unknown leg $leg" >&2; exit 64 ;;
  esac
done
exit $failed
