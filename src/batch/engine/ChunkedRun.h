// A range of items cut into chunks that the threads of a pool share, for passes over a
// pedigree-long table where one item is too small a task.
#pragma once

#include <algorithm>
#include <cstddef>

#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

// Calls f(from, to, thread) for consecutive chunks [from, to) of at most `chunk` items of
// [first, end) on the threads of `pool`; a range of one chunk, or no pool, runs on the calling
// thread alone (thread 0), without waking the others.
template <typename F>
void RunInChunks(WorkerPool* pool, std::size_t first, std::size_t end, std::size_t chunk, F&& f) {
  if (end <= first) return;
  if (pool == nullptr || end - first <= chunk) return f(first, end, 0u);
  const std::size_t tasks = (end - first + chunk - 1) / chunk;
  pool->Run(0, tasks, [&](std::size_t task, unsigned thread) {
    const std::size_t from = first + task * chunk;
    f(from, std::min(end, from + chunk), thread);
  });
}

}  // namespace inbreed::batch
