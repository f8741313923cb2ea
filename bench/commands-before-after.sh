#!/usr/bin/env bash
# `inbreeding`, `ainverse` and `relationship --pairs` (5,000 pairs drawn as bench/grid.sh draws
# them) for two programs, the one before a change and the one after, run by run in turn on the
# same file: best wall time of RUNS, the peak, the peak less the input's size per animal, the
# loads before the runs, and whether the two outputs (and code files) are the same bytes.
#
#   bench/commands-before-after.sh BUILD_FOLDER OTHER_INBREED [ANIMALS] [THREADS] [RUNS] [FOLDER]
#
# BUILD_FOLDER is a Release build configured with -DINBREED_BENCH=ON; its timing tool finds (or
# generates) the pedigrees in FOLDER (default bench-pedigrees/). SHAPES (default "cohorts1
# cohorts50") picks the shapes by the keys below; COMMANDS (default "inbreeding ainverse pairs")
# the commands.
set -euo pipefail
build=${1:?a Release build folder made with -DINBREED_BENCH=ON}
other=${2:?the other inbreed program}
animals=${3:-1000000}
threads=${4:-15}
runs=${5:-3}
folder=${6:-bench-pedigrees}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/candidates.sh"
declare -A shapes=(
  [dairy]="--shape dairy"
  [cohorts1]="--shape cohorts --males-used 0.01"
  [cohorts5]="--shape cohorts --males-used 0.05"
  [cohorts20]="--shape cohorts --males-used 0.2"
  [cohorts50]="--shape cohorts --males-used 0.05 --generations 50 --parent-cohorts 5"
  [everymale]="--shape cohorts --males-used 1"
  [chain]="--shape chain"
  [closed]="--shape closed --population 1000 --parent-cohorts 2"
)
programs=("$other" "$build/inbreed") labels=(other this)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "| shape | command | program | threads | best s | peak MB | bytes/animal beyond input | loads | output |"
echo "|---|---|---|--:|--:|--:|--:|---|---|"
for key in ${SHAPES:-cohorts1 cohorts50}; do
  # shellcheck disable=SC2086
  path=$("$build/bench/inbreed_bench" ${shapes[$key]} --sizes "$animals" --folder "$folder" --prepare | cut -f1)
  size=$(stat -c %s "$path")
  random_pairs "$path" "$animals" 5000 > "$out/pairs.csv"
  for command in ${COMMANDS:-inbreeding ainverse pairs}; do
    words=("$command")
    [ "$command" = pairs ] && words=(relationship --pairs "$out/pairs.csv")
    declare -A best=() peak=() loads=()
    for _ in $(seq "$runs"); do
      for k in 0 1; do
        load=$(cut -d' ' -f1 /proc/loadavg)
        read -r seconds kilobytes < <(/usr/bin/time -f "%e %M" "${programs[$k]}" "${words[@]}" "$path" \
          -o "$out/${labels[$k]}.out" --threads "$threads" -q 2>&1 >/dev/null | tail -1)
        loads[$k]="${loads[$k]:-}${loads[$k]:+ }$load"
        if [ -z "${best[$k]:-}" ] || awk -v a="$seconds" -v b="${best[$k]}" 'BEGIN { exit !(a < b) }'; then
          best[$k]=$seconds
        fi
        [ "${peak[$k]:-0}" -ge "$kilobytes" ] || peak[$k]=$kilobytes
      done
    done
    same=same
    cmp -s "$out/other.out" "$out/this.out" || same=DIFFERENT
    if [ -e "$out/this.out.codes" ]; then cmp -s "$out/other.out.codes" "$out/this.out.codes" || same=DIFFERENT; fi
    for k in 0 1; do
      awk -v shape="$key" -v command="$command" -v label="${labels[$k]}" -v t="$threads" -v s="${best[$k]}" \
        -v kb="${peak[$k]}" -v size="$size" -v n="$animals" -v loads="${loads[$k]}" -v same="$same" 'BEGIN {
          printf "| %s | %s | %s | %d | %.2f | %.1f | %.0f | %s | %s |\n", shape, command, label, t, s, kb * 1024 / 1e6,
            (kb * 1024 - size) / n, loads, same }'
    done
    rm -f "$out"/*.out "$out"/*.codes
    unset best peak loads
  done
done
