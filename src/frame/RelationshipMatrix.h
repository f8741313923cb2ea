// The additive relationship matrix R(x, y) over animal numbers 0 to 60, 0 standing for an unknown parent.
#pragma once

#include <array>
#include <cassert>

#include "frame/AnimalTable.h"

namespace inbreed {

struct RelationshipMatrix {
  static constexpr int Size = AnimalTable::MaxAnimals + 1;

  float& operator()(int x, int y) {
    assert(x >= 0 && x < Size && y >= 0 && y < Size);
    return values[x][y];
  }
  float operator()(int x, int y) const {
    assert(x >= 0 && x < Size && y >= 0 && y < Size);
    return values[x][y];
  }

  std::array<std::array<float, Size>, Size> values{};
};

}  // namespace inbreed
