// Inbreeding coefficients of every animal of a sorted pedigree, in double precision.
#pragma once

#include <functional>
#include <vector>

#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

// `known` has n + 1 entries: the inbreeding given to each animal with an unknown parent
// (0 when nothing is known); entries of animals with both parents known are not read.
// The result has n + 1 entries, entry 0 being 0. `progress`, when set, is told the share done.
std::vector<double> ComputeInbreeding(const SortedPedigree& pedigree, std::vector<double> known,
                                      const std::function<void(double)>& progress = {});

}  // namespace inbreed::batch
