// Both sets are closed under parents by walking them youngest first (so the parents are read
// in order, not all over the pedigree), then read back in order from their bit sets; values
// live in arrays indexed by rank in the sets.
#include "batch/engine/SireColumns.h"

#include <cassert>

namespace inbreed::batch {

SireColumns::SireColumns(const ParentPedigree& parents, std::vector<double>& parentInbreeding)
    : parents_(parents),
      parentInbreeding_(parentInbreeding),
      ancestors_(parents.Count() + 1),
      needed_(parents.Count() + 1) {}

void SireColumns::Run(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding) {
  assert(first < end && end - first <= SiresPerBatch);
  const ParentPair* pairs = parents_.parents.data();

  // The sires and all their ancestors.
  ancestors_.Clear();
  for (std::size_t k = first; k < end; ++k) ancestors_.Add(plan.sire[k]);
  ancestors_.VisitDescending([&](AnimalNumber animal) {
    const ParentPair pair = pairs[animal];
    if (pair.sire != UnknownParent) ancestors_.Add(pair.sire);
    if (pair.dam != UnknownParent) ancestors_.Add(pair.dam);
  });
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
      inbreeding[child.animal] = f;
      if (child.asParent != 0) parentInbreeding_[child.asParent] = f;
    }
  }
}

}  // namespace inbreed::batch
