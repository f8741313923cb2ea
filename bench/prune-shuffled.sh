#!/usr/bin/env bash
# Times `inbreed prune` of two builds, alternated on the same pedigree (best of RUNS each), with
# KEEP animals (default 1,000) spread over the pedigree kept with all their ancestors, on THREADS threads.
#
#   bench/prune-shuffled.sh BEFORE_BINARY AFTER_BINARY PEDIGREE [THREADS] [RUNS]
#
# For the shuffled dairy shape: PEDIGREE=/work/bench-pedigrees/pedigree-0-1000000-20-15-2-0.05-1-unsorted.csv
# (or one made by `inbreed_bench --shape dairy --unsorted --sizes N --prepare`).
set -euo pipefail
before=${1:?the binary before}
after=${2:?the binary after}
pedigree=${3:?a pedigree}
threads=${4:-15}
runs=${5:-3}
keep=${KEEP:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
animals=$(($(wc -l < "$pedigree") - 1))
awk -F, -v step=$((animals / keep)) 'NR > 1 && (NR - 2) % step == step - 1 { print $1 }' "$pedigree" > "$work/keep.txt"

declare -A best
for ((run = 0; run < runs; ++run)); do
  for build in before after; do
    binary=$before
    [ "$build" = after ] && binary=$after
    /usr/bin/time -f "%e %M" -o "$work/time" "$binary" prune "$pedigree" --keep "$work/keep.txt" --threads "$threads" \
      -o "$work/$build.csv" 2> "$work/err" || { cat "$work/err"; exit 1; }
    read -r seconds kilobytes < "$work/time"
    if [ -z "${best[$build]:-}" ] || awk -v a="$seconds" -v b="${best[$build]}" 'BEGIN { exit !(a < b) }'; then
      best[$build]=$seconds
      best[$build-memory]=$((kilobytes / 1024))
    fi
  done
done
cmp "$work/before.csv" "$work/after.csv"
echo "$(basename "$pedigree"), $threads threads, $(wc -l < "$work/after.csv") lines kept, load $(cut -d' ' -f1-3 /proc/loadavg):" \
  "before ${best[before]} s (${best[before-memory]} MB), after ${best[after]} s (${best[after-memory]} MB)"
