// The animals that are someone's parent, numbered 1..P in the pedigree's order (so parents
// still come before their offspring), with their own parents in the same numbering side by
// side. Animals that are nobody's parent (often more than half) never take part in the
// relationship passes: only their inbreeding is read off a parent's column.
#pragma once

#include <cstdint>
#include <vector>

#include "batch/engine/FillLaterAllocator.h"
#include "batch/engine/SortedPedigree.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

struct ParentPair {
  AnimalNumber sire, dam;  // parent numbers, 0 unknown
};

struct ParentPedigree {
  // n + 1 entries: each animal's parent number, 0 for none (emptied by a calculation once planned)
  std::vector<AnimalNumber> numberOf{0};
  FillLaterVector<AnimalNumber> animalOf{0};  // P + 1 entries
  FillLaterVector<ParentPair> parents{{0, 0}};  // P + 1 entries

  AnimalNumber Count() const { return static_cast<AnimalNumber>(animalOf.size() - 1); }
  bool BothParentsKnown(AnimalNumber parent) const {
    return parents[parent].sire != UnknownParent && parents[parent].dam != UnknownParent;
  }
};

// On the pool's threads; the same numbers on any number of them.
ParentPedigree NumberParents(const SortedPedigree& pedigree, WorkerPool& pool);

}  // namespace inbreed::batch
