// Ordering a pedigree so that parents come before their offspring, and finding the loops
// (an animal that is its own ancestor) that make such an order impossible.
#pragma once

#include <cstdint>
#include <vector>

namespace inbreed::batch {

struct AncestryOrder {
  // Animals in an order where every parent comes before its offspring; empty when loops exist.
  std::vector<std::uint32_t> order;
  // Each loop as the animals along it, every animal a parent of the one before it,
  // the last a parent of the first. At most `maxLoops` of them are collected.
  std::vector<std::vector<std::uint32_t>> loops;
};

// `sire` and `dam` give, for animals 1..n (entry 0 unused), the parent numbers in the same
// numbering, 0 for an unknown parent. An animal that is its own parent is a loop of one.
// The order keeps animals in their numbering wherever their parents allow it, so a pedigree
// that is already sorted keeps its order.
AncestryOrder OrderByAncestry(const std::vector<std::uint32_t>& sire, const std::vector<std::uint32_t>& dam,
                              std::size_t maxLoops);

}  // namespace inbreed::batch
