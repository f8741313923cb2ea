// The coefficient of relationship of two animals from their additive relationship and diagonals.
#pragma once

namespace inbreed {

// R(x, y) / √(R(x, x) × R(y, y)); not a number (NaN) when the product of the diagonals is 0 or below,
// where the coefficient is undefined.
float CoefficientOfRelationship(float relationship, float diagonalX, float diagonalY);

}  // namespace inbreed
