// Where the genes of a reference population come from: the effective number of founders
// (1 / the sum of squared founder contributions) and the effective number of ancestors
// (1 / the sum of squared marginal contributions of the ancestors that explain the most,
// chosen one by one).
#pragma once

#include <cstddef>
#include <span>

#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

class WorkerPool;

struct GeneOriginLimits {
  // Ancestors are chosen until the effective number of ancestors is known within this share
  // of itself (0: until every gene is explained), or until this many are chosen.
  double tolerance = 1e-4;
  std::size_t maximumAncestors = 5000;
};

struct GeneOrigin {
  std::size_t referenceAnimals = 0;
  // Animals with no known parent, and one unknown parent of its own for each animal with one
  // known parent, among the ancestors of the reference population (and itself).
  std::size_t founders = 0;
  double effectiveFounders = 0;   // NaN for an empty reference population
  std::size_t ancestors = 0;      // ancestors chosen
  double effectiveAncestors = 0;  // from the chosen ones: never below the true value
  double explained = 0;           // share of the reference population's genes they explain
  bool ancestorsComplete = true;  // false when stopped by maximumAncestors before the tolerance
};

// `reference` lists distinct animals of `pedigree`. With a pool, the contributions of the
// candidates likeliest to be chosen next are computed side by side; the figures are the same
// on any number of threads.
GeneOrigin TraceGeneOrigin(const SortedPedigree& pedigree, std::span<const AnimalNumber> reference,
                           const GeneOriginLimits& limits = {}, WorkerPool* pool = nullptr);

}  // namespace inbreed::batch
