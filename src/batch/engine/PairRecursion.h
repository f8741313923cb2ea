// Relationships of pairs of parents by the recursion a(x, y) = (a(sire of x, y) + a(dam of x, y)) / 2
// for x younger than y, and a(x, x) = 1 + a(sire of x, dam of x) / 2, with a memory of the
// pairs already known. For deep, narrow pedigrees (a line of animals each by the one before),
// where the sires' ancestors are many but the pairs they need few, this costs the pairs needed
// rather than the ancestors of every sire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "batch/engine/ParentPedigree.h"

namespace inbreed::batch {

class PairRecursion {
 public:
  // The pairs the memory holds before it forgets older ones: a search that needs more than
  // this many new pairs recomputes what it forgot, and is no longer the cheap method.
  static constexpr std::size_t MostPairs = std::size_t{1} << 19;

  // `parentInbreeding` must hold the given inbreeding of every parent with an unknown parent;
  // no other entry is read, so the results depend on the pedigree alone. Both references must
  // outlive this object.
  PairRecursion(const ParentPedigree& parents, const std::vector<double>& parentInbreeding);

  // Sets `value` to a(x, y) of two parent numbers (0 for an unknown parent) and returns true,
  // or returns false once more than `budget` pairs not yet known were needed; the pairs
  // found by then are kept for later calls. `budget` is lowered by the new pairs this call
  // found, so that calls for one sire's offspring share one budget.
  bool Relationship(AnimalNumber x, AnimalNumber y, std::size_t& budget, double& value);

 private:
  static std::uint64_t Key(AnimalNumber x, AnimalNumber y) {
    return x > y ? std::uint64_t{x} << 32 | y : std::uint64_t{y} << 32 | x;
  }
  // Whether the pair is known without recursion (an unknown parent) or remembered.
  bool Known(std::uint64_t key, double& value) const;
  void Remember(std::uint64_t key, double value);

  const ParentPedigree& parents_;
  const std::vector<double>& parentInbreeding_;
  // Open addressing: key 0 marks a free slot (no pair has two unknown parents as key).
  std::vector<std::uint64_t> keys_;
  std::vector<double> values_;
  std::size_t used_ = 0;
  std::vector<std::uint64_t> stack_;
};

}  // namespace inbreed::batch
