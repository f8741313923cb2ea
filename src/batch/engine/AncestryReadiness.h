// Which parents have their inbreeding final, and which have it for every ancestor too: a
// batch of sires may start as soon as the inbreeding of all his ancestors is final, whatever
// batches of his round or the one before are still running. Each parent's Mendelian variance
// is taken once, by the first thread that finds both its parents' ancestries final, before
// any batch that reads it may start.
//
// Thread safety: every member may be called from any thread at once. Final(p) is called after
// the inbreeding of p is written; a thread to which AncestorsFinal has answered true sees that
// inbreeding of every ancestor, and the variance of the sire and every ancestor of his.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "batch/engine/ParentPedigree.h"
#include "batch/engine/SirePlan.h"

namespace inbreed::batch {

class AncestryReadiness {
 public:
  // The references must outlive this object. Parents with an unknown parent have their
  // inbreeding given, and so final from the start.
  AncestryReadiness(const ParentPedigree& parents, const std::vector<double>& parentInbreeding,
                    std::vector<double>& parentVariance);

  // The inbreeding of parent p is written and will not change.
  void Final(AnimalNumber p) { state_[p].fetch_or(FinalBit, std::memory_order_release); }

  // True when the inbreeding of every ancestor of `sire` is final (then the variances of the
  // sire and his ancestors are set); false while one is still to be computed. `open` is the
  // caller's own stack, kept to reuse it.
  bool AncestorsFinal(AnimalNumber sire, std::vector<AnimalNumber>& open);

 private:
  // Final: the parent's inbreeding. Ready: that of every ancestor, and the parent's variance.
  // Claimed: a thread is taking the variance.
  static constexpr std::uint8_t FinalBit = 1, ReadyBit = 2, ClaimedBit = 4;

  const ParentPedigree& parents_;
  const std::vector<double>& parentInbreeding_;
  std::vector<double>& parentVariance_;
  std::unique_ptr<std::atomic<std::uint8_t>[]> state_;  // by parent number, entry 0 the unknown parent
};

}  // namespace inbreed::batch
