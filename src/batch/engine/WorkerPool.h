// Threads that share the batches of one round: each takes the next batch from a shared
// counter until none are left, and the round ends when every batch is done. A thread that
// the system has not yet run when the batches are all taken is not waited for: on a busy
// machine a round ends with the threads that came. Threads that wait sleep instead of
// spinning, so that a busy machine loses no time to them.
// A pool is used by the thread that made it; only the jobs it runs are shared. A job that
// throws (memory ran out) ends the round early, and the calling thread rethrows it, so that
// a failure on any thread ends the work as it would on one.
#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace inbreed::batch {

// The room that the threads of one computation may take together for their own copies of a
// pedigree-long table: on a large pedigree fewer threads are used rather than more room.
constexpr std::size_t ThreadRoomBytes = std::size_t{1} << 30;

// `threads` (0 counting as 1), but no more than `items` and no more than fit in
// ThreadRoomBytes at `bytesPerThread` each; at least one.
unsigned ThreadsWithinRoom(unsigned threads, std::size_t items, std::size_t bytesPerThread);

class WorkerPool {
 public:
  // `threads` counts the calling thread; 1 starts none. Threads the system cannot start
  // (under a limit of processes or of memory) are done without: the pool has fewer.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned Threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

  // The cores this process may run on, at least 1: the threads of a job that asks for none.
  // A busy machine shares them among its jobs; it is no reason to take fewer.
  static unsigned MachineCores();

  // The worker threads started in this process so far: what a job starts can be counted.
  static unsigned ThreadsStarted();

  // Calls job(item, thread) for every item of [first, end), thread being 0 for the calling
  // thread and 1.. for the others, on no more than `most` of them (threads below `most`), and
  // returns once all are done. When a call throws, the items not yet begun are left, and the
  // first exception is thrown here once every thread has stopped.
  void Run(std::size_t first, std::size_t end, const std::function<void(std::size_t, unsigned)>& job,
           unsigned most = UINT_MAX);

 private:
  void Work(unsigned thread);
  void Drain(unsigned thread);

  static std::atomic<unsigned> started_;

  std::vector<std::thread> workers_;
  std::atomic<std::uint32_t> round_{0};   // changed to start a round (or to stop)
  // A worker counts itself in `inside_` and then takes batches only while the round is not
  // `closed_`; the calling thread closes it once no batch is left and waits for those inside.
  std::atomic<bool> closed_{true};
  std::atomic<unsigned> inside_{0};
  std::atomic<std::size_t> next_{0};
  std::size_t end_ = 0;
  const std::function<void(std::size_t, unsigned)>* job_ = nullptr;
  unsigned limit_ = 0;                    // threads below it take part in the current round
  std::atomic<bool> stopping_{false};  // read by workers that may wake while the pool is destroyed
  std::mutex failureLock_;
  std::exception_ptr failure_;  // the first exception of the round's jobs
};

}  // namespace inbreed::batch
