// settled[p]: the last round in which the inbreeding of parent p or of one of its ancestors
// becomes known (0: all of it given). The inbreeding of an offspring is known in its sire's
// round, and a sire's round is one past the settled rounds of his parents. Rounds are
// numbered from 1 here and from 0 in the plan; a parent's variance can be taken before the
// plan's round roundOf(p) - 1, when both its parents are settled.
#include "batch/engine/SirePlan.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace inbreed::batch {

SirePlan PlanSires(const SortedPedigree& pedigree, const ParentPedigree& parents) {
  const AnimalNumber count = pedigree.Count(), parentCount = parents.Count();
  const std::vector<AnimalNumber>& numberOf = parents.numberOf;
  std::vector<std::uint32_t> settled(static_cast<std::size_t>(parentCount) + 1, 0);
  auto roundOf = [&](AnimalNumber sire) {
    return 1 + std::max(settled[parents.parents[sire].sire], settled[parents.parents[sire].dam]);
  };
  for (AnimalNumber p = 1; p <= parentCount; ++p) {
    const ParentPair pair = parents.parents[p];
    settled[p] = std::max({settled[pair.sire], settled[pair.dam],
                           parents.BothParentsKnown(p) ? roundOf(pair.sire) : std::uint32_t{0}});
  }

  // Each sire with his round, youngest mate and number of offspring with both parents known.
  struct Sire {
    std::uint32_t round;
    AnimalNumber youngestMate, sire;
  };
  std::vector<AnimalNumber> offspringCount(static_cast<std::size_t>(parentCount) + 1, 0);
  std::vector<AnimalNumber> youngestMate(static_cast<std::size_t>(parentCount) + 1, 0);
  for (AnimalNumber a = 1; a <= count; ++a) {
    if (!pedigree.BothParentsKnown(a)) continue;
    const AnimalNumber sire = numberOf[pedigree.sire[a]];
    ++offspringCount[sire];
    youngestMate[sire] = std::max(youngestMate[sire], numberOf[pedigree.dam[a]]);
  }
  std::vector<Sire> sires;
  for (AnimalNumber p = 1; p <= parentCount; ++p)
    if (offspringCount[p] != 0) sires.push_back({roundOf(p), youngestMate[p], p});
  youngestMate = {};
  std::vector<std::uint32_t> ready(static_cast<std::size_t>(parentCount) + 1, 0);
  for (AnimalNumber p = 1; p <= parentCount; ++p) ready[p] = roundOf(p) - 1;
  settled = {};
  std::sort(sires.begin(), sires.end(), [](const Sire& a, const Sire& b) {
    if (a.round != b.round) return a.round < b.round;
    return a.youngestMate != b.youngestMate ? a.youngestMate < b.youngestMate : a.sire < b.sire;
  });

  SirePlan plan;
  plan.sire.reserve(sires.size());
  plan.offspringStart.assign(sires.size() + 1, 0);
  // offspringCount becomes, per sire, the next free place of his offspring.
  std::size_t place = 0;
  for (std::size_t k = 0; k < sires.size(); ++k) {
    plan.sire.push_back(sires[k].sire);
    plan.offspringStart[k] = place;
    place += std::exchange(offspringCount[sires[k].sire], static_cast<AnimalNumber>(place));
    if (k == 0 || sires[k].round != sires[k - 1].round) plan.roundStart.push_back(plan.batchStart.size());
    if (k == 0 || sires[k].round != sires[k - 1].round || k - plan.batchStart.back() == SiresPerBatch)
      plan.batchStart.push_back(k);
  }
  plan.offspringStart[sires.size()] = place;
  plan.batchStart.push_back(sires.size());
  plan.roundStart.push_back(plan.batchStart.size() - 1);
  plan.offspring.resize(place);

  // The parents by the round their variance is first read in: a counting sort of `ready`.
  // Those ready only after the last round are an ancestor of no sire and are left out.
  const std::size_t rounds = plan.Rounds();
  plan.varianceStart.assign(rounds + 1, 0);
  for (AnimalNumber p = 1; p <= parentCount; ++p)
    if (ready[p] < rounds) ++plan.varianceStart[ready[p]];
  std::size_t start = 0;
  for (std::size_t& s : plan.varianceStart) start += std::exchange(s, start);
  plan.varianceReady.resize(start);
  // varianceStart[r] becomes the next free place of round r, then the start of round r + 1.
  for (AnimalNumber p = 1; p <= parentCount; ++p)
    if (ready[p] < rounds) plan.varianceReady[plan.varianceStart[ready[p]]++] = p;
  std::copy_backward(plan.varianceStart.begin(), plan.varianceStart.end() - 1, plan.varianceStart.end());
  plan.varianceStart[0] = 0;
  for (AnimalNumber a = 1; a <= count; ++a)
    if (pedigree.BothParentsKnown(a))
      plan.offspring[offspringCount[numberOf[pedigree.sire[a]]]++] = {a, numberOf[pedigree.dam[a]], numberOf[a]};
  return plan;
}

}  // namespace inbreed::batch
