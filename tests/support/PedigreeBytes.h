// Test pedigrees: the bytes of a pedigree file made of given animals, numbered 1 to n, and the
// names of the animals read back from such bytes.
#pragma once

#include <string>
#include <vector>

#include "pedigree_files/PedigreeRecord.h"

namespace inbreed::testing {

struct Animal {
  std::string animal, sire, dam;
  bool operator==(const Animal&) const = default;
};

// Records 1 to n with their positions in the number fields and zero spare bytes.
inline std::string PedigreeBytes(const std::vector<Animal>& animals) {
  std::string bytes;
  float position = 0;
  for (const Animal& a : animals) bytes += EncodePedigreeRecord(++position, a.animal, a.sire, a.dam);
  return bytes;
}

// Animals named after a letter and a number: A1 with sire S1 and dam D1, and so on.
inline std::vector<Animal> NumberedAnimals(int count, const std::string& prefix = "") {
  std::vector<Animal> animals;
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    animals.push_back({prefix + "A" + n, prefix + "S" + n, prefix + "D" + n});
  }
  return animals;
}

}  // namespace inbreed::testing
