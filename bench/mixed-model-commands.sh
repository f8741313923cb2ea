#!/usr/bin/env bash
# Times `inbreed ainverse`, `prune` and `renumber` beside `inbreed inbreeding` on one generated
# pedigree, with the peak memory of each process, and splits the ainverse run into the
# calculation and the writing of its two files (from the times of its write calls).
#
#   bench/mixed-model-commands.sh BUILD_FOLDER [ANIMALS] [GENERATIONS]
#
# BUILD_FOLDER is a Release build configured with -DINBREED_BENCH=ON. The pedigree comes from
# the benchmark's generator and is kept in bench-pedigrees/ for later runs.
set -euo pipefail
build=${1:?a Release build folder made with -DINBREED_BENCH=ON}
animals=${2:-10000000}
generations=${3:-20}
inbreed=$build/inbreed
folder=bench-pedigrees
pedigree=$folder/pedigree-$animals-$generations-1-15.csv
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$folder"
[ -f "$pedigree" ] || "$build/bench/inbreed_bench" --sizes "$animals" --generations "$generations" --generate "$pedigree"
# 1,000 animals spread over the whole pedigree.
awk -F, -v step=$((animals / 1000)) 'NR > 1 && (NR - 2) % step == step - 1 { print $1 }' "$pedigree" > "$work/keep.txt"

measure() {  # label, then the command line
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2> "$work/err" || { cat "$work/err"; exit 1; }
  read -r seconds kilobytes < "$work/time"
  printf '| %s | %s | %.0f |\n' "$label" "$seconds" "$((kilobytes * 1024))e-6"
}

echo "load before: $(uptime | sed 's/.*load average: //')"
echo
echo "| command | time s | peak memory MB |"
echo "|---|--:|--:|"
measure "inbreeding" "$inbreed" inbreeding "$pedigree" -o "$work/F.csv"
measure "ainverse (triplets and code file)" "$inbreed" ainverse "$pedigree" -o "$work/A.txt"
measure "ainverse --format mtx" "$inbreed" ainverse "$pedigree" --format mtx -o "$work/A.mtx"
measure "prune, $(wc -l < "$work/keep.txt") animals and all ancestors" "$inbreed" prune "$pedigree" --keep "$work/keep.txt" -o "$work/pruned.csv"
measure "renumber" "$inbreed" renumber "$pedigree" -o "$work/coded.csv"
echo
echo "load after: $(uptime | sed 's/.*load average: //')"
echo "triplets: $(wc -l < "$work/A.txt") lines, $(du -m "$work/A.txt" | cut -f1) MB; code file $(du -m "$work/A.txt.codes" | cut -f1) MB; pruned pedigree $(wc -l < "$work/pruned.csv") lines"

if command -v strace > /dev/null; then
  # The first write of the code file ends the calculation; the matrix's last rename ends the writing.
  start=$(date +%s.%N)
  strace -f -ttt -e trace=write,rename -o "$work/trace" "$inbreed" ainverse "$pedigree" -o "$work/A.txt" 2> /dev/null
  awk -v start="$start" '
    $3 ~ /^write\([34],/ && !first { first = $2 }
    $3 ~ /^rename\(/ { last = $2 }
    $3 ~ /^\+\+\+/ { end = $2 }
    END { printf "ainverse under strace: calculation %.1f s, writing both files (with flushing them to the disk) %.1f s, ending %.1f s\n", first - start, last - first, end - last }
  ' "$work/trace"
fi
