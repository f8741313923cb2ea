// The additive relationships of candidate sires with candidate dams, every pair or for each
// dam the sires of lowest relationship, by relationship columns of the smaller group, so the
// cost grows with the smaller group and never with the whole matrix.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

class WorkerPool;

// Calls `visit(s, d, a)` from the calling thread for every pair of sires[s] and dams[d], group
// by group of the smaller side, the columns computed on the threads of `pool`. `inbreeding` has
// n + 1 final entries; `progress`, when set, is told the share done.
void ForEachMating(const SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                   std::span<const AnimalNumber> sires, std::span<const AnimalNumber> dams, WorkerPool& pool,
                   const std::function<void(std::size_t, std::size_t, double)>& visit,
                   const std::function<void(double)>& progress = {});

// Whether the sires (not the dams) give the relationship columns: the fewer do.
bool SiresGiveColumns(std::span<const AnimalNumber> sires, std::span<const AnimalNumber> dams);

// The candidates whose relationship columns the matings are computed by (the fewer): only
// their and their ancestors' inbreeding is read.
std::span<const AnimalNumber> MatingColumns(std::span<const AnimalNumber> sires, std::span<const AnimalNumber> dams);

// For each dam the `best` sires of lowest relationship, as (relationship, sire index) lowest
// first, earlier sires first among equals. `relationshipSum[s]` (sires.size() entries) gets
// the sum of sire s's relationships with every dam. The choice is made on the threads of `pool`
// too; the lists and sums are the same, bit for bit, on any number of threads.
std::vector<std::vector<std::pair<double, std::size_t>>> BestSires(
    const SortedPedigree& pedigree, const std::vector<double>& inbreeding, std::span<const AnimalNumber> sires,
    std::span<const AnimalNumber> dams, WorkerPool& pool, std::size_t best, std::vector<double>& relationshipSum,
    const std::function<void(double)>& progress = {});

}  // namespace inbreed::batch
