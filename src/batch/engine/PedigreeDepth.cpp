// One pass in ancestry order: every figure of an animal follows from those of its parents.
#include "batch/engine/PedigreeDepth.h"

#include <algorithm>
#include <cassert>

namespace inbreed::batch {

PedigreeDepth TracePedigreeDepth(const SortedPedigree& pedigree) {
  const AnimalNumber count = pedigree.Count();
  PedigreeDepth depth;
  depth.maximumGenerations.assign(count + 1, 0);
  depth.completeGenerations.assign(count + 1, 0);
  depth.equivalentGenerations.assign(count + 1, 0.0);
  depth.knownAncestors.assign(count + 1, {});
  for (AnimalNumber a = 1; a <= count; ++a) {
    const AnimalNumber sire = pedigree.sire[a], dam = pedigree.dam[a];
    assert(sire < a && dam < a);
    const bool sireKnown = sire != UnknownParent, damKnown = dam != UnknownParent;
    if (!sireKnown && !damKnown) continue;
    depth.maximumGenerations[a] = 1 + std::max(depth.maximumGenerations[sire], depth.maximumGenerations[dam]);
    if (sireKnown && damKnown)
      depth.completeGenerations[a] = 1 + std::min(depth.completeGenerations[sire], depth.completeGenerations[dam]);
    // A known parent adds itself (1/2) and half of its own equivalent generations.
    double equivalent = 0;
    if (sireKnown) equivalent += 0.5 * (1.0 + depth.equivalentGenerations[sire]);
    if (damKnown) equivalent += 0.5 * (1.0 + depth.equivalentGenerations[dam]);
    depth.equivalentGenerations[a] = equivalent;
    auto& known = depth.knownAncestors[a];
    known[0] = static_cast<std::uint8_t>(sireKnown + damKnown);
    for (int g = 1; g < CompletenessGenerations; ++g)
      known[g] = static_cast<std::uint8_t>(depth.knownAncestors[sire][g - 1] + depth.knownAncestors[dam][g - 1]);
  }
  return depth;
}

}  // namespace inbreed::batch
