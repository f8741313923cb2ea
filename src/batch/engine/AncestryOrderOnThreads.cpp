// OrderByAncestry places, for each starting animal in turn, its ancestors not yet placed,
// depth first (sire before dam), each after its parents. So an animal is placed in the search
// from its first descendant (the lowest number among itself and its descendants, its
// `leader` here), and the search from a leader places exactly the animals it leads. The
// leaders are found by walks up from every animal on every thread, each walk lowering the
// leaders of the ancestors it reaches and going on only where it lowered one; the searches
// from the leaders then run on any thread, each writing its animals where those of the
// leaders before it end. The animals of a loop share one leader, whose search meets it.
#include "batch/engine/AncestryOrderOnThreads.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>

#include "batch/engine/AnimalRanges.h"
#include "batch/engine/FillLaterAllocator.h"

namespace inbreed::batch {

namespace {

// Every animal's leader. A walk that lowers an animal's leader goes on to its parents with
// the same value, so each ends with the lowest of its own number and its descendants'; a
// walk stops where a leader is as low already, which the walk that set it goes on from.
FillLaterVector<AnimalNumber> LeadersOf(const std::vector<AnimalNumber>& sire, const std::vector<AnimalNumber>& dam,
                                        WorkerPool& pool, std::size_t animalsPerTask) {
  const auto n = static_cast<AnimalNumber>(sire.size() - 1);
  FillLaterVector<AnimalNumber> leader(n + 1);
  leader[0] = 0;
  AnimalRanges::For(n, pool).Run(pool, [&](std::size_t, AnimalNumber first, AnimalNumber end) {
    for (AnimalNumber a = first; a < end; ++a) leader[a] = a;
  });
  std::vector<std::vector<AnimalNumber>> walks(pool.Threads());
  // The tasks are taken in increasing order, so that most ancestors are reached first by
  // their leader's walk.
  const AnimalRanges tasks(n, n / animalsPerTask + 1);
  pool.Run(0, tasks.Count(), [&](std::size_t task, unsigned thread) {
    std::vector<AnimalNumber>& walk = walks[thread];
    for (AnimalNumber own = tasks.First(task); own < tasks.End(task); ++own) {
      if (std::atomic_ref(leader[own]).load(std::memory_order_relaxed) < own) continue;
      walk.push_back(own);
      while (!walk.empty()) {
        const AnimalNumber a = walk.back();
        walk.pop_back();
        for (const AnimalNumber parent : {sire[a], dam[a]})
          if (parent != 0 && LowerTo(leader[parent], own)) walk.push_back(parent);
      }
    }
  });
  return leader;
}

}  // namespace

std::optional<std::vector<AnimalNumber>> OrderByAncestryOnThreads(const std::vector<AnimalNumber>& sire,
                                                            const std::vector<AnimalNumber>& dam, WorkerPool& pool,
                                                            AncestryTasks tasks) {
  assert(sire.size() == dam.size() && !sire.empty() && tasks.animals > 0 && tasks.leaders > 0);
  const std::size_t n = sire.size() - 1;
  if (pool.Threads() == 1 || n <= tasks.animals) return std::nullopt;
  const FillLaterVector<AnimalNumber> leader = LeadersOf(sire, dam, pool, tasks.animals);
  const std::size_t leadersPerBucket = tasks.leaders;

  // How many animals the leaders of each bucket place, so that each bucket's searches know
  // where their animals go.
  const std::size_t buckets = n / leadersPerBucket + 1;
  std::vector<std::vector<std::uint32_t>> counted(pool.Threads());
  const AnimalRanges ranges = AnimalRanges::For(static_cast<AnimalNumber>(n), pool);
  pool.Run(0, ranges.Count(), [&](std::size_t range, unsigned thread) {
    std::vector<std::uint32_t>& count = counted[thread];
    if (count.empty()) count.assign(buckets, 0);
    for (AnimalNumber a = ranges.First(range); a < ranges.End(range); ++a) ++count[leader[a] / leadersPerBucket];
  });
  std::vector<std::size_t> bucketStart(buckets + 1, 0);
  for (std::size_t b = 0; b < buckets; ++b) {
    bucketStart[b + 1] = bucketStart[b];
    for (const auto& count : counted)
      if (!count.empty()) bucketStart[b + 1] += count[b];
  }
  counted = {};
  assert(bucketStart[buckets] == n);

  // Each leader's search as OrderByAncestry's, over the animals it leads (each marked by its
  // own leader's task alone). A parent met on the search's own path closes a loop.
  enum Mark : std::uint8_t { Unvisited, OnPath, Placed };
  std::vector<AnimalNumber> order(n);
  std::vector<std::uint8_t> mark(n + 1, Unvisited);
  std::atomic<bool> loop{false};
  struct Step {
    AnimalNumber animal;
    std::uint8_t next;
  };
  std::vector<std::vector<Step>> paths(pool.Threads());
  pool.Run(0, buckets, [&](std::size_t bucket, unsigned thread) {
    std::vector<Step>& path = paths[thread];
    std::size_t at = bucketStart[bucket];
    const std::size_t end = std::min(n + 1, (bucket + 1) * leadersPerBucket);
    for (std::size_t start = std::max<std::size_t>(1, bucket * leadersPerBucket); start < end; ++start) {
      if (leader[start] != start) continue;
      const AnimalNumber own = static_cast<AnimalNumber>(start);
      mark[own] = OnPath;
      path.push_back({own, 0});
      while (!path.empty()) {
        Step& step = path.back();
        if (step.next == 2) {
          mark[step.animal] = Placed;
          order[at++] = step.animal;
          path.pop_back();
          continue;
        }
        const AnimalNumber parent = step.next == 0 ? sire[step.animal] : dam[step.animal];
        ++step.next;
        if (parent == 0 || leader[parent] != own) continue;
        if (mark[parent] == OnPath) {
          loop.store(true, std::memory_order_relaxed);
          path.clear();
          return;
        }
        if (mark[parent] == Unvisited) {
          mark[parent] = OnPath;
          path.push_back({parent, 0});
        }
      }
    }
    assert(at == bucketStart[bucket + 1]);
  });
  if (loop.load()) return std::nullopt;
  return order;
}

}  // namespace inbreed::batch
