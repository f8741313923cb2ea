// Inbreeding by sire: the inbreeding of an offspring is half the relationship of its parents,
// so one relationship column of a sire gives the inbreeding of all his offspring at once.
// Columns need the inbreeding of the sire's ancestors, so sires are taken in rounds: a sire's
// round comes after the rounds that settle every ancestor of his.
#include "batch/engine/Inbreeding.h"

#include <algorithm>
#include <cstdint>

#include "batch/engine/RelationshipColumns.h"

namespace inbreed::batch {

namespace {

struct SireWork {
  std::uint32_t round;
  AnimalNumber sire;
  std::size_t firstOffspring;  // where his offspring with both parents known start in `offspring`
  AnimalNumber youngestDam;
};

}  // namespace

std::vector<double> ComputeInbreeding(const SortedPedigree& pedigree, std::vector<double> inbreeding,
                                      const std::function<void(double)>& progress) {
  // `inbreeding` starts as the known inbreeding and is completed in place.
  const AnimalNumber count = pedigree.Count();
  inbreeding[0] = 0.0;

  // settled[a]: the last round in which the inbreeding of `a` or of an ancestor of `a` becomes
  // known (0: all given from the start). The round of a sire is one past that of his parents.
  std::vector<std::uint32_t> settled(count + 1, 0);
  std::vector<AnimalNumber> offspringCount(count + 2, 0);
  for (AnimalNumber a = 1; a <= count; ++a) {
    const AnimalNumber sire = pedigree.sire[a], dam = pedigree.dam[a];
    std::uint32_t round = std::max(settled[sire], settled[dam]);
    if (pedigree.BothParentsKnown(a)) {
      inbreeding[a] = 0.0;
      const std::uint32_t sireRound = 1 + std::max(settled[pedigree.sire[sire]], settled[pedigree.dam[sire]]);
      round = std::max(round, sireRound);
      ++offspringCount[sire + 1];
    }
    settled[a] = round;
  }

  // Offspring with both parents known, grouped by sire (prefix sums make the group bounds).
  std::vector<SireWork> sires;
  for (AnimalNumber s = 1; s <= count; ++s) {
    if (offspringCount[s + 1] != 0)
      sires.push_back({1 + std::max(settled[pedigree.sire[s]], settled[pedigree.dam[s]]), s, 0, 0});
    offspringCount[s + 1] += offspringCount[s];
  }
  settled = {};
  std::vector<AnimalNumber> offspring(offspringCount[count + 1]);
  {
    std::vector<AnimalNumber> next(offspringCount.begin(), offspringCount.end() - 1);
    for (AnimalNumber a = 1; a <= count; ++a)
      if (pedigree.BothParentsKnown(a)) offspring[next[pedigree.sire[a]]++] = a;
  }
  for (SireWork& work : sires) {
    work.firstOffspring = offspringCount[work.sire];
    for (AnimalNumber i = offspringCount[work.sire]; i < offspringCount[work.sire + 1]; ++i)
      work.youngestDam = std::max(work.youngestDam, pedigree.dam[offspring[i]]);
  }
  // Within a round, sires whose dams reach about as far down the pedigree share a pass.
  std::sort(sires.begin(), sires.end(), [](const SireWork& a, const SireWork& b) {
    return a.round != b.round ? a.round < b.round : a.youngestDam < b.youngestDam;
  });

  RelationshipColumns columns(pedigree, inbreeding);
  std::size_t done = 0;
  while (done < sires.size()) {
    std::size_t end = done;
    AnimalNumber lanes[RelationshipColumns::Lanes];
    AnimalNumber upTo = 0;
    while (end < sires.size() && end - done < RelationshipColumns::Lanes && sires[end].round == sires[done].round) {
      lanes[end - done] = sires[end].sire;
      upTo = std::max(upTo, sires[end].youngestDam);
      ++end;
    }
    columns.Compute(std::span<const AnimalNumber>(lanes, end - done), upTo);
    for (std::size_t k = done; k < end; ++k) {
      const int lane = static_cast<int>(k - done);
      const SireWork& work = sires[k];
      for (std::size_t i = work.firstOffspring; i < offspringCount[work.sire + 1]; ++i)
        inbreeding[offspring[i]] = 0.5 * columns.Relationship(lane, pedigree.dam[offspring[i]]);
    }
    done = end;
    if (progress) progress(static_cast<double>(done) / static_cast<double>(sires.size()));
  }
  return inbreeding;
}

}  // namespace inbreed::batch
