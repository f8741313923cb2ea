// Columns of the additive relationship matrix A for a few animals at once, each in time
// linear in the pedigree, from the factorisation A = T D T' (T the lower-triangular matrix of
// gene flow from parents to offspring, D the diagonal of Mendelian sampling variances);
// or, for one animal and a few others, only the entries that tracing their ancestors reaches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

class RelationshipColumns {
 public:
  static constexpr int Lanes = 4;  // columns computed together in one pass over the pedigree

  // `inbreeding` has n + 1 entries. Both references must outlive this object; the entries
  // read are those of the ancestors of the animals whose columns are asked for.
  RelationshipColumns(const SortedPedigree& pedigree, const std::vector<double>& inbreeding);

  // The relationships of up to `Lanes` animals with every animal numbered 1..upTo.
  // Needs the inbreeding of every ancestor of these animals to be final.
  void Compute(std::span<const AnimalNumber> animals, AnimalNumber upTo);

  // The relationships of `animal` with each of `others`, computed over the ancestors of
  // `animal` and of `others` alone. Gives up, returning false, once more than `budget`
  // animals would have to be visited, so a caller can fall back on Compute when that is cheaper.
  // Needs the inbreeding of every ancestor of `animal` to be final. After success,
  // Relationship(0, other) holds the relationship for every `other` in `others`.
  bool Trace(AnimalNumber animal, std::span<const AnimalNumber> others, std::size_t budget);

  // After Compute: the relationship of the lane's animal with `other` (other <= upTo).
  double Relationship(int lane, AnimalNumber other) const {
    return other < oldest_ ? 0.0 : column_[static_cast<std::size_t>(other) * Lanes + lane];
  }

 private:
  double MendelianVariance(AnimalNumber animal) const;
  std::uint8_t NextPass();

  const SortedPedigree& pedigree_;
  const std::vector<double>& inbreeding_;
  // Lanes values per animal. Rather than clearing them for each Compute, `pass_` numbers the
  // passes and `touched_` tells which animals the current backward pass has written; the
  // forward pass writes every animal from `oldest_`, and older ones count as zero.
  std::vector<double> column_;
  std::vector<std::uint8_t> touched_;
  std::uint8_t pass_ = 0;
  AnimalNumber oldest_ = 1;
  // Trace's lists of the animals it visits, kept to reuse their room.
  std::vector<AnimalNumber> ancestors_, needed_, scratch_;
};

}  // namespace inbreed::batch
