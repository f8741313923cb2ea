#!/usr/bin/env bash
# Times `inbreed inbreeding` with all threads on 10^6 animals of four shapes, first with
# nothing else started, then with spinning processes beside it, and prints one line per run:
# program, shape, threads, time alone, time beside the busy processes, their ratio, and the
# load (1-minute average) before each.
#
#   bench/busy-machine.sh BUILD_FOLDER [INBREED...]
#
# BUILD_FOLDER holds bench/inbreed_bench and bench/busy (a Release build with
# -DINBREED_BENCH=ON); the programs timed are INBREED... (default BUILD_FOLDER/inbreed), so a
# build before a change and one after can be timed side by side. BUSY (default 8) processes
# spin; RUNS (default 3) runs each, the best is taken; THREADS (default 15) threads; SHAPES
# (default four of them) the shapes, by the keys below.
set -euo pipefail
build=${1:?the build folder}
shift
programs=("$@")
(( ${#programs[@]} )) || programs=("$build/inbreed")
busy=${BUSY:-8}
runs=${RUNS:-3}
threads=${THREADS:-15}
folder=${FOLDER:-bench-pedigrees}
mkdir -p "$folder"

declare -A shapes=(
  [dairy]="--shape dairy"
  [cohorts-1%]="--shape cohorts --males-used 0.01"
  [cohorts-5%]="--shape cohorts --males-used 0.05"
  [50-cohorts]="--shape cohorts --males-used 0.05 --generations 50 --parent-cohorts 5"
  [every-male]="--shape cohorts --males-used 1"
)
shapeKeys=${SHAPES:-dairy cohorts-5% 50-cohorts every-male}
for shape in $shapeKeys; do
  [ -s "$folder/busy-$shape.csv" ] ||
    "$build/bench/inbreed_bench" --generate "$folder/busy-$shape.csv" --sizes 1000000 ${shapes[$shape]}
done

load() { cut -d' ' -f1 /proc/loadavg; }
# The best wall time of RUNS runs, in seconds.
best() {
  local program=$1 file=$2 t bestTime=
  for ((r = 0; r < runs; ++r)); do
    t=$( { /usr/bin/time -f %e "$program" inbreeding "$file" -o "$folder/busy-out.csv" --threads "$threads" -q; } 2>&1 )
    if [ -z "$bestTime" ] || awk -v a="$t" -v b="$bestTime" 'BEGIN { exit !(a < b) }'; then bestTime=$t; fi
  done
  echo "$bestTime"
}

echo "program shape threads alone beside-$busy-busy ratio load-alone load-busy"
for shape in $shapeKeys; do
  for program in "${programs[@]}"; do
    file="$folder/busy-$shape.csv"
    idleLoad=$(load)
    alone=$(best "$program" "$file")
    "$build/bench/busy" --processes "$busy" --seconds 600 > /dev/null &
    spinner=$!
    sleep 1
    busyLoad=$(load)
    beside=$(best "$program" "$file")
    kill "$spinner"
    wait "$spinner" 2> /dev/null || true
    echo "$program $shape $threads $alone $beside $(awk -v a="$alone" -v b="$beside" 'BEGIN { printf "%.2f", b / a }') $idleLoad $busyLoad"
    sleep 2
  done
done
rm -f "$folder/busy-out.csv"
