#!/usr/bin/env bash
# Installs with apt-get what the build needs and the machine lacks.
#   deps.sh          the native build (cmake, g++, ninja, GoogleTest, Google Benchmark,
#                    the job runner's toml++, nlohmann-json and CLI11, and mtd-utils,
#                    whose ubinize makes the UBI test images)
#   deps.sh --all    also the big-endian PowerPC leg (cross compiler, qemu-ppc)
#   deps.sh --fuzz   also clang and its libFuzzer runtime (scripts/fuzz.sh)
# Without root or apt-get it only says what is missing.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -d /usr/src/googletest ] || need+=(googletest)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
# Header-only, so the PowerPC leg takes the same ones (cmake/RunnerLibraries.cmake).
[ -f /usr/include/toml++/toml.h ] || need+=(libtomlplusplus-dev)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
[ -f /usr/include/CLI/CLI.hpp ] || need+=(libcli11-dev)
command -v ubinize >/dev/null || need+=(mtd-utils)
if [ "${1:-}" = "--all" ]; then
  command -v powerpc-linux-gnu-g++ >/dev/null || need+=(g++-powerpc-linux-gnu)
  command -v qemu-ppc >/dev/null || need+=(qemu-user)
fi
if [ "${1:-}" = "--fuzz" ]; then
  command -v clang++ >/dev/null || need+=(clang)
  compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null || need+=(libclang-rt-dev)
fi
[ ${#need[@]} -eq 0 ] && exit 0
sudo=""
if [ "$(id -u)" != 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then sudo=sudo; else sudo=none; fi
fi
if [ "$sudo" = none ] || ! command -v apt-get >/dev/null; then
  echo "missing packages (install them with: apt-get install ${need[*]})" >&2
  exit 0
fi
echo "installing: ${need[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${need[@]}" >/dev/null
