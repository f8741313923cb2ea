// The tabular method on its own: the additive relationship matrix of a numbered pedigree, with no dialogue.
#pragma once

#include <functional>

#include "frame/AnimalTable.h"
#include "frame/RelationshipMatrix.h"

namespace inbreed {

// Gives the known inbreeding coefficient F of an animal that has at least one unknown parent.
using KnownInbreeding = std::function<float(int animal)>;

// Fills R(x, y) for x and y from 0 to the animal count, animal by animal in number order.
// Row and column 0 (the unknown parent) become 0. A parent number equal to the animal's own number
// counts as an unknown parent. When `knownInbreeding` is set it is called for each animal with an
// unknown parent, after the columns of the animals before it are computed and before its own is,
// and R(i, i) becomes F + 1.
void ComputeRelationshipMatrix(const AnimalTable& animals, RelationshipMatrix& matrix,
                               const KnownInbreeding& knownInbreeding = {});

}  // namespace inbreed
