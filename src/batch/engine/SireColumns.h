// The relationship columns of the sires of one batch, and from them the inbreeding of their
// offspring. With w = D T' e_s, a(s, i) = w_i + (a(s, sire of i) + a(s, dam of i)) / 2, and w
// is non-zero only on s and his ancestors, so a(s, i) is zero for animals older than his
// oldest ancestor. The backward step visits the sires' ancestors youngest first; the forward
// step visits the mates and their ancestors no older than that, oldest first. The cost is
// those two sets, never the whole range of the pedigree between them.
#pragma once

#include <cstddef>
#include <vector>

#include "batch/engine/LaneValues.h"
#include "batch/engine/RankedSet.h"
#include "batch/engine/SirePlan.h"

namespace inbreed::batch {

// One per thread: the sets and their values are kept to reuse their room.
class SireColumns {
 public:
  // Both references must outlive this object.
  SireColumns(const ParentPedigree& parents, std::vector<double>& parentInbreeding);

  // Computes the inbreeding of the offspring of plan.sire[first..end) (at most SiresPerBatch
  // sires) into `inbreeding` (by animal) and into the parent inbreeding (for offspring that
  // are parents). Needs the inbreeding of every ancestor of these sires to be final.
  void Run(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding);

 private:
  const ParentPedigree& parents_;
  std::vector<double>& parentInbreeding_;
  RankedSet ancestors_, needed_;
  std::vector<AnimalNumber> ancestorList_, neededList_;
  std::vector<LaneBlock> ancestorValues_, neededValues_;
};

}  // namespace inbreed::batch
