#!/usr/bin/env bash
# Builds the native tree and runs the example job examples/skip4/job.toml on
# the stand-in four-socket programmer. The job's image is made, not kept in
# the repository: mkimage writes it into the output folder and the job file
# is copied beside it (its image path is relative to the job file).
#   scripts/run-example.sh [OUTPUT_FOLDER]    (default build/native/example-skip4)
# The exit status is nandjob's: 0 every socket passed, 1 a socket failed,
# 2 the job ended with an error.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
build=build/native
out=${1:-$build/example-skip4}
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)

cmake -S . -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target nandjob mkimage >/dev/null

mkdir -p "$out"
"$build/tools/mkimage" 4 "$out/image.bin" >/dev/null
cp examples/skip4/job.toml "$out/job.toml"

echo "running examples/skip4/job.toml (image: 4 blocks made by mkimage)"
status=0
"$build/tools/nandjob" run "$out/job.toml" --out "$out" --trace "$out/trace.txt" || status=$?
echo "report, event log and debug trace: $out/report.json, $out/eventlog.txt, $out/trace.txt"
exit $status
