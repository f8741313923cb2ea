// Pedigree files for tests: records made by the record encoder, and records read back from bytes.
#pragma once

#include <string>
#include <vector>

#include "pedigree_files/PedigreeFields.h"

namespace inbreed::testing {

struct Animal {
  std::string animal, sire, dam;
};

// The bytes of a file holding these animals as records 1, 2, 3 and so on, spare bytes zero.
inline std::string HerdBytes(const std::vector<Animal>& animals) {
  std::string bytes;
  float position = 1;
  for (const Animal& a : animals) bytes += EncodePedigreeRecord(position++, a.animal, a.sire, a.dam);
  return bytes;
}

// A file of `count` records named A1, S1, D1, A2, S2, D2 and so on.
inline std::string NumberedHerdBytes(int count) {
  std::vector<Animal> animals;
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    animals.push_back({"A" + n, "S" + n, "D" + n});
  }
  return HerdBytes(animals);
}

// A name as its 20-character field holds it.
inline std::string Field(const std::string& name) { return name + std::string(20 - name.size(), ' '); }

}  // namespace inbreed::testing
