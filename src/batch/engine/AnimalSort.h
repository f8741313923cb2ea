// Sorting lists of animal numbers: by radix, in two or three passes, for the long lists that
// tracing ancestors makes, where a comparison sort would cost more than the tracing itself.
#pragma once

#include <vector>

#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

// Sorts `animals` (all <= `largest`) in increasing order; `scratch` is room it may reuse.
void SortAnimals(std::vector<AnimalNumber>& animals, std::vector<AnimalNumber>& scratch, AnimalNumber largest);

}  // namespace inbreed::batch
