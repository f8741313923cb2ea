#!/usr/bin/env bash
# Times `inbreed inbreeding` on every shape of the generator, for one program or two (the one
# before a change and the one after), on 1 and on 15 threads, the load before each row: the
# check that a change of method for some shapes leaves the others as fast as they were.
#
#   bench/shapes-before-after.sh BUILD_FOLDER [ANIMALS] [OTHER_INBREED]
#
# BUILD_FOLDER is a Release build configured with -DINBREED_BENCH=ON; its timing tool generates
# the pedigrees (kept in bench-pedigrees/) and reports the best of 2 runs with the peak memory.
# The random shape is left out on one thread, and the closed shape for the other program from
# 10^6 animals on: each took several minutes there before the window.
set -euo pipefail
build=${1:?a Release build folder made with -DINBREED_BENCH=ON}
animals=${2:-1000000}
programs=("$build/inbreed") labels=(this)
[ $# -ge 3 ] && programs=("$3" "$build/inbreed") labels=(other this)
shapes=(
  "--shape dairy"
  "--shape cohorts --males-used 0.01"
  "--shape cohorts --males-used 0.05"
  "--shape cohorts --males-used 0.2"
  "--shape cohorts --males-used 0.05 --generations 50 --parent-cohorts 5"
  "--shape chain"
  "--shape random"
  "--shape closed --population 1000 --parent-cohorts 2"
)
for shape in "${shapes[@]}"; do
  threads=1,15
  [ "$shape" = "--shape random" ] && threads=15
  for k in "${!programs[@]}"; do
    [ "${labels[$k]}" = other ] && [ "$animals" -ge 1000000 ] && [[ "$shape" == *closed* ]] && continue
    load=$(cut -d' ' -f1 /proc/loadavg)
    # shellcheck disable=SC2086
    row=$("$build/bench/inbreed_bench" $shape --sizes "$animals" --threads "$threads" --runs 2 \
      --inbreed "${programs[$k]}" | grep '^| ' | grep -v '^| shape')
    while IFS= read -r line; do echo "${labels[$k]} | load $load $line"; done <<< "$row"
  done
done
