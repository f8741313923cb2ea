// The tabular method: diagonal from the parents' relationship, then column and row of each animal.
#include "inbreeding/ComputeRelationshipMatrix.h"

#include <cassert>

namespace inbreed {

namespace {
// The parent's number, or 0 when the parent is unknown or is the animal itself: an animal cannot
// descend from itself, and reading its own elements before they are written would give stale values.
int KnownParent(float parent, int animal) {
  int number = static_cast<int>(parent);
  assert(number >= 0 && number <= animal);  // parents are found among the animals read before
  return number == animal ? 0 : number;
}
}  // namespace

void ComputeRelationshipMatrix(const AnimalTable& animals, RelationshipMatrix& matrix,
                               const KnownInbreeding& knownInbreeding) {
  const int count = animals.Animals();
  for (int x = 0; x <= count; ++x) matrix(0, x) = matrix(x, 0) = 0.0f;
  for (int i = 1; i <= count; ++i) {
    const int sire = KnownParent(animals.sire[i], i);
    const int dam = KnownParent(animals.dam[i], i);
    matrix(i, i) = 1.0f + matrix(dam, sire) / 2.0f;
    if (knownInbreeding && (sire == 0 || dam == 0)) matrix(i, i) = knownInbreeding(i) + 1.0f;
    for (int j = i + 1; j <= count; ++j) {
      const int sireOfJ = KnownParent(animals.sire[j], j);
      const int damOfJ = KnownParent(animals.dam[j], j);
      matrix(j, i) = (matrix(damOfJ, i) + matrix(sireOfJ, i)) / 2.0f;
    }
    for (int k = i + 1; k <= count; ++k) matrix(i, k) = matrix(k, i);
  }
}

}  // namespace inbreed
