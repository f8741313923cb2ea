// Columns of the additive relationship matrix A for a few animals at once, each in time
// linear in the pedigree, from the factorisation A = T D T' (T the lower-triangular matrix of
// gene flow from parents to offspring, D the diagonal of Mendelian sampling variances).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "batch/engine/LaneValues.h"
#include "batch/engine/SortedPedigree.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

// The Mendelian sampling variance of `animal` (its entry of D): 1/2 - (F_s + F_d) / 4 with both
// parents known; with a parent unknown, what the known parent does not account for of the
// animal's 1 + F, its inbreeding being given rather than derived.
double MendelianVariance(const SortedPedigree& pedigree, const std::vector<double>& inbreeding, AnimalNumber animal);

// How many RelationshipColumns may be at work at once on a pedigree of `count` animals: as many
// as `roomBytes` holds at 33 bytes an animal each (0: ThreadRoomBytes), but no
// more than `threads` or the `batches` of work there are; at least one.
std::size_t ColumnSets(std::size_t roomBytes, AnimalNumber count, unsigned threads, std::size_t batches);

class RelationshipColumns {
 public:
  static constexpr int Lanes = inbreed::batch::Lanes;  // columns computed together in one pass

  // `inbreeding` has n + 1 entries. Both references must outlive this object; the entries
  // read are those of the ancestors of the animals whose columns are asked for.
  RelationshipColumns(const SortedPedigree& pedigree, const std::vector<double>& inbreeding);

  // After the pedigree it reads has grown: room for each of its animals (the room is never
  // given back). The values of earlier passes are not kept.
  void Fit();

  // The relationships of up to `Lanes` animals with every animal numbered 1..upTo.
  // Needs the inbreeding of every ancestor of these animals to be final.
  void Compute(std::span<const AnimalNumber> animals, AnimalNumber upTo);

  // After Compute: the relationship of the lane's animal with `other` (other <= upTo).
  double Relationship(int lane, AnimalNumber other) const {
    assert(lane >= 0 && lane < lanesUsed_ && other <= upTo_);
    return other < oldest_ ? 0.0 : column_[other].values[lane];
  }

 private:
  std::uint8_t NextPass();

  const SortedPedigree& pedigree_;
  const std::vector<double>& inbreeding_;
  // The lanes of each animal. Rather than clearing them for each Compute, `pass_` numbers the
  // passes and `touched_` tells which animals the current backward pass has written; the
  // forward pass writes every animal from `oldest_`, and older ones count as zero.
  std::vector<LaneBlock> column_;
  std::vector<std::uint8_t> touched_;
  std::uint8_t pass_ = 0;
  AnimalNumber oldest_ = 1, upTo_ = 0;
  int lanesUsed_ = 0;
};

}  // namespace inbreed::batch
