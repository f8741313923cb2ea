// Least significant digit first: each pass counts the digits, turns the counts into starting
// places and moves every number to its place, keeping the order of the previous pass.
#include "batch/engine/AnimalSort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace inbreed::batch {

void SortAnimals(std::vector<AnimalNumber>& animals, std::vector<AnimalNumber>& scratch, AnimalNumber largest) {
  // Short lists take narrower digits, so that clearing the counts does not outweigh them.
  constexpr std::size_t ComparisonSortBelow = 128, WideDigitsFrom = 4096;
  constexpr int MostDigitBits = 12;
  if (animals.size() < ComparisonSortBelow) {
    std::sort(animals.begin(), animals.end());
    return;
  }
  const int bits = std::max(1, static_cast<int>(std::bit_width(largest)));
  const int widest = animals.size() < WideDigitsFrom ? MostDigitBits - 4 : MostDigitBits;
  const int passes = (bits + widest - 1) / widest;
  const int digitBits = (bits + passes - 1) / passes;
  const AnimalNumber digitMask = (AnimalNumber{1} << digitBits) - 1;
  scratch.resize(animals.size());
  std::array<std::size_t, (1u << MostDigitBits)> place;
  for (int pass = 0; pass < passes; ++pass) {
    const int shift = pass * digitBits;
    std::fill(place.begin(), place.begin() + digitMask + 1, 0);
    for (const AnimalNumber a : animals) ++place[(a >> shift) & digitMask];
    std::size_t start = 0;
    for (std::size_t digit = 0; digit <= digitMask; ++digit) start += std::exchange(place[digit], start);
    for (const AnimalNumber a : animals) scratch[place[(a >> shift) & digitMask]++] = a;
    animals.swap(scratch);
  }
}

}  // namespace inbreed::batch
