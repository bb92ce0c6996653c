#!/usr/bin/env bash
# Peak memory of nandjob on the whole-device job of job_bench: an image that
# fills what "Skip Bad Blocks" programs (4016 blocks), four sockets, power
# up, erase, program, verify, power down.
#   bench/peak_memory.sh [BUILD_DIR]    (default build/release, built Release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
if [ ! -x "$build/tools/nandjob" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target nandjob mkimage >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/mkimage" 4016 "$work/image.bin" >/dev/null
cat > "$work/job.toml" <<'TOML'
image = "image.bin"
operations = ["power_up", "erase", "program", "verify", "power_down"]
[features]
"Bad block handling type" = 1
[parameters]
fpga = "standard"
[sockets.2]
bad_blocks = [1, 2000]
[sockets.3]
bad_blocks = [7, 8, 9]
[sockets.4]
bad_blocks = [4095]
TOML
/usr/bin/time -v "$build/tools/nandjob" run "$work/job.toml" --out "$work/out" >"$work/summary.txt" 2>"$work/time.txt" || {
  cat "$work/summary.txt" "$work/time.txt"
  exit 1
}
cat "$work/summary.txt"
grep -E "Maximum resident set size|Elapsed \(wall clock\)" "$work/time.txt"
echo "image: $(stat -c %s "$work/image.bin") bytes"
