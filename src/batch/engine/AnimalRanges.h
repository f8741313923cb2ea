// The animals 1..n cut into consecutive ranges of nearly equal length, for passes over the
// pedigree that share the pool's threads: each range is one task, and results gathered range
// by range, in range order, are the same on any number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "batch/engine/SortedPedigree.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

class AnimalRanges {
 public:
  // `ranges` at least 1; fewer where there are fewer animals than that.
  AnimalRanges(AnimalNumber count, std::size_t ranges)
      : count_(count), ranges_(std::max<std::size_t>(1, std::min<std::size_t>(ranges, count))) {}

  // Ranges a pass takes on `pool`: a few per thread, so that a thread the machine runs late
  // leaves its share to the others, and none shorter than a stretch of memory pages.
  static AnimalRanges For(AnimalNumber count, const WorkerPool& pool) {
    constexpr std::size_t RangesPerThread = 4, ShortestRange = std::size_t{1} << 12;
    return {count, pool.Threads() == 1 ? 1 : std::min<std::size_t>(RangesPerThread * pool.Threads(), count / ShortestRange)};
  }

  std::size_t Count() const { return ranges_; }
  AnimalNumber First(std::size_t range) const {
    return 1 + static_cast<AnimalNumber>(std::uint64_t{count_} * range / ranges_);
  }
  AnimalNumber End(std::size_t range) const { return First(range + 1); }

  // Calls job(range, first, end) for every range, on the pool's threads.
  void Run(WorkerPool& pool, const std::function<void(std::size_t, AnimalNumber, AnimalNumber)>& job) const {
    pool.Run(0, ranges_, [&](std::size_t range, unsigned) { job(range, First(range), End(range)); });
  }

 private:
  AnimalNumber count_;
  std::size_t ranges_;
};

// Sets a 0/1 mark to 1 where ranges on several threads may mark the same entry: a mark already
// set is only read, so that the few heavily used sires' entries are not fought over.
inline void Mark(AnimalNumber& entry) {
  std::atomic_ref<AnimalNumber> mark(entry);
  if (mark.load(std::memory_order_relaxed) == 0) mark.store(1, std::memory_order_relaxed);
}

// Raises `entry` to `value` where ranges on several threads may raise the same entry: the
// largest value wins, whatever the order.
inline void RaiseTo(AnimalNumber& entry, AnimalNumber value) {
  std::atomic_ref<AnimalNumber> held(entry);
  AnimalNumber now = held.load(std::memory_order_relaxed);
  while (now < value && !held.compare_exchange_weak(now, value, std::memory_order_relaxed)) {
  }
}

// Lowers `entry` to `value` where ranges on several threads may lower the same entry: the
// smallest value wins, whatever the order. Whether this call lowered it.
inline bool LowerTo(AnimalNumber& entry, AnimalNumber value) {
  std::atomic_ref<AnimalNumber> held(entry);
  AnimalNumber now = held.load(std::memory_order_relaxed);
  while (value < now)
    if (held.compare_exchange_weak(now, value, std::memory_order_relaxed)) return true;
  return false;
}

}  // namespace inbreed::batch
