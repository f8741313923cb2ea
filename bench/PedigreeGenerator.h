// A deterministic generator of realistic pedigrees for timing: overlapping generations born
// in yearly cohorts, a small pool of sires used heavily, dams of several ages, some parents
// unknown, and some matings of full and half sibs.
#pragma once

#include <cstdint>
#include <string>

namespace inbreed::bench {

struct GeneratorSettings {
  std::uint64_t animals = 1'000'000;
  std::uint32_t generations = 20;     // cohorts, each about animals / generations strong
  std::uint32_t newSiresPerCohort = 15;  // sons kept for breeding from each cohort
  std::uint32_t sireYears = 3;        // cohorts a sire stays in use
  std::uint32_t damYears = 4;         // cohorts of females that are mated
  double unknownParent = 0.05;        // chance that a parent is not recorded
  double fullSibMating = 0.005;
  double halfSibMating = 0.01;
  bool shuffled = false;  // lines in a random order instead of oldest first
  std::uint64_t seed = 1;
};

// Writes the pedigree as CSV (animal,sire,dam, header line, oldest first unless shuffled) to `path`;
// false when the file cannot be written.
bool WritePedigree(const GeneratorSettings& settings, const std::string& path);

}  // namespace inbreed::bench
