#!/usr/bin/env bash
# Fuzzes every registered bad-block scheme in turn with libFuzzer: each run
# is a whole job on the stand-in programmer (fuzz/FuzzJob.h).
#   scripts/fuzz.sh                   a short run: about a minute in all
#   scripts/fuzz.sh SECONDS           SECONDS per scheme
#   scripts/fuzz.sh --runs N          N runs per scheme
#   scripts/fuzz.sh --total SECONDS   SECONDS in all, shared by the schemes
#   --scheme ID (repeatable)          only these schemes
#   --jobs N                          fuzzer processes at once (default 4)
#   --split K                         with --runs, each scheme's runs shared by K
#                                     processes on one corpus (a long run spread
#                                     over the cores)
#   --seed N                          libFuzzer's random seed: with --runs, the
#                                     same inputs on every machine (CI's step)
#   --accelerated                     also jobs on the state-machine and streaming
#                                     FPGAs (a hundred times slower: their self-test)
#   --large                           also jobs on large devices (thousands of
#                                     blocks, fixed page forms some schemes need);
#                                     a run may take seconds, so the timeout is 120 s
# Builds build/fuzz with clang. Inputs that cover new code are kept in
# build/fuzz/corpus/<id>/; a finding (crash, sanitizer report, run bound,
# undefined error code, timeout) is copied to fuzz/corpus/found-<id>-<kind>-<hash>,
# which the replay test (fuzz_replay, on every test leg) then runs until it
# is mended; rename it after what it found. Every registered scheme without
# one gets fuzz/corpus/seed-<id>. Prints the runs and findings per scheme;
# exits 1 when anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=""; runs=""; timeout=25; total=""; seed=""; jobs=${JOBS:-4}; split=1; schemes=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --total) total=$2; shift 2 ;;
    --scheme) schemes+=("$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --split) split=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --accelerated) export NANDFUZZ_ACCELERATED=1; shift ;;
    --large) export NANDFUZZ_LARGE=1; timeout=120; shift ;;
    -h|--help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    [0-9]*) seconds=$1; shift ;;
    *) echo "fuzz.sh: unknown argument $1" >&2; exit 64 ;;
  esac
done
[ -n "$seconds$runs$total" ] || total=60
[ "$split" -ge 1 ] 2>/dev/null || { echo "fuzz.sh: --split wants a count" >&2; exit 64; }
[ "$split" -eq 1 ] || [ -n "$runs" ] || { echo "fuzz.sh: --split goes with --runs" >&2; exit 64; }

./scripts/deps.sh --fuzz
build=build/fuzz
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f $build/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B $build "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNANDALG_FUZZ=ON -DNANDALG_TESTS=OFF -DNANDALG_BENCH=OFF >/dev/null
fi
cmake --build $build -j "$jobs" --target nandfuzz >/dev/null
fuzzer=$root/$build/fuzz/nandfuzz

mkdir -p fuzz/corpus
NANDFUZZ_SEEDS=fuzz/corpus "$fuzzer" >/dev/null
mapfile -t registered < <(NANDFUZZ_LIST=1 "$fuzzer" | cut -f1)
[ ${#schemes[@]} -gt 0 ] || schemes=("${registered[@]}")
for id in "${schemes[@]}"; do
  printf '%s\n' "${registered[@]}" | grep -qx "$id" || { echo "fuzz.sh: scheme $id is not registered" >&2; exit 64; }
done

deadline=""
if [ -n "$total" ] && [ -n "$runs" ]; then
  deadline=$(( $(date +%s) + total ))
elif [ -n "$total" ]; then
  rounds=$(( (${#schemes[@]} + jobs - 1) / jobs ))
  seconds=$(( total / rounds )); [ "$seconds" -ge 1 ] || seconds=1
fi
limit=()
[ -n "$runs" ] && limit+=(-runs="$(( (runs + split - 1) / split ))")
[ -n "$seconds" ] && limit+=(-max_total_time="$seconds")

out=$build/out
rm -rf "$out"; mkdir -p "$out"
fuzz_one() {
  local id=$1 part=$2
  local work=$build/corpus/$id finds=$out/finds-$id seeded=()
  mkdir -p "$work" "$finds"
  [ -z "$seed" ] || seeded=(-seed=$((seed + part)))
  if [ -n "$deadline" ]; then
    local left=$((deadline - $(date +%s)))
    [ $left -ge 1 ] || { echo "not started: the run's time was up" >"$out/log-$id-$part"; return; }
    seeded+=(-max_total_time=$left)
  fi
  NANDFUZZ_SCHEME=$id "$fuzzer" "${limit[@]}" "${seeded[@]}" -timeout=$timeout -rss_limit_mb=2048 -entropic_scale_per_exec_time=1 -detect_leaks=0 -print_final_stats=1 \
    -artifact_prefix="$finds/" "$work" fuzz/corpus >"$out/log-$id-$part" 2>&1 || true
}
export -f fuzz_one
export build out fuzzer timeout seed deadline
export limit_args="${limit[*]}"
echo "fuzzing ${#schemes[@]} schemes, ${jobs} processes at a time, ${runs:+$runs runs}${seconds:+$seconds s} each${runs:+ in $split part(s)}"
for id in "${schemes[@]}"; do for ((p = 0; p < split; p++)); do echo "$id $p"; done; done |
  xargs -P "$jobs" -L1 bash -c 'limit=($limit_args); fuzz_one "$0" "$1"'

found=0
printf '%-8s %12s %9s\n' scheme runs findings
for id in "${schemes[@]}"; do
  # a part's last statistics line; the parts summed (none: empty)
  n=$(for f in "$out"/log-$id-*; do { grep -o 'stat::number_of_executed_units: [0-9]*' "$f" || true; } | tail -1; done |
      awk '{s += $2; c++} END {if (c) print s}')
  k=0
  for f in "$out"/finds-$id/*; do
    [ -f "$f" ] || continue
    kind=${f##*/}; kind=${kind%%-*}
    # libFuzzer keeps units slower than 10 s too; slow is not a fault (the
    # run bounds and the timeout are), they stay in the out folder only.
    [ "$kind" != slow ] || continue
    cp "$f" "fuzz/corpus/found-$id-$kind-$(sha1sum "$f" | cut -c1-8)"
    k=$((k + 1))
  done
  if [ -z "$n" ] && [ $k -eq 0 ]; then
    echo "scheme $id: the fuzzer ended without its statistics; see $out/log-$id-*" >&2; k=1
  fi
  [ $k -eq 0 ] || { found=1; cat "$out"/log-$id-* | grep -m1 -A3 '==== FINDING\|ERROR: ' | sed "s/^/  $id: /" || true; }
  printf '%-8s %12s %9s\n' "$id" "${n:-?}" "$k"
done
exit $found
