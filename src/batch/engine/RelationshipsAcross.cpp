// Each pass reaches down the pedigree only as far as the youngest of the other group.
#include "batch/engine/RelationshipsAcross.h"

#include <algorithm>

#include "batch/engine/RelationshipColumns.h"

namespace inbreed::batch {

void RelationshipsAcross(const SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                         std::span<const AnimalNumber> columns, std::span<const AnimalNumber> others,
                         const std::function<void(std::size_t, std::span<const double>)>& visit,
                         const std::function<void(double)>& progress) {
  if (others.empty()) return;
  const AnimalNumber upTo = *std::max_element(others.begin(), others.end());
  RelationshipColumns pass(pedigree, inbreeding);
  std::vector<double> values(others.size());
  constexpr std::size_t Lanes = RelationshipColumns::Lanes;
  for (std::size_t first = 0; first < columns.size(); first += Lanes) {
    const std::size_t used = std::min(Lanes, columns.size() - first);
    pass.Compute(columns.subspan(first, used), upTo);
    for (std::size_t lane = 0; lane < used; ++lane) {
      for (std::size_t j = 0; j < others.size(); ++j)
        values[j] = pass.Relationship(static_cast<int>(lane), others[j]);
      visit(first + lane, values);
    }
    if (progress) progress(static_cast<double>(first + used) / static_cast<double>(columns.size()));
  }
}

}  // namespace inbreed::batch
