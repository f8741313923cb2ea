// Mean kinship and coancestry of groups of animals without forming the relationship matrix A:
// the sums of A over a group are A times the group's indicator vector, which one pass back
// and one pass forward over the pedigree give (Colleau 2002). Coancestry (kinship) is a / 2.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

class WorkerPool;

// Coancestry between cohorts is computed for up to this many cohorts (a pass over the
// pedigree each); beyond it only the reference population's figures are.
constexpr std::size_t MaxCoancestryCohorts = 100;

// Replaces `values` (n + 1 entries, entry 0 ignored) by A times them. `variances` has each
// animal's Mendelian sampling variance (n + 1 entries, from its final inbreeding and its
// parents').
void MultiplyByRelationship(const SortedPedigree& pedigree, const std::vector<double>& variances,
                            std::vector<double>& values);

struct Coancestry {
  // n + 1 entries: each animal's mean coancestry with the reference animals, itself included
  // when it is one; all NaN for an empty reference population.
  std::vector<double> meanKinship;
  // The mean coancestry over all pairs of reference animals, each with itself included, and
  // the founder genome equivalents 1 / (2 that) (Lacy 1989; Caballero and Toro 2000).
  double referenceCoancestry = 0;
  double founderGenomeEquivalents = 0;
  // Between cohorts x and y, the mean coancestry of an animal of x with one of y, at
  // [x * cohorts + y]; empty when there are more than MaxCoancestryCohorts cohorts. NaN for
  // an empty cohort.
  std::size_t cohorts = 0;
  std::vector<double> betweenCohorts;
};

// `cohorts` lists the animals of each cohort, `reference` the reference animals (each list
// without repeats). The passes run on the pool's threads (none: on the calling thread alone);
// the result is the same on any number.
Coancestry ComputeCoancestry(const SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                             std::span<const std::span<const AnimalNumber>> cohorts,
                             std::span<const AnimalNumber> reference, WorkerPool* pool = nullptr);

}  // namespace inbreed::batch
