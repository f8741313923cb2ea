// `taken` marks each task claimed; `firstOpen` is a point before which every task is taken,
// moved on by whichever thread sees it taken. Every task's inputs come from tasks before it,
// so the first task not taken is ready once the tasks in flight finish: a thread that found
// nothing ready waits for `finished` to move past the count it read before it looked, and
// one that finishes a task (or stops, or fails) moves it and wakes the sleepers.
#include "batch/engine/ReadyTasks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace inbreed::batch {

void RunReadyTasks(WorkerPool& pool, std::size_t count, std::size_t window, const ReadyTaskJobs& jobs) {
  if (count == 0) return;
  const std::unique_ptr<std::atomic<bool>[]> taken(new std::atomic<bool>[count]);
  for (std::size_t task = 0; task < count; ++task) taken[task].store(false, std::memory_order_relaxed);
  std::atomic<std::size_t> firstOpen{0};
  std::atomic<std::uint32_t> finished{0};
  std::atomic<bool> ended{false};  // stopped, or a task threw
  const auto wake = [&] {
    finished.fetch_add(1);
    finished.notify_all();
  };
  const auto work = [&](unsigned thread) {
    for (;;) {
      if (thread == 0 && jobs.stop && jobs.stop()) {
        ended = true;
        wake();
      }
      const std::uint32_t seen = finished.load();
      if (ended) return;
      std::size_t first = firstOpen.load();
      while (first < count && taken[first].load(std::memory_order_relaxed)) ++first;
      if (first == count) return;
      for (std::size_t known = firstOpen.load(); known < first && !firstOpen.compare_exchange_weak(known, first);) {
      }
      std::size_t chosen = count;
      for (std::size_t task = first; task < std::min(count, first + window) && chosen == count; ++task)
        if (!taken[task].load(std::memory_order_relaxed) && jobs.ready(task, thread) && !taken[task].exchange(true))
          chosen = task;
      if (chosen == count) {
        finished.wait(seen);
        continue;
      }
      try {
        jobs.run(chosen, thread);
      } catch (...) {
        ended = true;
        wake();
        throw;
      }
      wake();
    }
  };
  pool.Run(0, pool.Threads(), [&](std::size_t, unsigned thread) { work(thread); });
}

}  // namespace inbreed::batch
