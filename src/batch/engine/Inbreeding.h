// Inbreeding coefficients of the animals of a sorted pedigree, in double precision, on the
// threads of a worker pool; the result is the same, bit for bit, for every number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

// How the relationships behind the inbreeding are computed: by columns of four sires over
// the sets of animals they need (sparse) or over every parent of their range (dense), or by
// the recursion over pairs, or by the relationships among the parents alive at once (the
// window, for small populations over many generations). Chosen takes the window where the
// pedigree's shape makes it clearly cheaper and otherwise picks, for each sire, what costs
// least; tests force each in turn to compare it with an independent method.
enum class InbreedingMethod { Chosen, SparseColumns, DenseColumns, Pairs, Window };

class WorkerPool;

struct InbreedingSettings {
  WorkerPool* pool = nullptr;              // the job's threads; none: the calling thread alone
  std::function<void(double)> progress{};  // when set, told the share done, from the calling thread
  // When set, asked on the calling thread between batches of sires: true ends the calculation
  // as soon as the batches under way are done, and its result is then of no use.
  std::function<bool()> stop{};
  InbreedingMethod method = InbreedingMethod::Chosen;
  // The working room the threads' batches share, in bytes; 0 gives the usual budget, which
  // grows with the number of parents. Tests make it small to have batches wait for room.
  std::size_t roomBytes = 0;
  // The most sires the column method takes in one batch, a multiple of 4 up to 16; 0 lets it
  // choose by the number of batches a round holds. The values are the same for every choice;
  // tests force each.
  std::size_t siresPerBatch = 0;
  // The most bytes the large room of the dense passes may take; a larger one counts as memory
  // that cannot be had (as under `ulimit -v`), and the threads go on in the ordinary room with
  // the same values. Tests set it to force that.
  std::size_t largeRoomLimit = SIZE_MAX;
  // Whether the column batches keep their walks' steps rather than read the parents' tables
  // again; unset: where those tables are larger than a share of the caches (from about
  // 750,000 parents). The values are the same either way; tests force each.
  std::optional<bool> keepWalkSteps{};
};

// `known` has n + 1 entries: the inbreeding given to each animal with an unknown parent
// (0 when nothing is known); entries of animals with both parents known are not read.
// The result has n + 1 entries, entry 0 being 0.
std::vector<double> ComputeInbreeding(const SortedPedigree& pedigree, std::vector<double> known,
                                      const InbreedingSettings& settings = {});

// Makes known inbreeding ready to be completed: entry 0 and the entries of animals with both
// parents known, which the methods compute, set to 0.
void ClearComputedEntries(const SortedPedigree& pedigree, std::vector<double>& inbreeding);

// As ComputeInbreeding, but only for `animals` and their ancestors; every other entry of the
// result is 0. Costs what the ancestors need, not what the whole pedigree does.
std::vector<double> ComputeInbreedingOfAncestors(const SortedPedigree& pedigree, const std::vector<double>& known,
                                                 std::span<const AnimalNumber> animals,
                                                 const InbreedingSettings& settings = {});

}  // namespace inbreed::batch
