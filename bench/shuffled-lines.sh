#!/usr/bin/env bash
# Times `inbreed inbreeding` on the same pedigree with its lines parents first and shuffled,
# for each program given, the runs of all programs and both orders taken in turn, and prints
# one Markdown row per program, size and number of threads: best time parents first, best time
# shuffled, their ratio, and the 1-minute load before the first run and after the last.
#
#   bench/shuffled-lines.sh BUILD_FOLDER [INBREED...]
#
# BUILD_FOLDER holds bench/inbreed_bench (a Release build with -DINBREED_BENCH=ON); the
# programs timed are INBREED... (default BUILD_FOLDER/inbreed), so that a build before a
# change and one after are timed side by side. SIZES (default "1000000 10000000"), THREADS
# (default "1 15"), RUNS (default 3, the best is taken), SHAPE (default "--shape dairy");
# pedigrees are generated into FOLDER (default bench-pedigrees) unless they are there.
set -euo pipefail
build=${1:?the build folder}
shift
programs=("$@")
(( ${#programs[@]} )) || programs=("$build/inbreed")
read -r -a sizes <<< "${SIZES:-1000000 10000000}"
read -r -a threadCounts <<< "${THREADS:-1 15}"
runs=${RUNS:-3}
read -r -a shape <<< "${SHAPE:---shape dairy}"
folder=${FOLDER:-bench-pedigrees}
mkdir -p "$folder"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

seconds() {  # program file threads: the run's wall time
  local start end
  start=$(date +%s.%N)
  "$1" inbreeding "$2" --threads "$3" --quiet -o "$out"
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
lower() { if (( $(echo "$1 < $2" | bc) )); then echo "$1"; else echo "$2"; fi; }

echo "| program | animals | threads | parents first | shuffled | shuffled / parents first | load before, after |"
echo "|---|--:|--:|--:|--:|--:|--:|"
for size in "${sizes[@]}"; do
  sorted=$("$build"/bench/inbreed_bench "${shape[@]}" --sizes "$size" --folder "$folder" --prepare | cut -f1)
  shuffled=$("$build"/bench/inbreed_bench "${shape[@]}" --sizes "$size" --unsorted --folder "$folder" --prepare | cut -f1)
  for threads in "${threadCounts[@]}"; do
    declare -A best=()
    before=$(cut -d' ' -f1 /proc/loadavg)
    for ((run = 0; run < runs; ++run)); do
      for program in "${programs[@]}"; do
        for order in sorted shuffled; do
          file=$sorted
          [ "$order" = shuffled ] && file=$shuffled
          t=$(seconds "$program" "$file" "$threads")
          key="$program $order"
          best[$key]=$(lower "$t" "${best[$key]:-999999}")
        done
      done
    done
    after=$(cut -d' ' -f1 /proc/loadavg)
    for program in "${programs[@]}"; do
      s=${best[$program sorted]}
      u=${best[$program shuffled]}
      printf "| %s | %s | %s | %.3f s | %.3f s | %.2f | %s, %s |\n" "$program" "$size" "$threads" "$s" "$u" \
        "$(echo "$u / $s" | bc -l)" "$before" "$after"
    done
    unset best
  done
done
