// The coefficient of relationship of two animals from their additive relationship and diagonals.
#pragma once

namespace inbreed {

// R(x, y) / √(R(x, x) × R(y, y)), computed in double precision; not a number (NaN) when either
// diagonal is 0 or below, where the coefficient is undefined.
float CoefficientFromDiagonals(float relationship, float diagonalX, float diagonalY);

}  // namespace inbreed
