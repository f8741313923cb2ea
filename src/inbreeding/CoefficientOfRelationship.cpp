// The coefficient of relationship in single precision, undefined for a diagonal product of 0 or below.
#include "inbreeding/CoefficientOfRelationship.h"

#include <cmath>
#include <limits>

namespace inbreed {

float CoefficientOfRelationship(float relationship, float diagonalX, float diagonalY) {
  const float product = diagonalX * diagonalY;
  if (!(product > 0.0f)) return std::numeric_limits<float>::quiet_NaN();
  return relationship / std::sqrt(product);
}

}  // namespace inbreed
