// Inbreeding by the relationships among the live parents only: a parent is live from its birth
// (its place in the pedigree's order) to the last block that reads its row: that of its last
// offspring that is itself a parent, or that of the younger parent of an offspring that is
// nobody's parent, whose inbreeding (half its parents' relationship) is read off as soon as
// both its parents have rows. The full matrix of relationships among the live parents is kept
// in slots that the dead give back; each new parent's row is the mean of its parents' rows.
// The cost is the number of parents times the number of slots, and the memory the slots
// squared: the method for small populations mating over many generations, where few parents
// live at once however deep the pedigree is. The recursion on the younger animal is the one
// of the pair recursion, so both give the same values bit for bit.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "batch/engine/Inbreeding.h"
#include "batch/engine/SortedPedigree.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

// What the method needs to know of a pedigree before it starts, measured in one pass.
struct LiveParentPlan {
  // An animal is read (its row made, or its inbreeding read off) at its own place if it is a
  // parent or kept, else at its younger parent's. n + 1 entries: the last place at which an
  // offspring of each animal is read, 0 for an animal with no offspring.
  std::vector<AnimalNumber> lastUse;
  // The animals with a known parent by the place they are read at: a block's lie together.
  std::vector<AnimalNumber> readOrder;
  std::vector<AnimalNumber> kept;  // the kept animals, increasing
  std::size_t slots = 0;  // the slots of live parents, the largest live count and some spare
  double cost = 0;        // element updates of the rows, in all
};

// The plan when `method` asks for the window, or when it is Chosen and the window is clearly
// cheaper than the columns and its matrix fits the memory budget; none otherwise. Depends on
// the pedigree alone, never on the threads (its first passes run on the pool's). The `kept`
// animals keep their parents live up to their own block, for a watcher that reads them there.
std::optional<LiveParentPlan> ChooseLiveParents(const SortedPedigree& pedigree, InbreedingMethod method,
                                                WorkerPool& pool, std::span<const AnimalNumber> kept = {});

// What a watcher of the method sees after each block, on the calling thread: the block's
// animals [first, end), whose inbreeding is final; the slot of each parent born so far; and the
// rows of the live parents, by slot (slot 0, the unknown parent's, all zeros; a free slot's
// entries are stale). The block's parents are live, and so are the parents of its animals
// that are parents or kept.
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
