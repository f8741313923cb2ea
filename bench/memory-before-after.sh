#!/usr/bin/env bash
# Peak memory and time of `inbreed inbreeding` for two programs (the one before a change and
# the one after), run by run in turn on the same file, best of RUNS: the peak, the peak less the
# input's size per animal, the wall time, the load before each run, and whether the two outputs
# are the same bytes.
#
#   bench/memory-before-after.sh BUILD_FOLDER OTHER_INBREED [ANIMALS] [THREADS] [RUNS] [FOLDER]
#
# BUILD_FOLDER is a Release build configured with -DINBREED_BENCH=ON; its timing tool generates
# the pedigrees into FOLDER (default bench-pedigrees/) when they are not there yet.
set -euo pipefail
build=${1:?a Release build folder made with -DINBREED_BENCH=ON}
other=${2:?the other inbreed program}
animals=${3:-1000000}
threads=${4:-15}
runs=${5:-3}
folder=${6:-bench-pedigrees}
shapes=(
  "--shape dairy"
  "--shape cohorts --males-used 0.01"
  "--shape cohorts --males-used 0.05"
  "--shape cohorts --males-used 0.2"
  "--shape cohorts --males-used 1"
  "--shape cohorts --males-used 0.05 --generations 50 --parent-cohorts 5"
  "--shape chain"
  "--shape closed --population 1000 --parent-cohorts 2"
)
programs=("$other" "$build/inbreed") labels=(other this)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "| shape | program | threads | best s | peak MB | bytes/animal beyond input | loads | output |"
echo "|---|---|--:|--:|--:|--:|---|---|"
for shape in "${shapes[@]}"; do
  # shellcheck disable=SC2086
  path=$("$build/bench/inbreed_bench" $shape --sizes "$animals" --folder "$folder" --prepare | cut -f1)
  size=$(stat -c %s "$path")
  declare -A best=() peak=() loads=()
  for _ in $(seq "$runs"); do
    for k in 0 1; do
      load=$(cut -d' ' -f1 /proc/loadavg)
      read -r seconds kilobytes < <(/usr/bin/time -f "%e %M" "${programs[$k]}" inbreeding "$path" \
        -o "$out/${labels[$k]}.csv" --threads "$threads" 2>&1 >/dev/null | tail -1)
      loads[$k]="${loads[$k]:-}${loads[$k]:+ }$load"
      if [ -z "${best[$k]:-}" ] || awk -v a="$seconds" -v b="${best[$k]}" 'BEGIN { exit !(a < b) }'; then
        best[$k]=$seconds
      fi
      [ "${peak[$k]:-0}" -ge "$kilobytes" ] || peak[$k]=$kilobytes
    done
  done
  same=$(cmp -s "$out/other.csv" "$out/this.csv" && echo same || echo DIFFERENT)
  for k in 0 1; do
    awk -v shape="$shape" -v label="${labels[$k]}" -v t="$threads" -v s="${best[$k]}" -v kb="${peak[$k]}" \
      -v size="$size" -v n="$animals" -v loads="${loads[$k]}" -v same="$same" 'BEGIN {
        printf "| %s | %s | %d | %.2f | %.1f | %.0f | %s | %s |\n", shape, label, t, s, kb * 1024 / 1e6,
          (kb * 1024 - size) / n, loads, same }'
  done
  unset best peak loads
done
