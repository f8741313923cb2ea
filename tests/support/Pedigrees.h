// Pedigrees for tests: animals with their sire and dam, a few standard herds, and the bytes of a
// pedigree file holding them, made by the record encoder.
#pragma once

#include <string>
#include <vector>

#include "pedigree_format/PedigreeRecord.h"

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

// Animals named after a prefix, a letter and a number: A1 with sire S1 and dam D1, and so on.
inline std::vector<Animal> NumberedAnimals(int count, const std::string& prefix = "") {
  std::vector<Animal> animals;
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    animals.push_back({prefix + "A" + n, prefix + "S" + n, prefix + "D" + n});
  }
  return animals;
}

// A file of `count` records named A1, S1, D1, A2, S2, D2 and so on.
inline std::string NumberedHerdBytes(int count) { return HerdBytes(NumberedAnimals(count)); }

// Base animals A and B, then C and D their full sibs, then E by C out of D.
inline const std::vector<Animal> FullSibMating = {
    {"A", "", ""}, {"B", "", ""}, {"C", "A", "B"}, {"D", "A", "B"}, {"E", "C", "D"}};

// Animals named A01, A02 ... without parents.
inline std::vector<Animal> BaseAnimals(int count) {
  std::vector<Animal> animals;
  for (int i = 1; i <= count; ++i) animals.push_back({std::string("A") + (i < 10 ? "0" : "") + std::to_string(i), "", ""});
  return animals;
}

// A name as its 20-character field holds it.
inline std::string Field(const std::string& name) { return name + std::string(20 - name.size(), ' '); }

}  // namespace inbreed::testing
