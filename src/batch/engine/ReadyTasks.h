// Tasks in an order where each reads only what tasks before it write, shared by the threads of
// a pool without a boundary between rounds: each thread takes the first task not yet taken,
// within a window ahead of the first one, whose inputs are final, so that a thread the machine
// stops in the middle of a task holds up only the tasks that read what it writes. While no
// task in the window is ready, a thread sleeps until one finishes.
#pragma once

#include <cstddef>
#include <functional>

#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

struct ReadyTaskJobs {
  // True once the task's inputs are final, on the thread that would run it; it must turn true
  // once every task before it has finished, and stay true. May be asked more than once.
  std::function<bool(std::size_t task, unsigned thread)> ready;
  std::function<void(std::size_t task, unsigned thread)> run;
  // Asked on the calling thread before each task it takes: true leaves the tasks not yet taken.
  std::function<bool()> stop{};
};

// Runs every task of [0, count) once on the pool's threads (unless stopped) and returns when
// those taken are done. A task that throws leaves the tasks not yet taken, and the exception
// is thrown here once every thread has stopped.
void RunReadyTasks(WorkerPool& pool, std::size_t count, std::size_t window, const ReadyTaskJobs& jobs);

}  // namespace inbreed::batch
