// A round is published by writing the job, opening the round and bumping `round_`, which the
// workers wait on. A worker enters (`inside_`) before it looks whether the round is open, and
// the caller closes it before it looks who is inside; both sequentially consistent, so a
// worker either is waited for or sees the round closed and touches nothing of it. The job's
// fields are written before the round opens, and the workers' results are ordered before
// `inside_` falls to 0. A worker that wakes late for one round may find the next one open:
// it then works in that one, whose fields it sees through the opening.
#include "batch/engine/WorkerPool.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace inbreed::batch {

unsigned ThreadsWithinRoom(unsigned threads, std::size_t items, std::size_t bytesPerThread) {
  const std::size_t byRoom = ThreadRoomBytes / std::max<std::size_t>(1, bytesPerThread);
  return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>({threads, items, byRoom})));
}

std::atomic<unsigned> WorkerPool::started_{0};

WorkerPool::WorkerPool(unsigned threads) {
  workers_.reserve(threads > 0 ? threads - 1 : 0);
  for (unsigned t = 1; t < threads; ++t) {
    try {
      workers_.emplace_back([this, t] { Work(t); });
    } catch (const std::system_error&) {
      break;  // the threads started so far do the work
    }
    started_.fetch_add(1);
  }
}

unsigned WorkerPool::ThreadsStarted() { return started_.load(); }

WorkerPool::~WorkerPool() {
  stopping_ = true;
  round_.fetch_add(1);
  round_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::Drain(unsigned thread) {
  try {
    for (std::size_t item = next_.fetch_add(1); item < end_; item = next_.fetch_add(1)) (*job_)(item, thread);
  } catch (...) {
    const std::lock_guard<std::mutex> hold(failureLock_);
    if (!failure_) failure_ = std::current_exception();
    next_.store(end_);  // no thread begins another item
  }
}

void WorkerPool::Work(unsigned thread) {
  std::uint32_t seen = 0;
  for (;;) {
    round_.wait(seen);
    seen = round_.load();
    if (stopping_) return;
    inside_.fetch_add(1);
    if (!closed_.load() && thread < limit_) Drain(thread);
    if (inside_.fetch_sub(1) == 1) inside_.notify_one();
  }
}

void WorkerPool::Run(std::size_t first, std::size_t end, const std::function<void(std::size_t, unsigned)>& job,
                     unsigned most) {
  if (workers_.empty() || most <= 1 || end - first <= 1) {
    for (std::size_t item = first; item < end; ++item) job(item, 0);
    return;
  }
  job_ = &job;
  end_ = end;
  limit_ = most;
  next_.store(first);
  closed_.store(false);
  round_.fetch_add(1);
  round_.notify_all();
  Drain(0);
  closed_.store(true);
  for (unsigned left = inside_.load(); left != 0; left = inside_.load()) inside_.wait(left);
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

unsigned WorkerPool::MachineCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace inbreed::batch
