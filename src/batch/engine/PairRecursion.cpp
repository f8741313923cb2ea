// The recursion runs on an explicit stack: a pair stays on it until the pairs it rests on are
// known. The memory grows up to a fixed size and then forgets its older pairs, which costs
// time, never correctness.
#include "batch/engine/PairRecursion.h"

#include <algorithm>
#include <cassert>

namespace inbreed::batch {

namespace {
constexpr std::size_t InitialSlots = std::size_t{1} << 12;
constexpr std::size_t MostSlots = 2 * PairRecursion::MostPairs;  // 16 MiB of keys and values

std::size_t Slot(std::uint64_t key, std::size_t mask) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}
}  // namespace

PairRecursion::PairRecursion(const ParentPedigree& parents, const std::vector<double>& parentInbreeding)
    : parents_(parents), parentInbreeding_(parentInbreeding), keys_(InitialSlots, 0), values_(InitialSlots) {}

bool PairRecursion::Known(std::uint64_t key, double& value) const {
  if ((key & 0xFFFFFFFFu) == UnknownParent) {
    value = 0.0;
    return true;
  }
  const std::size_t mask = keys_.size() - 1;
  for (std::size_t slot = Slot(key, mask);; slot = (slot + 1) & mask) {
    if (keys_[slot] == key) {
      value = values_[slot];
      return true;
    }
    if (keys_[slot] == 0) return false;
  }
}

void PairRecursion::Remember(std::uint64_t key, double value) {
  if (2 * (used_ + 1) > keys_.size()) {
    // Grown while below the limit; at the limit, only the pairs of the younger half of the
    // animals remembered are kept, since the sires still to come need young pairs most (a
    // deep line needs only pairs of its last few animals, however long it is).
    std::uint64_t keepFrom = 0;
    if (2 * keys_.size() > MostSlots) {
      std::uint64_t oldest = UINT64_MAX, youngest = 0;
      for (const std::uint64_t k : keys_)
        if (k != 0) oldest = std::min(oldest, k >> 32), youngest = std::max(youngest, k >> 32);
      keepFrom = oldest == youngest ? youngest + 1 : oldest + (youngest - oldest + 1) / 2;
    }
    std::vector<std::uint64_t> oldKeys(std::min(2 * keys_.size(), MostSlots), 0);
    std::vector<double> oldValues(oldKeys.size());
    oldKeys.swap(keys_);
    oldValues.swap(values_);
    used_ = 0;
    for (std::size_t slot = 0; slot < oldKeys.size(); ++slot)
      if (oldKeys[slot] != 0 && oldKeys[slot] >> 32 >= keepFrom) Remember(oldKeys[slot], oldValues[slot]);
  }
  const std::size_t mask = keys_.size() - 1;
  std::size_t slot = Slot(key, mask);
  while (keys_[slot] != 0) slot = (slot + 1) & mask;
  keys_[slot] = key;
  values_[slot] = value;
  ++used_;
}

bool PairRecursion::Relationship(AnimalNumber x, AnimalNumber y, std::size_t& budget, double& value) {
  const std::uint64_t wanted = Key(x, y);
  if (Known(wanted, value)) return true;
  stack_.assign(1, wanted);
  while (!stack_.empty()) {
    const std::uint64_t key = stack_.back();
    const auto younger = static_cast<AnimalNumber>(key >> 32), older = static_cast<AnimalNumber>(key);
    assert(younger >= older && older != UnknownParent);
    const ParentPair pair = parents_.parents[younger];
    double result;
    if (Known(key, result)) {
      stack_.pop_back();
      continue;
    }
    if (younger == older) {
      if (pair.sire == UnknownParent || pair.dam == UnknownParent) {
        result = 1.0 + parentInbreeding_[younger];
      } else {
        double parents;
        if (!Known(Key(pair.sire, pair.dam), parents)) {
          stack_.push_back(Key(pair.sire, pair.dam));
          continue;
        }
        result = 1.0 + 0.5 * parents;
      }
    } else {
      // The younger of the two is no ancestor of the older, so its parents stand in for it.
      double viaSire, viaDam;
      const bool sireKnown = Known(Key(pair.sire, older), viaSire), damKnown = Known(Key(pair.dam, older), viaDam);
      if (!sireKnown) stack_.push_back(Key(pair.sire, older));
      if (!damKnown) stack_.push_back(Key(pair.dam, older));
      if (!sireKnown || !damKnown) continue;
      result = 0.5 * (viaSire + viaDam);
    }
    stack_.pop_back();
    Remember(key, result);
    if (budget-- == 0) return false;
  }
  // The pair asked for was remembered last, so even a memory emptied on the way holds it.
  [[maybe_unused]] const bool found = Known(wanted, value);
  assert(found);
  return true;
}

}  // namespace inbreed::batch
