// The order of OrderByAncestry found on the threads of a pool, for a shuffled pedigree whose
// search for an order would otherwise run on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

// How finely the work is cut into the tasks that the threads take.
struct AncestryTasks {
  std::size_t animals = std::size_t{1} << 12;  // animals whose leaders are sought in one task
  std::size_t leaders = 256;                   // leaders whose searches make one task
};

// Exactly the order OrderByAncestry(sire, dam, ...) gives, found on `pool`'s threads. Nothing
// when the pedigree has a loop (whose animals OrderByAncestry names), when the pool has one
// thread, or when the pedigree fills no more than one task: the caller then takes
// OrderByAncestry.
std::optional<std::vector<std::uint32_t>> OrderByAncestryOnThreads(const std::vector<std::uint32_t>& sire,
                                                                   const std::vector<std::uint32_t>& dam,
                                                                   WorkerPool& pool, AncestryTasks tasks = {});

}  // namespace inbreed::batch
