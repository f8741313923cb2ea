// Round by round in the plan's order, but without a boundary between rounds: the batches are
// shared among the threads, each with its own column sets or dense passes, and a batch starts
// as soon as the inbreeding of its sires' ancestors is final, while the last batches of the
// round before may still run. A round with a single batch is one where the sires are few and
// follow one another (a deep, narrow pedigree), and there each sire is first tried by the pair
// recursion within a budget, after every batch before it. Every offspring has one sire, so
// each inbreeding is written by one batch, and a batch reads only what is final: no locks, and
// the same result for any number of threads.
#include "batch/engine/Inbreeding.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <limits>
#include <memory>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "batch/engine/AncestorPedigree.h"
#include "batch/engine/AncestryReadiness.h"
#include "batch/engine/LiveRelationships.h"
#include "batch/engine/PairRecursion.h"
#include "batch/engine/ParentPedigree.h"
#include "batch/engine/ReadyTasks.h"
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
// The room also keeps the whole calculation within about 130 bytes an animal beyond the input
// (as measured at 10^6 animals on 15 threads): the pedigree's table, the inbreeding and the
// plan take about 65 bytes an animal, and what grows with the parents (their numbers and pairs,
// inbreeding and variances, the threads' ranked sets, the heap's leftovers) up to 48 bytes a
// parent, so the room takes at most 64 bytes an animal less 48 a parent: 26 bytes an animal
// where most animals are parents (every male a sire), whose batches of four sires seldom wait
// for it, and as much as 80 bytes a parent where half the animals are parents.
constexpr std::size_t RoomBytesPerAnimal = 64;
constexpr std::size_t ParentBytesBesideRoom = 48;
constexpr std::size_t SmallestRoom = std::size_t{1} << 20;
// Deep pedigrees that mix at random need large blocks: a dense pass takes four lanes for
// every parent up to its youngest mate, 32 bytes a parent, and a sparse batch there nearly as
// much. The ordinary room holds two of them, which left all but two threads waiting; dense
// blocks, and sparse ones beyond a thread's share once dense passes have run, take a large
// room of their own that has one dense block for each thread. That is memory for speed on
// those shapes alone: the large room's pages are touched only by the blocks that run in it.
constexpr std::size_t LargeBytesPerParentAndThread = 32;
// But never more than this many bytes an animal, whatever the threads: beyond a thread's share,
// a dense pass runs in a band (SireColumns) that holds a value for each of the sires' ancestors
// and for the parents a parent may lie behind its offspring, half to two thirds of the direct
// pass's block on those shapes, so that more of them fit, and a block that fits no gap waits.
constexpr std::size_t LargeBytesPerAnimal = 120;
// Below this share of the room per thread, batches of more than four sires seldom fit (their
// dense passes take 64 or 128 bytes a parent), and would only make the tasks coarser.
constexpr std::size_t SmallestWideShare = std::size_t{4} << 20;
// Beyond this, the parents' own tables (their parents and variances) no longer stay in the
// caches beside the batches' values, and each second read of a parent's entry costs a trip to
// memory: the batches keep their walks' steps instead (at 10^7 animals about a fifth less
// processor time, for a few bytes per animal).
constexpr std::size_t KeptStepsFromTableBytes = std::size_t{16} << 20;
// Tables a little smaller still stay in the shared cache alone, but not beside what every
// thread's batches bring there and the animals' inbreeding they write: from this size the
// batches keep the steps of needed sets up to this many animals (at 10^6 animals with every
// male a sire, 800,000 parents and 12.8 MB of tables, 98 % of the needed animals walked lie in
// such sets). Those steps are taken out of the working room, so the memory bound holds.
constexpr std::size_t StepsBesideTablesFromBytes = std::size_t{12} << 20;
constexpr std::size_t StepsBesideTables = std::size_t{1} << 15;
// How far past the first batch not yet taken a thread looks for one it can start: enough to
// reach into the next round while the last batches of one run.
constexpr std::size_t TaskWindowPerThread = 4;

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
  ParentPedigree parents = NumberParents(pedigree, pool);
  const SirePlan plan = PlanSires(pedigree, parents, pool);
  // The plan holds every parent number the rounds read: the animals' own numbers go.
  std::vector<AnimalNumber>().swap(parents.numberOf);
  // The inbreeding of the parents by parent number: given ones now, computed ones as their
  // sires' rounds finish.
  std::vector<double> parentInbreeding(static_cast<std::size_t>(parents.Count()) + 1, 0.0);
  for (AnimalNumber p = 1; p <= parents.Count(); ++p) parentInbreeding[p] = inbreeding[parents.animalOf[p]];
  // Their Mendelian variances, each taken once as soon as both its parents' inbreeding is
  // final, so that a column's backward step reads one value of each ancestor rather than its
  // parents' inbreeding.
  std::vector<double> parentVariance(static_cast<std::size_t>(parents.Count()) + 1, 0.0);
  AncestryReadiness readiness(parents, parentInbreeding, parentVariance);

  const std::size_t animalEntries = static_cast<std::size_t>(pedigree.Count()) + 1,
                    parentEntries = static_cast<std::size_t>(parents.Count()) + 1;
  assert(parentEntries <= animalEntries);
  const std::size_t tableBytes = parentEntries * (sizeof(ParentPair) + sizeof(double));
  const bool keepSteps = settings.keepWalkSteps.value_or(tableBytes > StepsBesideTablesFromBytes);
  const bool beyondCaches = tableBytes > KeptStepsFromTableBytes;
  const std::size_t keptSteps = !keepSteps    ? 0
                                : beyondCaches ? SireColumns::KeptStepsFor(parents.Count())
                                               : StepsBesideTables;
  const std::size_t boundBytes = RoomBytesPerAnimal * animalEntries - ParentBytesBesideRoom * parentEntries;
  const std::size_t stepBytes = beyondCaches ? 0 : pool.Threads() * SireColumns::KeptStepBytes(keptSteps);
  WorkingRoom room(settings.roomBytes != 0
                       ? settings.roomBytes
                       : std::max(SmallestRoom, std::min(RoomBytesPerParent * parentEntries,
                                                         boundBytes - std::min(boundBytes, stepBytes))));
  WorkingRoom largeRoom(settings.roomBytes != 0
                            ? settings.roomBytes
                            : std::max(room.Capacity(), std::min(LargeBytesPerParentAndThread * pool.Threads() * parentEntries,
                                                                 LargeBytesPerAnimal * animalEntries)),
                        settings.largeRoomLimit);
  // Each thread's share of the rooms, taken before any batch runs: a batch larger than a
  // room enlarges it under its lock while other threads may be making their columns.
  const std::size_t threadShare = room.Capacity() / pool.Threads();
  const std::size_t largeShare = largeRoom.Capacity() / pool.Threads();
  std::vector<std::unique_ptr<SireColumns>> columns(pool.Threads());
  std::vector<std::vector<AnimalNumber>> open(pool.Threads());
  auto columnsOf = [&](unsigned thread) -> SireColumns& {
    if (!columns[thread])
      columns[thread] = std::make_unique<SireColumns>(parents, parentInbreeding, parentVariance,
                                                      ColumnRoom{room, threadShare}, ColumnRoom{largeRoom, largeShare},
                                                      keptSteps);
    return *columns[thread];
  };
  // True once the inbreeding of every ancestor of the sires plan.sire[first..end) is final,
  // their variances then taken.
  auto ancestorsFinal = [&](std::size_t first, std::size_t end, unsigned thread) {
    for (std::size_t k = first; k < end; ++k)
      if (!readiness.AncestorsFinal(plan.sire[k], open[thread])) return false;
    return true;
  };
  // The inbreeding of the offspring of plan.sire[first..end) is written.
  auto settled = [&](std::size_t first, std::size_t end) {
    for (std::size_t k = first; k < end; ++k)
      for (const Offspring& child : plan.OffspringOf(k))
        if (child.asParent != 0) readiness.Final(child.asParent);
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
  std::atomic<std::size_t> siresDone{0};
  const auto progress = [&] {
    if (settings.progress) settings.progress(static_cast<double>(siresDone.load()) / static_cast<double>(plan.sire.size()));
  };

  // Each task: consecutive sires of one round, plan.sire[first..end).
  struct Task {
    std::size_t first, end;
  };
  std::vector<Task> tasks;
  const auto offspringOf = [&](const Task& task) { return plan.offspringStart[task.end] - plan.offspringStart[task.first]; };
  const ReadyTaskJobs taskJobs{
      .ready = [&](std::size_t task, unsigned thread) { return ancestorsFinal(tasks[task].first, tasks[task].end, thread); },
      .run =
          [&](std::size_t task, unsigned thread) {
            columnsOf(thread).Run(plan, tasks[task].first, tasks[task].end, inbreeding, mode);
            settled(tasks[task].first, tasks[task].end);
            siresDone.fetch_add(tasks[task].end - tasks[task].first);
            if (thread == 0) progress();
          },
      .stop = stopNow};

  // Rounds of column batches follow one another without waiting for a round's last batches;
  // a round left to the pair recursion waits for every batch before it.
  const auto byPairs = [&](std::size_t r) {
    return settings.method == InbreedingMethod::Pairs ||
           (settings.method == InbreedingMethod::Chosen && plan.roundStart[r + 1] - plan.roundStart[r] == 1);
  };
#if defined(__GLIBC__)
  // The planning's temporary arrays leave pages free amid the heap, which the allocator keeps;
  // handed back before the rounds take their room, they are not counted twice at the peak.
  malloc_trim(0);
#endif
  for (std::size_t round = 0; round < plan.Rounds();) {
    if (!byPairs(round)) {
      tasks.clear();
      for (; round < plan.Rounds() && !byPairs(round); ++round) {
        const std::size_t firstBatch = plan.roundStart[round], endBatch = plan.roundStart[round + 1];
        // Wide batches on one thread, or where each thread's share of the room can hold them,
        // when the round has enough of them to keep every thread busy.
        const std::size_t merged =
            settings.siresPerBatch != 0 ? settings.siresPerBatch / SiresPerBatch
            : pool.Threads() > 1 && threadShare < SmallestWideShare
                ? 1
                : std::clamp<std::size_t>((endBatch - firstBatch) / (2 * pool.Threads()), 1, WidestBatch / SiresPerBatch);
        const std::size_t roundFirst = tasks.size();
        for (std::size_t batch = firstBatch; batch < endBatch; batch += merged)
          tasks.push_back({plan.batchStart[batch], plan.batchStart[std::min(endBatch, batch + merged)]});
        // Batches of the next round start while the last ones of a round run, so only the last
        // round before a wait has a tail to shorten: there the largest batches go first (by
        // their offspring, the mates their columns settle), and it ends with batches of four
        // sires, as many as there are threads. Elsewhere the batches keep the plan's order,
        // where those that run at once need about the same rows.
        if (round + 1 < plan.Rounds() && !byPairs(round + 1)) continue;
        std::stable_sort(tasks.begin() + static_cast<std::ptrdiff_t>(roundFirst), tasks.end(),
                         [&](const Task& a, const Task& b) { return offspringOf(a) > offspringOf(b); });
        if (merged > 1) {
          const std::size_t split = std::max(roundFirst, tasks.size() - std::min<std::size_t>(tasks.size(), pool.Threads()));
          std::vector<Task> tail(tasks.begin() + static_cast<std::ptrdiff_t>(split), tasks.end());
          tasks.resize(split);
          for (const Task& task : tail)
            for (std::size_t first = task.first; first < task.end; first += SiresPerBatch)
              tasks.push_back({first, std::min(task.end, first + SiresPerBatch)});
        }
      }
      RunReadyTasks(pool, tasks.size(), TaskWindowPerThread * pool.Threads(), taskJobs);
      if (stopped) return inbreeding;
      continue;
    }
    const std::size_t firstSire = plan.batchStart[plan.roundStart[round]],
                      endSire = plan.batchStart[plan.roundStart[round + 1]];
    if (!pairs) pairs = std::make_unique<PairRecursion>(parents, parentInbreeding);
    leftToColumns.clear();
    for (std::size_t k = firstSire; k < endSire; ++k) {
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
      const std::size_t k = leftToColumns[left];
      [[maybe_unused]] const bool ready = ancestorsFinal(k, k + 1, thread);
      assert(ready);  // every batch before this round has finished
      columnsOf(thread).Run(plan, k, k + 1, inbreeding, mode);
    });
    if (stopped) return inbreeding;
    settled(firstSire, endSire);
    siresDone.fetch_add(endSire - firstSire);
    progress();
    ++round;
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
