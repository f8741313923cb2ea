#!/usr/bin/env bash
# The threads of the batch commands under ThreadSanitizer: the reader's tests (thousands of
# generated and mutated texts read on one thread and on 2, 3, 7 and 15 in small pieces), the
# engine's tests that run on several threads (batches taken across rounds among them), and the built binary on a generated pedigree of
# each shape (the small closed population of the window method among them) with 1, 2, 7 and
# 15 threads, whose outputs must be the same bytes, and A-inverse of one with shuffled lines,
# whose order is searched on the threads. Any race reported stops the script with
# status 66. Takes a few minutes; set JOBS for the build. The CI runs it after the other tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-tsan
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DINBREED_BENCH=ON \
  "-DCMAKE_CXX_FLAGS=-fsanitize=thread -O1 -g" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" >/dev/null
cmake --build "$build" --target inbreed_reading_tests inbreed_engine_tests inbreed inbreed_bench -j "${JOBS:-4}"
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
# Without address randomisation, which some kernels set wider than this ThreadSanitizer maps.
run=(setarch "$(uname -m)" -R)
"${run[@]}" "$build"/inbreed_reading_tests
"${run[@]}" "$build"/inbreed_engine_tests --gtest_filter='*Threads*:*WorkingRoom*:*Throws*:*EveryMethod*:*BatchesStart*'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for shape in dairy cohorts chain random closed; do
  "$build"/bench/inbreed_bench --shape "$shape" --sizes 20000 --generate "$work/$shape.csv" >/dev/null
  for threads in 1 2 7 15; do
    "${run[@]}" "$build"/inbreed inbreeding "$work/$shape.csv" --threads "$threads" -q -o "$work/$shape-$threads.csv"
    cmp "$work/$shape-1.csv" "$work/$shape-$threads.csv"
  done
  echo "$shape: the same inbreeding on 1, 2, 7 and 15 threads, no race found"
done
# Shuffled lines, whose order is searched and whose table is renumbered on the threads.
"$build"/bench/inbreed_bench --shape cohorts --sizes 20000 --unsorted --generate "$work/shuffled.csv" >/dev/null
for threads in 1 2 7 15; do
  "${run[@]}" "$build"/inbreed ainverse "$work/shuffled.csv" --threads "$threads" -q -o "$work/shuffled-$threads.txt"
  cmp "$work/shuffled-1.txt" "$work/shuffled-$threads.txt"
  cmp "$work/shuffled-1.txt.codes" "$work/shuffled-$threads.txt.codes"
done
echo "shuffled lines: the same numbering and A-inverse on 1, 2, 7 and 15 threads, no race found"
