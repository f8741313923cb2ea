// Inbreeding by the relationships among the live parents only: a parent is live from its birth
// (its place in the pedigree's order) to the birth of its last offspring, and the full matrix
// of relationships among the live parents is kept in slots that the dead give back. Each new
// parent's row is the mean of its parents' rows; an animal that is nobody's parent takes no
// row, only its inbreeding, half its parents' relationship. The cost is the number of parents
// times the number of slots, and the memory the slots squared: the method for small
// populations mating over many generations, where few parents live at once however deep the
// pedigree is. The recursion on the younger animal is the one of the pair recursion, so both
// give the same values bit for bit.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "batch/engine/Inbreeding.h"
#include "batch/engine/SortedPedigree.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

// What the method needs to know of a pedigree before it starts, measured in one pass.
struct LiveParentPlan {
  std::vector<AnimalNumber> lastOffspring;  // n + 1 entries: each animal's youngest offspring, 0 for none
  std::size_t slots = 0;                    // the slots of live parents, the largest live count and some spare
  double cost = 0;                          // element updates of the rows, in all
};

// The plan when `method` asks for the window, or when it is Chosen and the window is clearly
// cheaper than the columns and its matrix fits the memory budget; none otherwise. Depends on
// the pedigree alone, never on the threads (its first pass runs on the pool's).
std::optional<LiveParentPlan> ChooseLiveParents(const SortedPedigree& pedigree, InbreedingMethod method,
                                                WorkerPool& pool);

// What a watcher of the method sees after each block, on the calling thread: the block's
// animals [first, end), whose inbreeding is final; the slot of each parent born so far; and the
// rows of the live parents, by slot (slot 0, the unknown parent's, all zeros; a free slot's
// entries are stale). The block's parents and those of its animals are all live.
struct LiveBlock {
  AnimalNumber first, end;
  const std::vector<AnimalNumber>& slotOf;  // n + 1 entries, 0 for those not yet born or no parent
  const double* rows;
  std::size_t stride;
  const double* Row(std::size_t slot) const { return rows + slot * stride; }
};

// Completes `inbreeding` (given values of animals with an unknown parent; zero for the others)
// on the pool's threads, calling `watch` after each block when set; when settings.stop ends it
// early, the values are of no use.
void ComputeByLiveParents(const SortedPedigree& pedigree, const LiveParentPlan& plan, std::vector<double>& inbreeding,
                          const InbreedingSettings& settings,
                          const std::function<void(const LiveBlock&)>& watch = {});

}  // namespace inbreed::batch
