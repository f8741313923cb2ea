// The animals of the loaded pedigree, numbered by their position in the file, with the numbers
// of their sire and dam (0 for an unknown parent).
#pragma once

#include <array>
#include <cassert>
#include <string>

namespace inbreed {

struct AnimalTable {
  static constexpr int MaxAnimals = 60;

  float count = 0;  // the file length divided by the record length
  std::array<std::string, MaxAnimals + 1> name{};  // 20 characters each; name[0] stays empty
  std::array<float, MaxAnimals + 1> sire{};
  std::array<float, MaxAnimals + 1> dam{};

  // The animals every loop runs over: 1 to the count, so a trailing partial record is never used.
  int Animals() const {
    assert(count >= 0 && count < MaxAnimals + 1);
    return static_cast<int>(count);
  }
};

}  // namespace inbreed
