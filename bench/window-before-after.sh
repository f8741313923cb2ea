#!/usr/bin/env bash
# Times `inbreeding`, `ainverse` and `relationship --pairs` (5,000 pairs drawn as bench/grid.sh
# draws them) with two builds of inbreed on one pedigree, each run of one followed at once by
# the same run of the other, and checks that their outputs are the same bytes. Prints, for each
# command, the best of RUNS runs of each program: wall seconds, peak KB and the 1-minute load
# when the run ended; then whether the outputs agreed in every run.
#
#   bench/window-before-after.sh NEW_INBREED OLD_INBREED PEDIGREE ANIMALS [THREADS [RUNS]]
#
# ANIMALS is the pedigree's size (the pairs are drawn among its first ANIMALS animals); THREADS
# defaults to 15, RUNS to 3. Outputs go to a temporary folder that is removed at the end.
set -euo pipefail
new=${1:?the new inbreed program}
old=${2:?the old inbreed program}
pedigree=${3:?the pedigree file}
animals=${4:?the number of animals in the pedigree}
threads=${5:-15}
runs=${6:-3}
here=$(dirname "$0")
source "$here/candidates.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
random_pairs "$pedigree" "$animals" 5000 > "$work/pairs.csv"
same=yes
for command in inbreeding ainverse pairs; do
  case $command in
    inbreeding) args=(inbreeding "$pedigree" --digits 17) ;;
    ainverse) args=(ainverse "$pedigree") ;;
    pairs) args=(relationship "$pedigree" --pairs "$work/pairs.csv" --digits 17) ;;
  esac
  for ((run = 1; run <= runs; ++run)); do
    for side in new old; do
      /usr/bin/time -f "%e %M" -o "$work/time" "${!side}" "${args[@]}" -o "$work/$side.out" --threads "$threads" 2>/dev/null
      echo "$(cat "$work/time") $(cut -d' ' -f1 /proc/loadavg)" >> "$work/$command-$side"
    done
    cmp -s "$work/new.out" "$work/old.out" || same=no
  done
  echo "$command, $threads threads: new $(sort -n "$work/$command-new" | head -1); old $(sort -n "$work/$command-old" | head -1)"
done
echo "same bytes in every run: $same"
