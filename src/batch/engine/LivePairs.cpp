// The pairs' animals and their ancestors make a pedigree of their own, and the window runs over
// it once. A pair's older animal x starts a column: after x's block, its row of the live matrix
// (or, for an animal that is nobody's parent, the mean of its parents' rows), which holds
// a(x, p) for every live parent p. Every younger parent p then gets the mean of its parents'
// entries, a(x, p) = (a(x, sire) + a(x, dam)) / 2, in the slot the window gave it, and a pair's
// younger animal y reads the mean of its parents' entries off the column. The columns sit
// side by side, sixteen to a group, in each slot's entry; after the pass, each group walks the
// window's parents forward on its own thread from its first column's start to its last pair,
// so a pair's value never depends on the threads.
#include "batch/engine/LivePairs.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "batch/engine/AncestorPedigree.h"
#include "batch/engine/LiveRelationships.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

namespace {

constexpr std::size_t GroupColumns = 16;

// A parent of the pass: its animal, its slot and its parents' slots.
struct ParentSlots {
  AnimalNumber animal;
  std::uint32_t slot, sireSlot, damSlot;
};

// What a group does at `at`, once every parent born before `at` has its entries: start the
// column of `lane` (pair none), or read off a pair.
struct Step {
  AnimalNumber at;
  std::uint32_t lane;
  std::size_t pair;
};
constexpr std::size_t NoPair = SIZE_MAX;

struct ColumnGroup {
  std::vector<AnimalNumber> olders;        // each lane's older animal, increasing
  std::vector<AnimalNumber> startsAt;      // by lane: the end of its older animal's block
  std::vector<std::size_t> pairs;          // the group's pairs
  std::vector<std::vector<double>> taken;  // by lane: its older animal's entries by slot, until started
};

}  // namespace

std::optional<InbreedingAndPairs> PairsByLiveParents(const SortedPedigree& pedigree, const std::vector<double>& known,
                                                     std::span<const AnimalPair> pairs,
                                                     const InbreedingSettings& settings) {
  if (pairs.empty()) return std::nullopt;
  std::vector<AnimalNumber> animals;
  animals.reserve(2 * pairs.size());
  for (const AnimalPair& pair : pairs) animals.insert(animals.end(), {pair.animal, pair.other});
  AncestorPedigree part = Ancestors(pedigree, known, animals);
  const SortedPedigree& within = part.pedigree;
  WorkerPool alone(1);
  WorkerPool& pool = settings.pool != nullptr ? *settings.pool : alone;
  const std::optional<LiveParentPlan> plan = ChooseLiveParents(within, settings.method, pool, part.listed);
  if (!plan) return std::nullopt;

  // Each pair by its older and younger animal, in the part's numbers; the pairs grouped by
  // their older animal, GroupColumns older animals a group.
  std::vector<AnimalNumber> older(pairs.size()), younger(pairs.size());
  std::vector<std::size_t> byOlder;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    older[i] = std::min(part.listed[2 * i], part.listed[2 * i + 1]);
    younger[i] = std::max(part.listed[2 * i], part.listed[2 * i + 1]);
    if (older[i] != younger[i]) byOlder.push_back(i);
  }
  std::sort(byOlder.begin(), byOlder.end(), [&](std::size_t a, std::size_t b) { return older[a] < older[b]; });
  std::vector<ColumnGroup> groups;
  std::vector<AnimalNumber> olders;  // every column's older animal, increasing
  std::vector<std::uint32_t> laneOf(pairs.size());
  for (std::size_t i : byOlder) {
    if (olders.empty() || olders.back() != older[i]) {
      if (olders.size() % GroupColumns == 0) groups.emplace_back();
      olders.push_back(older[i]);
      groups.back().olders.push_back(older[i]);
    }
    groups.back().pairs.push_back(i);
    laneOf[i] = static_cast<std::uint32_t>(groups.back().olders.size() - 1);
  }

  std::vector<double> inbreeding = std::move(part.value);
  ClearComputedEntries(within, inbreeding);
  std::vector<ParentSlots> parents;
  std::vector<AnimalNumber> slotOf;
  std::size_t nextOlder = 0;
  ComputeByLiveParents(within, *plan, inbreeding, settings, [&](const LiveBlock& block) {
    for (AnimalNumber a = block.first; a < block.end; ++a)
      if (const AnimalNumber slot = block.slotOf[a]; slot != 0)
        parents.push_back({a, slot, block.slotOf[within.sire[a]], block.slotOf[within.dam[a]]});
    for (; nextOlder < olders.size() && olders[nextOlder] < block.end; ++nextOlder) {
      const AnimalNumber x = olders[nextOlder];
      ColumnGroup& group = groups[nextOlder / GroupColumns];
      group.startsAt.push_back(block.end);
      std::vector<double>& column = group.taken.emplace_back(plan->slots + 1);
      if (const AnimalNumber slot = block.slotOf[x]; slot != 0) {
        const double* row = block.Row(slot);
        std::copy(row, row + column.size(), column.begin());
      } else {
        // Nobody's parent: a(x, p) = (a(sire, p) + a(dam, p)) / 2 for every live p.
        const double* viaSire = block.Row(block.slotOf[within.sire[x]]);
        const double* viaDam = block.Row(block.slotOf[within.dam[x]]);
        for (std::size_t s = 0; s < column.size(); ++s) column[s] = 0.5 * (viaSire[s] + viaDam[s]);
      }
    }
    if (block.end > within.Count()) slotOf = block.slotOf;
  });
  if (slotOf.empty()) return InbreedingAndPairs{};  // stopped

  std::vector<double> additive(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i)
    if (older[i] == younger[i]) additive[i] = 1.0 + inbreeding[older[i]];
  pool.Run(0, groups.size(), [&](std::size_t g, unsigned) {
    ColumnGroup& group = groups[g];
    assert(group.startsAt.size() == group.olders.size());
    std::vector<Step> steps;
    for (std::uint32_t lane = 0; lane < group.olders.size(); ++lane) steps.push_back({group.startsAt[lane], lane, NoPair});
    for (std::size_t i : group.pairs) {
      const std::uint32_t lane = laneOf[i];
      steps.push_back({std::max(younger[i], group.startsAt[lane]), lane, i});
    }
    // The starts before the pairs read at the same point; the start's column was taken then.
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
      return a.at != b.at ? a.at < b.at : (a.pair == NoPair) > (b.pair == NoPair);
    });
    // The group's columns side by side: (slots + 1) x GroupColumns, by slot then lane. A lane
    // not yet started holds values of no use, overwritten when it starts.
    std::vector<double> columns((plan->slots + 1) * GroupColumns, 0.0);
    double* entries = columns.data();
    auto next = std::lower_bound(parents.begin(), parents.end(), steps.front().at,
                                 [](const ParentSlots& p, AnimalNumber at) { return p.animal < at; });
    for (const Step& step : steps) {
      for (; next != parents.end() && next->animal < step.at; ++next) {
        double* __restrict entry = entries + std::size_t{next->slot} * GroupColumns;
        const double* __restrict viaSire = entries + std::size_t{next->sireSlot} * GroupColumns;
        const double* __restrict viaDam = entries + std::size_t{next->damSlot} * GroupColumns;
        for (std::size_t lane = 0; lane < GroupColumns; ++lane) entry[lane] = 0.5 * (viaSire[lane] + viaDam[lane]);
      }
      if (step.pair == NoPair) {
        std::vector<double>& taken = group.taken[step.lane];
        for (std::size_t s = 0; s < taken.size(); ++s) entries[s * GroupColumns + step.lane] = taken[s];
        std::vector<double>().swap(taken);
        continue;
      }
      const AnimalNumber y = younger[step.pair];
      additive[step.pair] = 0.5 * (entries[std::size_t{slotOf[within.sire[y]]} * GroupColumns + step.lane] +
                                   entries[std::size_t{slotOf[within.dam[y]]} * GroupColumns + step.lane]);
    }
  });

  InbreedingAndPairs both{std::vector<double>(static_cast<std::size_t>(pedigree.Count()) + 1, 0.0), std::move(additive)};
  for (std::size_t p = 1; p < part.animalOf.size(); ++p) both.inbreeding[part.animalOf[p]] = inbreeding[p];
  return both;
}

}  // namespace inbreed::batch
