// The dense additive relationship matrix by the tabular method in double precision, and the
// log of its determinant by a Cholesky factor: independent references for A-inverse.
#pragma once

#include <cmath>
#include <vector>

#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch::testing {

using Dense = std::vector<std::vector<double>>;

// Animals 1..n in file order, parents first; an animal with an unknown parent has 1 + its known F.
inline Dense TabularDouble(const SortedPedigree& p, const std::vector<double>& known) {
  const AnimalNumber n = p.Count();
  Dense r(n + 1, std::vector<double>(n + 1, 0.0));
  for (AnimalNumber i = 1; i <= n; ++i) {
    r[i][i] = p.BothParentsKnown(i) ? 1.0 + r[p.dam[i]][p.sire[i]] / 2 : 1.0 + known[i];
    for (AnimalNumber j = i + 1; j <= n; ++j) r[j][i] = (r[p.dam[j]][i] + r[p.sire[j]][i]) / 2;
    for (AnimalNumber k = i + 1; k <= n; ++k) r[i][k] = r[k][i];
  }
  return r;
}

inline double DenseLogDeterminant(Dense a) {
  const std::size_t n = a.size() - 1;
  double sum = 0.0;
  for (std::size_t j = 1; j <= n; ++j) {
    for (std::size_t k = 1; k < j; ++k) a[j][j] -= a[j][k] * a[j][k];
    const double pivot = std::sqrt(a[j][j]);
    sum += 2.0 * std::log(pivot);
    for (std::size_t i = j + 1; i <= n; ++i) {
      for (std::size_t k = 1; k < j; ++k) a[i][j] -= a[i][k] * a[j][k];
      a[i][j] /= pivot;
    }
  }
  return sum;
}

}  // namespace inbreed::batch::testing
