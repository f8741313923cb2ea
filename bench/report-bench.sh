#!/usr/bin/env bash
# Times `inbreed report --born born` beside `inbreed inbreeding` on one generated pedigree of
# 10^6 animals in 20 yearly cohorts, runs alternating so that a changing load touches both
# alike; with a second build folder (an earlier version) its report is timed in the same turns.
# Usage: bench/report-bench.sh BUILD_FOLDER [EARLIER_BUILD_FOLDER]
#   BUILD_FOLDER: a Release build with -DINBREED_BENCH=ON
set -eu
build=${1:?usage: bench/report-bench.sh BUILD_FOLDER [EARLIER_BUILD_FOLDER]}
earlier=${2:-}
runs=${RUNS:-5}
work=${WORK:-bench-pedigrees}
mkdir -p "$work"
file=$work/stats-1000000-20.csv
if [ ! -f "$file" ]; then
  "$build/bench/inbreed_bench" --generate "$work/plain.csv" --sizes 1000000 --generations 20 >&2
  awk -F, -v per=50000 'NR == 1 { print $0 ",born"; next } { print $0 "," 1990 + int((NR - 2) / per) }' \
    "$work/plain.csv" > "$file"
  rm -f "$work/plain.csv"
fi

# Wall time in seconds and peak memory in MB of one command line.
timed() {
  /usr/bin/time -o "$work/time.txt" -f "%e %M" "$@" >/dev/null 2>&1
  awk '{ printf "%s s %d MB", $1, $2 / 1024 }' "$work/time.txt"
}

echo "load before: $(uptime)"
for run in $(seq "$runs"); do
  line="run $run | inbreeding: $(timed "$build/inbreed" inbreeding "$file" -o "$work/F.csv")"
  line+=" | report: $(timed "$build/inbreed" report "$file" --born born -o "$work/report.html")"
  [ -n "$earlier" ] && line+=" | earlier report: $(timed "$earlier/inbreed" report "$file" --born born -o "$work/report-earlier.html")"
  echo "$line | load $(cut -d' ' -f1 /proc/loadavg)"
done
echo "load after: $(uptime)"
