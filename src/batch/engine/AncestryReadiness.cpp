// A parent is ready once both its parents are ready and final. The search goes from the sire
// up through the parents not yet ready, on an explicit stack (ancestries can be thousands of
// generations deep), and stops at the first parent whose own inbreeding is still to come. A
// parent found ready stays ready, so over a whole calculation each parent is made ready once
// and later searches stop at the first ready ancestors.
#include "batch/engine/AncestryReadiness.h"

#include <cassert>
#include <thread>

namespace inbreed::batch {

AncestryReadiness::AncestryReadiness(const ParentPedigree& parents, const std::vector<double>& parentInbreeding,
                                     std::vector<double>& parentVariance)
    : parents_(parents),
      parentInbreeding_(parentInbreeding),
      parentVariance_(parentVariance),
      state_(new std::atomic<std::uint8_t>[static_cast<std::size_t>(parents.Count()) + 1]) {
  state_[0].store(FinalBit | ReadyBit);
  for (AnimalNumber p = 1; p <= parents.Count(); ++p)
    state_[p].store(parents.BothParentsKnown(p) ? 0 : FinalBit, std::memory_order_relaxed);
}

bool AncestryReadiness::AncestorsFinal(AnimalNumber sire, std::vector<AnimalNumber>& open) {
  constexpr std::uint8_t FinalAndReady = FinalBit | ReadyBit;
  open.clear();
  open.push_back(sire);
  while (!open.empty()) {
    const AnimalNumber p = open.back();
    if (state_[p].load(std::memory_order_acquire) & ReadyBit) {
      open.pop_back();
      continue;
    }
    const ParentPair pair = parents_.parents[p];
    bool parentsReady = true;
    for (const AnimalNumber parent : {pair.sire, pair.dam}) {
      const std::uint8_t state = state_[parent].load(std::memory_order_acquire);
      if ((state & FinalAndReady) == FinalAndReady) continue;
      if (!(state & FinalBit)) return false;  // its batch has not finished
      open.push_back(parent);                 // final, but an ancestor of it may not be
      parentsReady = false;
      break;
    }
    if (!parentsReady) continue;
    if (!(state_[p].fetch_or(ClaimedBit, std::memory_order_acq_rel) & ClaimedBit)) {
      parentVariance_[p] = MendelianVariance(parents_, parentInbreeding_, p);
      state_[p].fetch_or(ReadyBit, std::memory_order_release);
    } else {
      // Another thread is taking this variance, a few instructions that wait for nothing.
      while (!(state_[p].load(std::memory_order_acquire) & ReadyBit)) std::this_thread::yield();
    }
    open.pop_back();
  }
  return true;
}

}  // namespace inbreed::batch
