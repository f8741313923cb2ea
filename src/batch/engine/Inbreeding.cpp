// Round by round: the batches of a round are shared among the threads, each with its own
// column sets or dense passes; a round with a single batch is one where the sires are few and follow one
// another (a deep, narrow pedigree), and there each sire is first tried by the pair recursion
// within a budget. Every offspring has one sire, so each inbreeding is written by one batch,
// and what a batch reads was written in earlier rounds: no locks, and the same result for any
// number of threads.
#include "batch/engine/Inbreeding.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <limits>
#include <memory>
#include <optional>

#include "batch/engine/LiveRelationships.h"
#include "batch/engine/AncestorPedigree.h"
#include "batch/engine/PairRecursion.h"
#include "batch/engine/ParentPedigree.h"
#include "batch/engine/SireColumns.h"
#include "batch/engine/SirePlan.h"
#include "batch/engine/WorkerPool.h"
#include "batch/engine/WorkingRoom.h"

namespace inbreed::batch {

namespace {

// New pairs the recursion may need per offspring before a sire is left to the columns:
// far fewer than a column costs wherever the recursion is the better method.
constexpr std::size_t PairsPerOffspring = 64;
constexpr std::size_t SmallestPairBudget = 1024;

// The working room of the column batches running at once, per parent: enough for every
// thread on wide pedigrees, where a batch needs a small share of the parents; where batches
// need more, fewer of them run at a time rather than the memory growing with the threads.
constexpr std::size_t RoomBytesPerParent = 80;
constexpr std::size_t SmallestRoom = std::size_t{1} << 20;
// Deep pedigrees that mix at random need large blocks: a dense pass takes four lanes for
// every parent up to its youngest mate, 32 bytes a parent, and a sparse batch there nearly as
// much. The ordinary room holds two of them, which left all but two threads waiting; dense
// blocks, and sparse ones beyond a thread's share once dense passes have run, take a large
// room of their own that has one dense block for each thread. That is memory for speed on
// those shapes alone: the large room's pages are touched only by the blocks that run in it.
constexpr std::size_t LargeBytesPerParentAndThread = 32;
// Below this share of the room per thread, batches of more than four sires seldom fit (their
// dense passes take 64 or 128 bytes a parent), and would only make the tasks coarser.
constexpr std::size_t SmallestWideShare = std::size_t{4} << 20;

// Tries the offspring of plan.sire[k] by the recursion; false (nothing written) when the
// budget, the sire's for all his offspring together, ran out.
bool TryPairs(const SirePlan& plan, std::size_t k, PairRecursion& pairs, std::size_t budget,
              std::vector<double>& inbreeding, std::vector<double>& parentInbreeding, std::vector<double>& found) {
  const std::span<const Offspring> children = plan.OffspringOf(k);
  found.clear();
  for (const Offspring& child : children) {
    double a = 0;
    if (!pairs.Relationship(plan.sire[k], child.dam, budget, a)) return false;
    found.push_back(0.5 * a);
  }
  for (std::size_t c = 0; c < children.size(); ++c) {
    inbreeding[children[c].animal] = found[c];
    if (children[c].asParent != 0) parentInbreeding[children[c].asParent] = found[c];
  }
  return true;
}

}  // namespace

void ClearComputedEntries(const SortedPedigree& pedigree, std::vector<double>& inbreeding) {
  inbreeding[0] = 0.0;
  for (AnimalNumber a = 1; a <= pedigree.Count(); ++a)
    if (pedigree.BothParentsKnown(a)) inbreeding[a] = 0.0;
}

std::vector<double> ComputeInbreeding(const SortedPedigree& pedigree, std::vector<double> inbreeding,
                                      const InbreedingSettings& settings) {
  // `inbreeding` starts as the known inbreeding and is completed in place.
  assert(inbreeding.size() == static_cast<std::size_t>(pedigree.Count()) + 1);
  assert(settings.siresPerBatch % SiresPerBatch == 0 && settings.siresPerBatch <= WidestBatch);
  ClearComputedEntries(pedigree, inbreeding);
  WorkerPool alone(1);
  WorkerPool& pool = settings.pool != nullptr ? *settings.pool : alone;
  if (const std::optional<LiveParentPlan> live = ChooseLiveParents(pedigree, settings.method, pool)) {
    ComputeByLiveParents(pedigree, *live, inbreeding, settings);
    return inbreeding;
  }
  const ParentPedigree parents = NumberParents(pedigree, pool);
  const SirePlan plan = PlanSires(pedigree, parents, pool);
  // The inbreeding of the parents by parent number: given ones now, computed ones as their
  // sires' rounds finish.
  std::vector<double> parentInbreeding(static_cast<std::size_t>(parents.Count()) + 1, 0.0);
  for (AnimalNumber p = 1; p <= parents.Count(); ++p) parentInbreeding[p] = inbreeding[parents.animalOf[p]];
  // Their Mendelian variances, each taken once before the first round that reads it, so that
  // a column's backward step reads one value of each ancestor rather than its parents' inbreeding.
  std::vector<double> parentVariance(static_cast<std::size_t>(parents.Count()) + 1, 0.0);

  WorkingRoom room(settings.roomBytes != 0
                       ? settings.roomBytes
                       : std::max(SmallestRoom, RoomBytesPerParent * (static_cast<std::size_t>(parents.Count()) + 1)));
  WorkingRoom largeRoom(settings.roomBytes != 0 ? settings.roomBytes
                                               : std::max(room.Capacity(), LargeBytesPerParentAndThread * pool.Threads() *
                                                                               (static_cast<std::size_t>(parents.Count()) + 1)),
                        settings.largeRoomLimit);
  // Each thread's share of the rooms, taken before any batch runs: a batch larger than a
  // room enlarges it under its lock while other threads may be making their columns.
  const std::size_t threadShare = room.Capacity() / pool.Threads();
  const std::size_t largeShare = largeRoom.Capacity() / pool.Threads();
  std::vector<std::unique_ptr<SireColumns>> columns(pool.Threads());
  auto columnsOf = [&](unsigned thread) -> SireColumns& {
    if (!columns[thread])
      columns[thread] = std::make_unique<SireColumns>(parents, parentInbreeding, parentVariance,
                                                      ColumnRoom{room, threadShare}, ColumnRoom{largeRoom, largeShare});
    return *columns[thread];
  };
  std::unique_ptr<PairRecursion> pairs;
  std::vector<double> found;
  std::vector<std::size_t> leftToColumns;
  const ColumnMode mode = settings.method == InbreedingMethod::SparseColumns  ? ColumnMode::Sparse
                          : settings.method == InbreedingMethod::DenseColumns ? ColumnMode::Dense
                                                                              : ColumnMode::Chosen;
  std::atomic<bool> stopped{false};
  const auto stopNow = [&] {
    if (settings.stop && !stopped.load(std::memory_order_relaxed) && settings.stop()) stopped.store(true);
    return stopped.load(std::memory_order_relaxed);
  };
  // A task takes `merged` batches of its round together, the last one fewer.
  std::size_t firstBatch = 0, endBatch = 0, merged = 1;
  const std::function<void(std::size_t, unsigned)> runTask = [&](std::size_t task, unsigned thread) {
    if (thread == 0 ? stopNow() : stopped.load(std::memory_order_relaxed)) return;
    const std::size_t batch = firstBatch + task * merged;
    columnsOf(thread).Run(plan, plan.batchStart[batch], plan.batchStart[std::min(endBatch, batch + merged)], inbreeding,
                          mode);
  };

  for (std::size_t round = 0; round < plan.Rounds(); ++round) {
    firstBatch = plan.roundStart[round];
    endBatch = plan.roundStart[round + 1];
    for (const AnimalNumber p : plan.VarianceReadyBefore(round))
      parentVariance[p] = MendelianVariance(parents, parentInbreeding, p);
    const bool byPairs = settings.method == InbreedingMethod::Pairs ||
                         (settings.method == InbreedingMethod::Chosen && endBatch - firstBatch == 1);
    if (!byPairs) {
      // Wide batches on one thread, or where each thread's share of the room can hold them,
      // when the round has enough of them to keep every thread busy.
      merged = settings.siresPerBatch != 0 ? settings.siresPerBatch / SiresPerBatch
               : pool.Threads() > 1 && threadShare < SmallestWideShare
                   ? 1
                   : std::clamp<std::size_t>((endBatch - firstBatch) / (2 * pool.Threads()), 1, WidestBatch / SiresPerBatch);
      pool.Run(0, (endBatch - firstBatch + merged - 1) / merged, runTask);
    } else {
      if (!pairs) pairs = std::make_unique<PairRecursion>(parents, parentInbreeding);
      leftToColumns.clear();
      for (std::size_t k = plan.batchStart[firstBatch]; k < plan.batchStart[endBatch]; ++k) {
        if (stopNow()) return inbreeding;
        const std::size_t budget = settings.method == InbreedingMethod::Pairs
                                       ? std::numeric_limits<std::size_t>::max()
                                       : std::clamp(PairsPerOffspring * plan.OffspringOf(k).size(), SmallestPairBudget,
                                                    PairRecursion::MostPairs / 2);
        if (!TryPairs(plan, k, *pairs, budget, inbreeding, parentInbreeding, found)) leftToColumns.push_back(k);
      }
      // The sires left over are consecutive in their round's order only by chance; each
      // takes a batch of his own, which gives the same values as any batch would, and they
      // share the threads as a round's batches do (none is an ancestor of another).
      pool.Run(0, leftToColumns.size(), [&](std::size_t left, unsigned thread) {
        if (thread == 0 ? stopNow() : stopped.load(std::memory_order_relaxed)) return;
        columnsOf(thread).Run(plan, leftToColumns[left], leftToColumns[left] + 1, inbreeding, mode);
      });
    }
    if (stopped) return inbreeding;
    if (settings.progress) settings.progress(static_cast<double>(round + 1) / static_cast<double>(plan.Rounds()));
  }
  return inbreeding;
}

std::vector<double> ComputeInbreedingOfAncestors(const SortedPedigree& pedigree, const std::vector<double>& known,
                                                 std::span<const AnimalNumber> animals,
                                                 const InbreedingSettings& settings) {
  // The animals and their ancestors, in order, make a pedigree of their own.
  AncestorPedigree part = Ancestors(pedigree, known, animals);
  const std::vector<double> partInbreeding = ComputeInbreeding(part.pedigree, std::move(part.value), settings);
  std::vector<double> inbreeding(static_cast<std::size_t>(pedigree.Count()) + 1, 0.0);
  for (std::size_t p = 1; p < part.animalOf.size(); ++p) inbreeding[part.animalOf[p]] = partInbreeding[p];
  return inbreeding;
}

}  // namespace inbreed::batch
