#!/usr/bin/env bash
# Times `inbreed stats` beside `inbreed inbreeding` on the same generated pedigree, and
# `inbreed mate` of 1,000 sires with 100,000 dams in a pedigree of 10^6 animals. The pedigrees
# come from the benchmark's generator, with a birth-year column added (cohort by cohort, as
# the generator writes them, oldest first).
# Usage: bench/stats-bench.sh BUILD_FOLDER [ANIMALS] [GENERATIONS]
#   BUILD_FOLDER: a Release build with -DINBREED_BENCH=ON
set -eu
build=${1:?usage: bench/stats-bench.sh BUILD_FOLDER [ANIMALS] [GENERATIONS]}
animals=${2:-10000000}
generations=${3:-20}
runs=${RUNS:-3}
work=${WORK:-bench-pedigrees}
inbreed=$build/inbreed
generator=$build/bench/inbreed_bench
mkdir -p "$work"

# A pedigree of N animals in G yearly cohorts, with a born column.
pedigree() {
  local n=$1 g=$2 file=$work/stats-$1-$2.csv
  if [ ! -f "$file" ]; then
    "$generator" --generate "$work/plain-$n-$g.csv" --sizes "$n" --generations "$g" >&2
    awk -F, -v per=$((n / g)) 'NR == 1 { print $0 ",born"; next } { print $0 "," 1990 + int((NR - 2) / per) }' \
      "$work/plain-$n-$g.csv" > "$file"
    rm -f "$work/plain-$n-$g.csv"
  fi
  echo "$file"
}

# Best wall time of $runs runs, and the largest peak memory, of one command line.
best() {
  local best_s="" peak=0 line s kb
  for _ in $(seq "$runs"); do
    /usr/bin/time -o "$work/time.txt" -f "%e %M" "$@" >/dev/null 2>&1
    line=$(tail -1 "$work/time.txt")
    s=${line% *}; kb=${line#* }
    if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then best_s=$s; fi
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  printf '%s s, %d MB' "$best_s" $((peak / 1024))
}

echo "load: $(uptime)"
if [ "${ONLY_DIVERSITY:-}" != 1 ]; then
file=$(pedigree "$animals" "$generations")
echo "| $animals animals, $generations cohorts | inbreeding: $(best "$inbreed" inbreeding "$file" -o "$work/F.csv") |" \
  "stats --born born: $(best "$inbreed" stats "$file" --born born -o "$work/stats.csv") |"
head -n 3 "$work/stats-origin.csv"  # the reference population's figures (fe, fa, ...)

# mate: 1,000 sires from the cohorts before the last two, 100,000 dams from the last two.
file=$(pedigree 1000000 20)
tail -n 100000 "$file" | cut -d, -f1 > "$work/dams.txt"
tail -n 200000 "$file" | head -n 100000 | awk 'NR % 100 == 0' | cut -d, -f1 > "$work/sires.txt"
echo "| mate 1,000 x 100,000 in 10^6 animals | --best 1: $(best "$inbreed" mate "$file" --sires "$work/sires.txt" --dams "$work/dams.txt" --best 1 -o "$work/best.csv") |" \
  "every pair (10^8 lines, to /dev/null): $(RUNS=1 best "$inbreed" mate "$file" --sires "$work/sires.txt" --dams "$work/dams.txt" -o /dev/null) |"
fi

# Mean kinship of the last 10^4 animals' reference population in 10^6, and the ancestral
# inbreeding (Ballou's, Kalinowski's by a gene drop of 1,000 replicates) of 10^5 animals.
file=$(pedigree 1000000 20)
tail -n 10000 "$file" | cut -d, -f1 > "$work/reference.txt"
echo "| 10^4 reference animals in 10^6 | stats --reference: $(best "$inbreed" stats "$file" --born born --reference "$work/reference.txt" -o "$work/stats.csv") |" \
  "with --mean-kinship: $(best "$inbreed" stats "$file" --born born --reference "$work/reference.txt" --mean-kinship "$work/kinship.csv" -o "$work/stats.csv") |" \
  "inbreeding: $(best "$inbreed" inbreeding "$file" -o "$work/F.csv") |"
echo "| 10^6 animals, 20 cohorts | report --born born: $(best "$inbreed" report "$file" --born born -o "$work/report.html") |" \
  "stats --born born: $(best "$inbreed" stats "$file" --born born -o "$work/stats.csv") |"
file=$(pedigree 100000 20)
echo "| ancestral inbreeding of 10^5 animals | stats --animals: $(best "$inbreed" stats "$file" --born born --animals "$work/animals.csv" -o "$work/stats.csv") |" \
  "without --animals: $(best "$inbreed" stats "$file" --born born -o "$work/stats.csv") |"
echo "load: $(uptime)"
