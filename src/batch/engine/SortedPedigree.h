// A pedigree as the engine sees it: animals numbered 1..n with every parent numbered
// before its offspring, and number 0 standing for an unknown parent.
#pragma once

#include <cstdint>
#include <vector>

namespace inbreed::batch {

using AnimalNumber = std::uint32_t;
constexpr AnimalNumber UnknownParent = 0;

struct SortedPedigree {
  // Both vectors have n + 1 entries; entry 0 is the unknown parent and holds 0.
  std::vector<AnimalNumber> sire{UnknownParent};
  std::vector<AnimalNumber> dam{UnknownParent};

  AnimalNumber Count() const { return static_cast<AnimalNumber>(sire.size() - 1); }
  bool BothParentsKnown(AnimalNumber animal) const {
    return sire[animal] != UnknownParent && dam[animal] != UnknownParent;
  }
};

}  // namespace inbreed::batch
