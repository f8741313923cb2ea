// Inbreeding by sire: the inbreeding of an offspring is half the relationship of its parents,
// so one relationship column of a sire gives the inbreeding of all his offspring at once.
// Columns need the inbreeding of the sire's ancestors, so sires are taken in rounds: a sire's
// round comes after the rounds that settle every ancestor of his. A sire whose offspring's dams
// have few ancestors is traced through those alone, so lightly used sires cost little.
#include "batch/engine/Inbreeding.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "batch/engine/RelationshipColumns.h"

namespace inbreed::batch {

namespace {

struct SireWork {
  std::uint32_t round;
  AnimalNumber sire;
  std::size_t firstOffspring;  // where his offspring with both parents known start in `offspring`
  AnimalNumber youngestDam;
};

// How many animals a column pass streams through in the time tracing visits one animal
// (tracing jumps about the pedigree, a pass reads it in order), times the sires a pass serves.
constexpr std::size_t TraceCostInPassSteps = 32;
// Tracing a few hundred animals always costs less than setting up a pass.
constexpr std::size_t SmallestTraceBudget = 256;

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
  std::sort(sires.begin(), sires.end(), [](const SireWork& a, const SireWork& b) {
    return a.round != b.round ? a.round < b.round : a.youngestDam < b.youngestDam;
  });

  RelationshipColumns columns(pedigree, inbreeding);
  auto offspringOf = [&](const SireWork& work) {
    return std::span<const AnimalNumber>(offspring.data() + work.firstOffspring,
                                         offspringCount[work.sire + 1] - work.firstOffspring);
  };
  std::vector<AnimalNumber> dams;
  std::vector<const SireWork*> passed;  // the sires of a round left to the column passes
  std::size_t done = 0;
  while (done < sires.size()) {
    std::size_t end = done;
    while (end < sires.size() && sires[end].round == sires[done].round) ++end;

    // A sire whose dams have few ancestors is traced through them; the budget keeps tracing
    // to where it costs less than his share of a pass over the pedigree down to his youngest dam.
    passed.clear();
    for (std::size_t k = done; k < end; ++k) {
      const SireWork& work = sires[k];
      const std::span<const AnimalNumber> children = offspringOf(work);
      const std::size_t budget = std::max(SmallestTraceBudget, work.youngestDam / TraceCostInPassSteps);
      dams.clear();
      for (const AnimalNumber child : children) dams.push_back(pedigree.dam[child]);
      if (children.size() > budget || !columns.Trace(work.sire, dams, budget)) {
        passed.push_back(&work);
        continue;
      }
      for (const AnimalNumber child : children) inbreeding[child] = 0.5 * columns.Relationship(0, pedigree.dam[child]);
    }

    // The rest by columns, four sires a pass; within a round they are ordered by youngest dam,
    // so sires whose dams reach about as far down the pedigree share a pass.
    for (std::size_t first = 0; first < passed.size(); first += RelationshipColumns::Lanes) {
      const std::size_t used = std::min<std::size_t>(RelationshipColumns::Lanes, passed.size() - first);
      AnimalNumber lanes[RelationshipColumns::Lanes];
      AnimalNumber upTo = 0;
      for (std::size_t lane = 0; lane < used; ++lane) {
        lanes[lane] = passed[first + lane]->sire;
        upTo = std::max(upTo, passed[first + lane]->youngestDam);
      }
      columns.Compute(std::span<const AnimalNumber>(lanes, used), upTo);
      for (std::size_t lane = 0; lane < used; ++lane)
        for (const AnimalNumber child : offspringOf(*passed[first + lane]))
          inbreeding[child] = 0.5 * columns.Relationship(static_cast<int>(lane), pedigree.dam[child]);
    }
    done = end;
    if (progress) progress(static_cast<double>(done) / static_cast<double>(sires.size()));
  }
  return inbreeding;
}

}  // namespace inbreed::batch
