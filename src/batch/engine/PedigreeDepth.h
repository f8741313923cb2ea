// How deep and how complete each animal's pedigree is: generations traced, equivalent complete
// generations and the share of known ancestors in each of the first generations back.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

// Generations back whose completeness is kept (parents are generation 1).
constexpr int CompletenessGenerations = 5;

struct PedigreeDepth {
  // Each vector has n + 1 entries; entry 0 (the unknown parent) is all zero.
  // Generations to the most distant known ancestor (0 for an animal with no known parent).
  std::vector<std::uint32_t> maximumGenerations;
  // Generations back in which every ancestor is known.
  std::vector<std::uint32_t> completeGenerations;
  // The sum over known ancestors, one term for each path, of (1/2)^generation.
  std::vector<double> equivalentGenerations;
  // Known ancestors in generation g (index g - 1), counted once for each path: at most 2^g.
  std::vector<std::array<std::uint8_t, CompletenessGenerations>> knownAncestors;

  // The share of the 2^g ancestors of generation g that are known, g from 1.
  double Completeness(AnimalNumber animal, int generation) const {
    return knownAncestors[animal][generation - 1] / static_cast<double>(1u << generation);
  }
};

PedigreeDepth TracePedigreeDepth(const SortedPedigree& pedigree);

}  // namespace inbreed::batch
