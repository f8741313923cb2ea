// Both sets are closed under parents by walking them youngest first (so the parents are read
// in order, not all over the pedigree), then read back in order from their bit sets; values
// live in arrays indexed by rank in the sets.
#include "batch/engine/SireColumns.h"

#include <algorithm>
#include <cassert>

namespace inbreed::batch {

namespace {
// Where the sires' ancestors are more than one in this many of the parents walked through,
// the mates' ancestors fill their range too, and passes over every parent in order cost less
// than finding and ranking them (deep pedigrees of small populations). Ranges of fewer
// parents than the smallest stay sparse.
constexpr std::size_t DenseAncestorShare = 3;
constexpr std::size_t SmallestDenseRange = 1 << 15;
}  // namespace

// The passes are built for any x86-64, for one with a popcount instruction (a rank in one
// instruction rather than a library call) and for one with AVX2 as well (four doubles in one
// register); the loader picks the one the processor runs. Products are never fused with sums
// in this file (-ffp-contract=off), so all give the same values bit for bit.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__AVX2__)
#define INBREED_PASSES_CLONED __attribute__((target_clones("avx2", "popcnt", "default")))
#else
#define INBREED_PASSES_CLONED
#endif

SireColumns::SireColumns(const ParentPedigree& parents, std::vector<double>& parentInbreeding)
    : parents_(parents),
      parentInbreeding_(parentInbreeding),
      ancestors_(parents.Count() + 1),
      needed_(parents.Count() + 1) {}

INBREED_PASSES_CLONED void SireColumns::Run(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding,
                      ColumnMode mode) {
  assert(first < end && end - first <= SiresPerBatch);
  const ParentPair* pairs = parents_.parents.data();

  if (mode == ColumnMode::Dense) return DenseRun(plan, first, end, inbreeding);

  // The sires and all their ancestors; when they turn out to fill much of the range walked,
  // the whole batch is left to a dense pass.
  ancestors_.Clear();
  AnimalNumber youngestSire = 0;
  for (std::size_t k = first; k < end; ++k) {
    ancestors_.Add(plan.sire[k]);
    youngestSire = std::max(youngestSire, plan.sire[k]);
  }
  std::size_t found = end - first;
  const bool sparse = ancestors_.VisitDescending([&](AnimalNumber animal) {
    const ParentPair pair = pairs[animal];
    if (pair.sire != UnknownParent) found += ancestors_.Add(pair.sire);
    if (pair.dam != UnknownParent) found += ancestors_.Add(pair.dam);
    return mode == ColumnMode::Sparse || found < SmallestDenseRange / DenseAncestorShare ||
           found < (youngestSire - animal) / DenseAncestorShare;
  });
  if (!sparse) return DenseRun(plan, first, end, inbreeding);
  ancestors_.ListInOrder(ancestorList_);
  const AnimalNumber oldest = ancestorList_.front();
  ancestorValues_.assign(ancestorList_.size(), LaneBlock{ZeroLanes});
  for (std::size_t k = first; k < end; ++k) ancestorValues_[ancestors_.Rank(plan.sire[k])].values[k - first] = 1.0;

  // T' e: youngest first, every animal passes half of what it carries to each parent, so that
  // an animal holds all it carries before its turn; then D scales it.
  for (std::size_t r = ancestorList_.size(); r-- > 0;) {
    const AnimalNumber animal = ancestorList_[r];
    const LaneValues carried = ancestorValues_[r].values;
    const LaneValues passed = carried * HalfLanes;
    const ParentPair pair = pairs[animal];
    if (pair.sire != UnknownParent) ancestorValues_[ancestors_.Rank(pair.sire)].values += passed;
    if (pair.dam != UnknownParent) ancestorValues_[ancestors_.Rank(pair.dam)].values += passed;
    ancestorValues_[r].values = carried * MendelianVariance(parents_, parentInbreeding_, animal);
  }

  SparseForward(plan, first, end, oldest, inbreeding);
}

INBREED_PASSES_CLONED void SireColumns::SparseForward(const SirePlan& plan, std::size_t first, std::size_t end, AnimalNumber oldest,
                                std::vector<double>& inbreeding) {
  const ParentPair* pairs = parents_.parents.data();
  // The mates no older than the oldest ancestor, with their ancestors down to it.
  needed_.Clear();
  auto need = [&](AnimalNumber animal) {
    if (animal >= oldest) needed_.Add(animal);  // the unknown parent, 0, is older than every animal
  };
  for (std::size_t k = first; k < end; ++k)
    for (const Offspring& child : plan.OffspringOf(k)) need(child.dam);
  needed_.VisitDescending([&](AnimalNumber animal) {
    const ParentPair pair = pairs[animal];
    need(pair.sire);
    need(pair.dam);
    return true;
  });
  needed_.ListInOrder(neededList_);
  neededValues_.resize(neededList_.size());

  // T w: oldest first, every animal gets its own share plus half of each parent's; every
  // parent no older than `oldest` is needed too and so comes earlier.
  for (std::size_t r = 0; r < neededList_.size(); ++r) {
    const AnimalNumber animal = neededList_[r];
    const ParentPair pair = pairs[animal];
    const LaneValues own = ancestors_.Contains(animal) ? ancestorValues_[ancestors_.Rank(animal)].values : ZeroLanes;
    const LaneValues fromSire = pair.sire >= oldest ? neededValues_[needed_.Rank(pair.sire)].values : ZeroLanes;
    const LaneValues fromDam = pair.dam >= oldest ? neededValues_[needed_.Rank(pair.dam)].values : ZeroLanes;
    neededValues_[r].values = own + (fromSire + fromDam) * HalfLanes;
  }
  for (std::size_t k = first; k < end; ++k) {
    for (const Offspring& child : plan.OffspringOf(k)) {
      const double f = child.dam >= oldest ? 0.5 * neededValues_[needed_.Rank(child.dam)].values[k - first] : 0.0;
      Settle(child, f, inbreeding);
    }
  }
}

INBREED_PASSES_CLONED void SireColumns::DenseRun(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding) {
  // As the sparse steps, over every parent from the youngest sire back to the oldest ancestor
  // and then on to the youngest mate: the same sums in the same order, so the same values.
  // Rather than clearing the values for each batch, `pass_` numbers the batches and
  // `touched_` tells which parents the current backward step has reached.
  const ParentPair* pairs = parents_.parents.data();
  if (denseValues_.empty()) {
    denseValues_.resize(static_cast<std::size_t>(parents_.Count()) + 1);
    touched_.assign(denseValues_.size(), 0);
  }
  if (++pass_ == 0) {
    std::fill(touched_.begin(), touched_.end(), 0);
    pass_ = 1;
  }
  LaneBlock* values = denseValues_.data();
  std::uint8_t* touched = touched_.data();
  const std::uint8_t pass = pass_;
  auto add = [&](AnimalNumber animal, const LaneValues& value) {
    if (touched[animal] == pass) {
      values[animal].values += value;
    } else {
      values[animal].values = value;
      touched[animal] = pass;
    }
  };
  AnimalNumber youngest = 0, youngestMate = 0;
  for (std::size_t k = first; k < end; ++k) {
    LaneValues unit = ZeroLanes;
    unit[k - first] = 1.0;
    add(plan.sire[k], unit);
    youngest = std::max(youngest, plan.sire[k]);
    for (const Offspring& child : plan.OffspringOf(k)) youngestMate = std::max(youngestMate, child.dam);
  }
  AnimalNumber oldest = youngest;
  for (AnimalNumber animal = youngest; animal >= 1; --animal) {
    if (touched[animal] != pass) continue;
    const LaneValues carried = values[animal].values;
    const LaneValues passed = carried * HalfLanes;
    const ParentPair pair = pairs[animal];
    if (pair.sire != UnknownParent) add(pair.sire, passed);
    if (pair.dam != UnknownParent) add(pair.dam, passed);
    values[animal].values = carried * MendelianVariance(parents_, parentInbreeding_, animal);
    oldest = animal;
  }
  for (AnimalNumber animal = oldest; animal <= youngestMate; ++animal) {
    const ParentPair pair = pairs[animal];
    const LaneValues own = animal <= youngest && touched[animal] == pass ? values[animal].values : ZeroLanes;
    const LaneValues fromSire = pair.sire >= oldest ? values[pair.sire].values : ZeroLanes;
    const LaneValues fromDam = pair.dam >= oldest ? values[pair.dam].values : ZeroLanes;
    values[animal].values = own + (fromSire + fromDam) * HalfLanes;
  }
  for (std::size_t k = first; k < end; ++k)
    for (const Offspring& child : plan.OffspringOf(k))
      Settle(child, child.dam >= oldest ? 0.5 * values[child.dam].values[k - first] : 0.0, inbreeding);
}

void SireColumns::Settle(const Offspring& child, double f, std::vector<double>& inbreeding) {
  inbreeding[child.animal] = f;
  if (child.asParent != 0) parentInbreeding_[child.asParent] = f;
}

}  // namespace inbreed::batch
