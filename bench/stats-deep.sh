#!/usr/bin/env bash
# Times `inbreed stats` on the deep pedigrees of the benchmark's generator, 10^5 animals of the
# chain shape, of the closed population (1,000 a generation) and of the random many-sire shape,
# on 1 and 15 threads; with a
# second build folder (an earlier version) its runs come in the same turns, and the two
# versions' tables are compared byte for byte.
# Usage: bench/stats-deep.sh BUILD_FOLDER [EARLIER_BUILD_FOLDER]
#   BUILD_FOLDER: a Release build with -DINBREED_BENCH=ON
set -eu
build=${1:?usage: bench/stats-deep.sh BUILD_FOLDER [EARLIER_BUILD_FOLDER]}
earlier=${2:-}
work=${WORK:-bench-pedigrees}
mkdir -p "$work"

# Wall time in seconds and peak memory in MB of one command line.
timed() {
  /usr/bin/time -o "$work/time.txt" -f "%e %M" "$@" >/dev/null 2>&1
  awk '{ printf "%s s %d MB", $1, $2 / 1024 }' "$work/time.txt"
}

echo "load before: $(uptime)"
for shape in chain closed random; do
  file=$work/deep-$shape-100000.csv
  [ -f "$file" ] || "$build/bench/inbreed_bench" --generate "$file" --shape "$shape" --sizes 100000 >&2
  for threads in 1 15; do
    line="$shape, 10^5, $threads threads | stats: $(timed "$build/inbreed" stats "$file" --threads "$threads" -o "$work/deep.csv")"
    if [ -n "$earlier" ]; then
      line+=" | earlier: $(timed "$earlier/inbreed" stats "$file" --threads "$threads" -o "$work/deep-earlier.csv")"
      for table in "" -origin -coancestry; do
        cmp -s "$work/deep$table.csv" "$work/deep-earlier$table.csv" || line+=" | DIFFERENT: deep$table.csv"
      done
    fi
    echo "$line | load $(cut -d' ' -f1 /proc/loadavg)"
  done
done
echo "load after: $(uptime)"
