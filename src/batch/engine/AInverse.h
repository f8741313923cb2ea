// The inverse of the additive relationship matrix A of a sorted pedigree, row by row, without
// ever forming A. With T the matrix of gene flow from parents to offspring and D the diagonal
// of Mendelian sampling variances, A = T D T', so A^-1 = T'^-1 D^-1 T^-1: every animal i adds
// (1 / D_i) v v' with v = e_i - e_sire / 2 - e_dam / 2 (known parents only). Its entries are
// those of i, its parents and the pair of its parents; D comes from the parents' inbreeding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

class WorkerPool;

struct MatrixEntry {
  AnimalNumber column;
  double value;
};

class AInverse {
 public:
  // `inbreeding` has n + 1 entries: every animal's F (given ones for animals with an unknown
  // parent); it is read here only. `pedigree` must outlive this object. Built on the threads of
  // `pool` when one is given; the result is the same on any number of threads.
  AInverse(const SortedPedigree& pedigree, const std::vector<double>& inbreeding, WorkerPool* pool = nullptr);

  // D_i: 1 + F_i less what the known parents explain of it, 1/4 (1 + F_p) for each; for an
  // animal with both parents known 1/2 - (F_sire + F_dam) / 4.
  double MendelianVariance(AnimalNumber animal) const { return variance_[animal]; }

  // The first animal whose Mendelian variance is 0 (both parents fully inbred), which makes A
  // singular; UnknownParent when there is none.
  AnimalNumber FirstWithoutVariance() const;

  // The log of the determinant of A, the sum of the logs of the Mendelian variances.
  double LogDeterminant() const;

  // Row `animal` of the lower triangle (columns 1..animal) in increasing column order, the
  // diagonal last: the animal's parents, the mates older than it with which it has offspring,
  // and itself. Entries that Henderson's rules make are kept even where they sum to zero.
  void Row(AnimalNumber animal, std::vector<MatrixEntry>& entries) const;

  // The number of entries of the lower triangle, the diagonal included, counted on the threads
  // of `pool` when one is given.
  std::uint64_t LowerTriangleEntries(WorkerPool* pool = nullptr) const;

 private:
  const SortedPedigree& pedigree_;
  std::vector<double> variance_;
  std::vector<double> diagonal_;
  // For each offspring with two different known parents, an entry in the row of the younger
  // parent: the older one and 1 / (4 D) of the offspring. The entries of row a are those
  // from firstMate_[a] to firstMate_[a + 1], kept apart from the rest of the row so that
  // writing the rows reads them in order instead of looking up each offspring.
  std::vector<AnimalNumber> firstMate_;  // at most one entry per animal
  std::vector<AnimalNumber> mate_;
  std::vector<double> mateValue_;
};

// The animals whose inbreeding A-inverse reads, in order: every parent, and every animal with
// an unknown parent (whose given inbreeding is part of its own variance). No other animal's
// inbreeding bears on it.
std::vector<AnimalNumber> InbreedingReadByAInverse(const SortedPedigree& pedigree);

// Why A of a pedigree whose `animal` has no Mendelian variance has no inverse.
std::string SingularMessage(std::string_view animal);

}  // namespace inbreed::batch
