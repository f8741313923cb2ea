// The ancestors are found in one pass from the youngest animal back, then numbered in one
// pass forward.
#include "batch/engine/AncestorPedigree.h"

#include <cassert>

namespace inbreed::batch {

AncestorPedigree Ancestors(const SortedPedigree& whole, const std::vector<double>& value,
                           std::span<const AnimalNumber> listed) {
  const AnimalNumber count = whole.Count();
  assert(value.size() == static_cast<std::size_t>(count) + 1);
  std::vector<AnimalNumber> number(static_cast<std::size_t>(count) + 1, 0);  // 1: kept, then the new number
  for (AnimalNumber animal : listed) number[animal] = 1;
  for (AnimalNumber animal = count; animal >= 1; --animal)
    if (number[animal] != 0) number[whole.sire[animal]] = number[whole.dam[animal]] = 1;
  number[UnknownParent] = 0;
  AncestorPedigree ancestors;
  AnimalNumber next = 0;
  for (AnimalNumber animal = 1; animal <= count; ++animal) {
    if (number[animal] == 0) continue;
    number[animal] = ++next;
    ancestors.pedigree.sire.push_back(number[whole.sire[animal]]);
    ancestors.pedigree.dam.push_back(number[whole.dam[animal]]);
    ancestors.value.push_back(value[animal]);
    ancestors.animalOf.push_back(animal);
  }
  ancestors.listed.reserve(listed.size());
  for (AnimalNumber animal : listed) ancestors.listed.push_back(number[animal]);
  return ancestors;
}

}  // namespace inbreed::batch
