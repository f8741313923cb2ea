#!/usr/bin/env bash
# Times the commands around the engine (`ainverse`, `mate`, `relationship --pairs`) beside
# `inbreeding` on one generated pedigree, on 1 and on 15 threads, for one or two programs (say
# the one before and the one after a change), with the machine's load beside every figure.
#
#   bench/commands-threads.sh BUILD_FOLDER [ANIMALS] [OTHER_INBREED]
#
# BUILD_FOLDER is a Release build configured with -DINBREED_BENCH=ON; its generator makes the
# pedigree (the cohorts shape, 5 % of males used), kept in bench-pedigrees/. The candidates are
# 1,000 males and 100,000 females of the last cohorts (or fewer, in a smaller pedigree), the
# pairs 5,000 drawn over the whole pedigree. Each figure is the best of 2 runs.
set -euo pipefail
build=${1:?a Release build folder made with -DINBREED_BENCH=ON}
animals=${2:-1000000}
programs=("$build/inbreed") labels=(this)
[ $# -ge 3 ] && programs=("$3" "$build/inbreed") labels=(other this)
folder=bench-pedigrees
pedigree=$folder/commands-cohorts-$animals.csv
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$folder"
[ -f "$pedigree" ] || "$build/bench/inbreed_bench" --shape cohorts --males-used 0.05 --sizes "$animals" --generate "$pedigree"
# Sires are animals named as sires, dams as dams, the youngest first.
source "$(dirname "$0")/candidates.sh"
youngest "$pedigree" 2 1000 > "$work/sires.txt"
youngest "$pedigree" 3 100000 > "$work/dams.txt"
random_pairs "$pedigree" "$animals" 5000 > "$work/pairs.csv"

measure() {  # label, then the command line
  local label=$1 best=
  shift
  for run in 1 2; do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2> "$work/err" || { cat "$work/err"; exit 1; }
    read -r seconds kilobytes < "$work/time"
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$seconds; fi
  done
  printf '| %s | %s | %s | %.0f | %s |\n' "$label" "${labels[$k]}" "$best" "$((kilobytes * 1024))e-6" \
    "$(cut -d' ' -f1 /proc/loadavg)"
}

echo "$animals animals; sires $(wc -l < "$work/sires.txt"), dams $(wc -l < "$work/dams.txt"), pairs 5000"
echo
echo "| command | program | time s | peak memory MB | load |"
echo "|---|---|--:|--:|--:|"
for threads in 1 15; do
  for k in "${!programs[@]}"; do
    program=${programs[$k]}
    t=(--threads "$threads")
    measure "inbreeding, $threads threads" "$program" inbreeding "$pedigree" -o "$work/F.csv" "${t[@]}"
    measure "ainverse, $threads threads" "$program" ainverse "$pedigree" -o "$work/A.txt" "${t[@]}"
    measure "ainverse --format mtx, $threads threads" "$program" ainverse "$pedigree" --format mtx -o "$work/A.mtx" "${t[@]}"
    measure "mate --best 3, $threads threads" "$program" mate "$pedigree" --sires "$work/sires.txt" --dams "$work/dams.txt" --best 3 -o "$work/M.csv" "${t[@]}"
    measure "relationship --pairs, $threads threads" "$program" relationship "$pedigree" --pairs "$work/pairs.csv" -o "$work/R.csv" "${t[@]}"
  done
done
