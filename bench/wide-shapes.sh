#!/usr/bin/env bash
# Times `inbreed inbreeding` on the shapes with many sires (and, to show they did not get
# slower, dairy and the chain) on 1 and 15 threads, for this build and, when given, another
# program (say the one before a change), each run beside the other, with the machine's load.
#
#   bench/wide-shapes.sh BUILD_FOLDER [SIZES] [OTHER_INBREED]
#
# BUILD_FOLDER is a Release build configured with -DINBREED_BENCH=ON; SIZES a comma list
# (default 100000,1000000). The pedigrees are generated once into bench-pedigrees/. Each figure
# is the best of 2 runs.
set -euo pipefail
build=${1:?a Release build folder made with -DINBREED_BENCH=ON}
sizes=${2:-100000,1000000}
programs=("$build/inbreed")
[ $# -ge 3 ] && programs=("$3" "$build/inbreed")
shapes=(
  "--shape cohorts --males-used 0.2"
  "--shape cohorts --males-used 0.05 --generations 50 --parent-cohorts 5"
  "--shape cohorts --males-used 1"
  "--shape random"
  "--shape dairy"
  "--shape chain"
)
for shape in "${shapes[@]}"; do
  for program in "${programs[@]}"; do
    echo "$program, load $(cut -d' ' -f1 /proc/loadavg) at $(date -u +%H:%M) UTC"
    # shellcheck disable=SC2086
    "$build/bench/inbreed_bench" $shape --sizes "$sizes" --threads 1,15 --runs 2 --inbreed "$program" | tail -n +3
  done
done
