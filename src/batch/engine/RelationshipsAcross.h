// The additive relationships between every animal of one group and every animal of another
// (sires and dams, say), by relationship columns of the group given first, four a pass over
// the pedigree, so the cost grows with the smaller group and never with the whole matrix.
// Blocks of four columns are shared a window at a time among as many column sets as the room
// holds, each on a thread of its own, and the window's columns are handed on in order.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

class WorkerPool;

// The room of the threads' columns when they run over the part of a pedigree some candidates
// span, in bytes per animal of the whole pedigree: about what its inbreeding takes.
constexpr std::size_t PartRoomPerAnimal = 64;

struct AcrossSettings {
  // The room the threads' columns may take together, in bytes (see ColumnSets); 0:
  // ThreadRoomBytes.
  std::size_t roomBytes = 0;
  std::function<void(double)> progress{};  // told the share done, from the calling thread
};

// Calls `visit(first, count, values)` from the calling thread for each window of columns in
// order, values[(i - first) * others.size() + j] (i in [first, first + count)) being the
// relationship of columns[i] with others[j]; the visit may hand the window to `pool` itself.
// The work goes to the threads of `pool`, and the values are the same, bit for bit, for every
// number of threads. `inbreeding` has n + 1 final entries.
void RelationshipWindows(const SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                         std::span<const AnimalNumber> columns, std::span<const AnimalNumber> others,
                         WorkerPool& pool,
                         const std::function<void(std::size_t, std::size_t, std::span<const double>)>& visit,
                         const AcrossSettings& settings = {});

// Calls `visit(i, values)` from the calling thread for each animal i of `columns`, in order,
// with values[j] the relationship of columns[i] with others[j]; the work goes to the threads of
// `pool`, and the values are the same, bit for bit, for every number of threads. `inbreeding`
// has n + 1 final entries.
void RelationshipsAcross(const SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                         std::span<const AnimalNumber> columns, std::span<const AnimalNumber> others,
                         WorkerPool& pool, const std::function<void(std::size_t, std::span<const double>)>& visit,
                         const AcrossSettings& settings = {});

}  // namespace inbreed::batch
