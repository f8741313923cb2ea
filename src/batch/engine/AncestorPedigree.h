// The part of a pedigree that bears on the relationships among some animals: they and their
// ancestors, renumbered in their order (parents still first), each with a value of the whole
// pedigree carried over (the known or the final inbreeding).
#pragma once

#include <span>
#include <vector>

#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

struct AncestorPedigree {
  SortedPedigree pedigree;
  std::vector<double> value{0.0};  // n + 1 entries of the part, entry 0 unused
  // The animals asked for, in the order given, by their numbers in the part.
  std::vector<AnimalNumber> listed;
  std::vector<AnimalNumber> animalOf{UnknownParent};  // each animal of the part by its number in the whole
};

// `value` has an entry for every animal of `whole` and 0. The animals of `listed` may repeat.
AncestorPedigree Ancestors(const SortedPedigree& whole, const std::vector<double>& value,
                           std::span<const AnimalNumber> listed);

}  // namespace inbreed::batch
