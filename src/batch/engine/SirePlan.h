// The work of an inbreeding calculation, planned before any of it is done. The inbreeding of
// an offspring is half the relationship of its parents, so one relationship column of a sire
// gives the inbreeding of all his offspring at once. A column needs the inbreeding of the
// sire's ancestors, so sires are taken in rounds: a sire's round follows the rounds that settle
// every ancestor of his. Within a round sires are ordered by youngest mate and taken four at
// a time (a batch), so that the sires of a batch need about the same rows.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "batch/engine/ParentPedigree.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

struct Offspring {
  AnimalNumber animal;    // in the pedigree's numbering
  AnimalNumber dam;       // parent number
  AnimalNumber asParent;  // the offspring's own parent number, 0 when it is nobody's parent
};

struct SirePlan {
  std::vector<AnimalNumber> sire;            // parent numbers, round by round
  std::vector<std::size_t> offspringStart;   // sire.size() + 1 entries, into `offspring`
  FillLaterVector<Offspring> offspring;      // those with both parents known, grouped by sire
  std::vector<std::size_t> batchStart;       // into `sire`: each batch's first, then the end
  std::vector<std::size_t> roundStart;       // into `batchStart`: each round's first batch, then the end

  std::size_t Rounds() const { return roundStart.size() - 1; }
  std::span<const Offspring> OffspringOf(std::size_t sireIndex) const {
    return {offspring.data() + offspringStart[sireIndex], offspring.data() + offspringStart[sireIndex + 1]};
  }
};

// Sires per batch: one lane of the four-double vectors each.
constexpr std::size_t SiresPerBatch = 4;

// On the pool's threads; the same plan on any number of them.
SirePlan PlanSires(const SortedPedigree& pedigree, const ParentPedigree& parents, WorkerPool& pool);

// The Mendelian sampling variance of a parent, in the parents' own numbering.
inline double MendelianVariance(const ParentPedigree& parents, const std::vector<double>& parentInbreeding,
                                AnimalNumber parent) {
  const ParentPair pair = parents.parents[parent];
  return MendelianVariance(parent, pair.sire, pair.dam, parentInbreeding);
}

}  // namespace inbreed::batch
