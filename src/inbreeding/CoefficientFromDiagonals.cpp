// The coefficient of relationship, formed in double precision and held in single precision;
// undefined where either diagonal is 0 or below.
#include "inbreeding/CoefficientFromDiagonals.h"

#include <cmath>
#include <limits>

namespace inbreed {

float CoefficientFromDiagonals(float relationship, float diagonalX, float diagonalY) {
  if (!(diagonalX > 0.0f) || !(diagonalY > 0.0f)) return std::numeric_limits<float>::quiet_NaN();
  // The product of two single-precision diagonals can pass the float range (1E20 squared);
  // in double it cannot, so an animal with itself stays 1.
  const double product = static_cast<double>(diagonalX) * static_cast<double>(diagonalY);
  return static_cast<float>(static_cast<double>(relationship) / std::sqrt(product));
}

}  // namespace inbreed
