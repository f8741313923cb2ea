// The additive relationships between every animal of one group and every animal of another
// (sires and dams, say), by relationship columns of the group given first, four a pass over
// the pedigree, so the cost grows with the smaller group and never with the whole matrix.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

// Calls `visit(i, values)` for each animal i of `columns`, in order, with values[j] the
// relationship of columns[i] with others[j]. `inbreeding` has n + 1 final entries.
// `progress`, when set, is told the share done.
void RelationshipsAcross(const SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                         std::span<const AnimalNumber> columns, std::span<const AnimalNumber> others,
                         const std::function<void(std::size_t, std::span<const double>)>& visit,
                         const std::function<void(double)>& progress = {});

}  // namespace inbreed::batch
