// Marks every animal named as a parent, then numbers the marked ones in order.
#include "batch/engine/ParentPedigree.h"

#include <cassert>

namespace inbreed::batch {

ParentPedigree NumberParents(const SortedPedigree& pedigree) {
  const AnimalNumber count = pedigree.Count();
  ParentPedigree result;
  result.numberOf.assign(static_cast<std::size_t>(count) + 1, 0);
  for (AnimalNumber a = 1; a <= count; ++a) {
    assert(pedigree.sire[a] < a && pedigree.dam[a] < a);
    result.numberOf[pedigree.sire[a]] = 1;
    result.numberOf[pedigree.dam[a]] = 1;
  }
  result.numberOf[UnknownParent] = 0;
  AnimalNumber parents = 0;
  for (AnimalNumber a = 1; a <= count; ++a)
    if (result.numberOf[a] != 0) result.numberOf[a] = ++parents;
  result.animalOf.resize(static_cast<std::size_t>(parents) + 1);
  result.parents.resize(static_cast<std::size_t>(parents) + 1);
  for (AnimalNumber a = 1; a <= count; ++a) {
    const AnimalNumber p = result.numberOf[a];
    if (p == 0) continue;
    result.animalOf[p] = a;
    result.parents[p] = {result.numberOf[pedigree.sire[a]], result.numberOf[pedigree.dam[a]]};
  }
  return result;
}

}  // namespace inbreed::batch
