// Test pedigrees for the maintenance routines: lists of numbered animals to build files from with
// HerdBytes and to reorder as a deletion or insertion would.
#pragma once

#include <string>
#include <vector>

#include "pedigree_files/HerdFiles.h"

namespace inbreed::testing {

// Animals named after a prefix, a letter and a number: A1 with sire S1 and dam D1, and so on.
inline std::vector<Animal> NumberedAnimals(int count, const std::string& prefix = "") {
  std::vector<Animal> animals;
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    animals.push_back({prefix + "A" + n, prefix + "S" + n, prefix + "D" + n});
  }
  return animals;
}

}  // namespace inbreed::testing
