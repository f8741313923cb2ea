// settled[p]: the last round in which the inbreeding of parent p or of one of its ancestors
// becomes known (0: all of it given). The inbreeding of an offspring is known in its sire's
// round, and a sire's round is one past the settled rounds of his parents. Rounds are
// numbered from 1 here and from 0 in the plan.
#include "batch/engine/SirePlan.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "batch/engine/AnimalRanges.h"

namespace inbreed::batch {

SirePlan PlanSires(const SortedPedigree& pedigree, const ParentPedigree& parents, WorkerPool& pool) {
  const AnimalNumber count = pedigree.Count(), parentCount = parents.Count();
  const std::vector<AnimalNumber>& numberOf = parents.numberOf;
  std::vector<std::uint32_t> settled(static_cast<std::size_t>(parentCount) + 1, 0);
  auto roundOf = [&](AnimalNumber sire) {
    return 1 + std::max(settled[parents.parents[sire].sire], settled[parents.parents[sire].dam]);
  };
  auto settle = [&](AnimalNumber p) {
    const ParentPair pair = parents.parents[p];
    settled[p] = std::max({settled[pair.sire], settled[pair.dam],
                           parents.BothParentsKnown(p) ? roundOf(pair.sire) : std::uint32_t{0}});
  };
  // A parent's settled round rests on older parents only. On several threads the parents are
  // taken block by block: those whose own parents are older than the block are settled on
  // every thread at once, then those with a parent in the block, in order, on this thread.
  const AnimalRanges blocks = AnimalRanges::For(parentCount, pool);
  if (blocks.Count() == 1) {
    for (AnimalNumber p = 1; p <= parentCount; ++p) settle(p);
  } else {
    std::vector<std::vector<AnimalNumber>> waiting(pool.Threads());
    for (std::size_t block = 0; block < blocks.Count(); ++block) {
      const AnimalNumber first = blocks.First(block);
      const AnimalRanges parts(blocks.End(block) - first, pool.Threads());  // 1.. within the block
      parts.Run(pool, [&](std::size_t part, AnimalNumber from, AnimalNumber to) {
        waiting[part].clear();
        for (AnimalNumber p = first + from - 1; p < first + to - 1; ++p) {
          const ParentPair pair = parents.parents[p];
          if (pair.sire >= first || pair.dam >= first)
            waiting[part].push_back(p);
          else
            settle(p);
        }
      });
      for (std::size_t part = 0; part < parts.Count(); ++part)
        for (const AnimalNumber p : waiting[part]) settle(p);
    }
  }

  // The sires (parents with an offspring whose parents are both known), numbered 1..S in
  // parent order: sireOf[p] marks them first, then holds their numbers.
  std::vector<AnimalNumber> sireOf(static_cast<std::size_t>(parentCount) + 1, 0);
  const AnimalRanges animals = AnimalRanges::For(count, pool);
  animals.Run(pool, [&](std::size_t, AnimalNumber first, AnimalNumber end) {
    for (AnimalNumber a = first; a < end; ++a)
      if (pedigree.BothParentsKnown(a))
        Mark(sireOf[numberOf[pedigree.sire[a]]]);
  });
  std::vector<AnimalNumber> sireParent{0};
  for (AnimalNumber p = 1; p <= parentCount; ++p)
    if (sireOf[p] != 0) {
      sireOf[p] = static_cast<AnimalNumber>(sireParent.size());
      sireParent.push_back(p);
    }
  const std::size_t sireCount = sireParent.size() - 1;

  // Each range of animals counts its offspring of each sire and their youngest dam in a table
  // of its own, where the tables together stay a small share of the pedigree's memory (many
  // sires take fewer ranges).
  struct Tally {
    AnimalNumber offspring = 0, youngestMate = 0;
  };
  constexpr std::size_t TallyBytesPerAnimal = 4;
  const AnimalRanges tallied(
      count, std::min(animals.Count(), std::max<std::size_t>(1, TallyBytesPerAnimal * count / ((sireCount + 1) * sizeof(Tally)))));
  std::vector<Tally> tally(tallied.Count() * (sireCount + 1));
  tallied.Run(pool, [&](std::size_t range, AnimalNumber first, AnimalNumber end) {
    Tally* const own = tally.data() + range * (sireCount + 1);
    for (AnimalNumber a = first; a < end; ++a) {
      if (!pedigree.BothParentsKnown(a)) continue;
      Tally& t = own[sireOf[numberOf[pedigree.sire[a]]]];
      ++t.offspring;
      t.youngestMate = std::max(t.youngestMate, numberOf[pedigree.dam[a]]);
    }
  });

  // Each sire with his round and youngest mate.
  struct Sire {
    std::uint32_t round;
    AnimalNumber youngestMate, sire;
  };
  std::vector<Sire> sires(sireCount);
  for (std::size_t s = 1; s <= sireCount; ++s) {
    AnimalNumber youngest = 0;
    for (std::size_t range = 0; range < tallied.Count(); ++range)
      youngest = std::max(youngest, tally[range * (sireCount + 1) + s].youngestMate);
    sires[s - 1] = {roundOf(sireParent[s]), youngest, sireParent[s]};
  }
  settled = {};
  std::sort(sires.begin(), sires.end(), [](const Sire& a, const Sire& b) {
    if (a.round != b.round) return a.round < b.round;
    return a.youngestMate != b.youngestMate ? a.youngestMate < b.youngestMate : a.sire < b.sire;
  });

  SirePlan plan;
  plan.sire.reserve(sires.size());
  plan.offspringStart.assign(sires.size() + 1, 0);
  // Each range's tally of a sire becomes the place of the range's first offspring of his, so
  // that his offspring stay in the pedigree's order.
  std::size_t place = 0;
  for (std::size_t k = 0; k < sires.size(); ++k) {
    plan.sire.push_back(sires[k].sire);
    plan.offspringStart[k] = place;
    const AnimalNumber s = sireOf[sires[k].sire];
    for (std::size_t range = 0; range < tallied.Count(); ++range)
      place += std::exchange(tally[range * (sireCount + 1) + s].offspring, static_cast<AnimalNumber>(place));
    if (k == 0 || sires[k].round != sires[k - 1].round) plan.roundStart.push_back(plan.batchStart.size());
    if (k == 0 || sires[k].round != sires[k - 1].round || k - plan.batchStart.back() == SiresPerBatch)
      plan.batchStart.push_back(k);
  }
  plan.offspringStart[sires.size()] = place;
  plan.batchStart.push_back(sires.size());
  plan.roundStart.push_back(plan.batchStart.size() - 1);
  plan.offspring.resize(place);

  tallied.Run(pool, [&](std::size_t range, AnimalNumber first, AnimalNumber end) {
    Tally* const own = tally.data() + range * (sireCount + 1);
    for (AnimalNumber a = first; a < end; ++a)
      if (pedigree.BothParentsKnown(a))
        plan.offspring[own[sireOf[numberOf[pedigree.sire[a]]]].offspring++] = {a, numberOf[pedigree.dam[a]], numberOf[a]};
  });
  return plan;
}

}  // namespace inbreed::batch
