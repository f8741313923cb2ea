// The relationships of listed pairs of animals where the window of live parents is the
// method: one pass of the window gives both the inbreeding and, for each pair's older animal,
// its relationships with the parents live at its birth, which are then carried forward over
// the younger parents and read off at the pair's younger animal.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "batch/engine/Inbreeding.h"
#include "batch/engine/PairRelationships.h"
#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

struct InbreedingAndPairs {
  std::vector<double> inbreeding;  // as ComputeInbreedingOfAncestors gives it for the pairs' animals
  std::vector<double> additive;    // each pair's relationship, in the order of the pairs
};

// Both, when the window is the method (chosen by settings.method) for the pairs' animals and
// their ancestors; none otherwise, or for no pairs, having computed nothing. The values agree
// with those of PairRelationships to rounding and are the same, bit for bit, for every number
// of threads. When settings.stop ends the pass early, the values are of no use.
std::optional<InbreedingAndPairs> PairsByLiveParents(const SortedPedigree& pedigree, const std::vector<double>& known,
                                                     std::span<const AnimalPair> pairs,
                                                     const InbreedingSettings& settings = {});

}  // namespace inbreed::batch
