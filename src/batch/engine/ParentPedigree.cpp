// Marks every animal named as a parent, then numbers the marked ones in order; each pass is
// cut into ranges of animals shared among the pool's threads, and the numbers are those one
// thread would give.
#include "batch/engine/ParentPedigree.h"

#include <cassert>

#include "batch/engine/AnimalRanges.h"

namespace inbreed::batch {

ParentPedigree NumberParents(const SortedPedigree& pedigree, WorkerPool& pool) {
  const AnimalNumber count = pedigree.Count();
  ParentPedigree result;
  result.numberOf.assign(static_cast<std::size_t>(count) + 1, 0);
  const AnimalRanges ranges = AnimalRanges::For(count, pool);
  ranges.Run(pool, [&](std::size_t, AnimalNumber first, AnimalNumber end) {
    for (AnimalNumber a = first; a < end; ++a) {
      assert(pedigree.sire[a] < a && pedigree.dam[a] < a);
      Mark(result.numberOf[pedigree.sire[a]]);
      Mark(result.numberOf[pedigree.dam[a]]);
    }
  });
  result.numberOf[UnknownParent] = 0;
  // Each range's parents, then each range's first number.
  std::vector<AnimalNumber> numberBefore(ranges.Count() + 1, 0);
  ranges.Run(pool, [&](std::size_t range, AnimalNumber first, AnimalNumber end) {
    AnimalNumber marked = 0;
    for (AnimalNumber a = first; a < end; ++a) marked += result.numberOf[a];
    numberBefore[range + 1] = marked;
  });
  for (std::size_t range = 0; range < ranges.Count(); ++range) numberBefore[range + 1] += numberBefore[range];
  const AnimalNumber parents = numberBefore.back();
  result.animalOf.resize(static_cast<std::size_t>(parents) + 1);
  result.parents.resize(static_cast<std::size_t>(parents) + 1);
  ranges.Run(pool, [&](std::size_t range, AnimalNumber first, AnimalNumber end) {
    AnimalNumber number = numberBefore[range];
    for (AnimalNumber a = first; a < end; ++a)
      if (result.numberOf[a] != 0) {
        result.numberOf[a] = ++number;
        result.animalOf[number] = a;
      }
  });
  // The parents' own parents, once every number is known.
  ranges.Run(pool, [&](std::size_t range, AnimalNumber, AnimalNumber) {
    for (AnimalNumber p = numberBefore[range] + 1; p <= numberBefore[range + 1]; ++p) {
      const AnimalNumber a = result.animalOf[p];
      result.parents[p] = {result.numberOf[pedigree.sire[a]], result.numberOf[pedigree.dam[a]]};
    }
  });
  return result;
}

}  // namespace inbreed::batch
