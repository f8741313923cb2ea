// What of a pedigree with errors can still be computed: every animal but those whose own line
// has an error that the reading could not set right (an animal that is its own parent, one
// whose sire is its dam), those in a loop, and every descendant of these, whose inbreeding
// would rest on them. Lines refused on reading are not in the table at all.
#pragma once

#include <cstdint>
#include <vector>

#include "batch/Findings.h"
#include "batch/PedigreeTable.h"

namespace inbreed::batch {

enum class LeftOutBecause : std::uint8_t { Kept, OwnParent, SireIsDam, Loop, Descendant };

// For each animal of the table as read (n + 1 entries, entry 0 Kept), why it is left out.
// Animals in a loop and those descended from one are both `Loop`: neither has an order
// among its ancestors.
std::vector<LeftOutBecause> FaultyAnimals(const PedigreeTable& table, const Findings& findings);

// Removes the animals whose entry is not Kept from `table` (renumbering the rest in their
// order and dropping their lines from the input order), then sorts it parents first, on the
// threads of `pool` when one is given. Every parent of a kept animal must be kept.
void LeaveOut(PedigreeTable& table, const std::vector<LeftOutBecause>& because, WorkerPool* pool = nullptr);

}  // namespace inbreed::batch
