// The dense passes in a band: the same sums as the direct dense pass, in the same order, but
// with the values of only as many parents at once as a parent may lie behind its offspring
// (in parents' numbers), kept in a ring, and the sires' ancestors' scaled values in a list.
// Where parents are drawn from a recent part of a deep pedigree that mixes at random, the
// band is a small share of the range, and a batch's block shrinks from a value for every
// parent of the range to one for every ancestor and one for every place of the ring.
// Included by SireColumns.cpp alone, whose passes inline it for each instruction set.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>

#include "batch/engine/SireColumns.h"

namespace inbreed::batch {

inline std::size_t SireColumns::BandPlaces() {
  if (bandPlaces_ == 0) {
    // The farthest any parent lies behind its offspring, once for the pedigree.
    AnimalNumber farthest = 0;
    for (AnimalNumber p = 1; p <= parents_.Count(); ++p) {
      const ParentPair pair = parents_.parents[p];
      if (pair.sire != UnknownParent) farthest = std::max(farthest, p - pair.sire);
      if (pair.dam != UnknownParent) farthest = std::max(farthest, p - pair.dam);
    }
    bandPlaces_ = std::bit_ceil(static_cast<std::size_t>(farthest) + 1);
  }
  return bandPlaces_;
}

template <int Groups>
bool SireColumns::BandedRun(const SirePlan& plan, std::size_t first, std::size_t end, AnimalNumber youngest,
                            std::size_t directBytes, std::vector<double>& inbreeding) {
  using Values = LaneGroups<Groups>;
  const ParentPair* pairs = parents_.parents.data();
  std::uint8_t* touched = touched_.data();
  const std::uint8_t pass = pass_;
  // The sires' ancestors marked, youngest first, and counted: they size the list.
  for (std::size_t k = first; k < end; ++k) touched[plan.sire[k]] = pass;
  std::size_t ancestorCount = 0;
  AnimalNumber oldest = youngest;
  for (AnimalNumber animal = youngest; animal >= 1; --animal) {
    if (touched[animal] != pass) continue;
    ++ancestorCount;
    oldest = animal;
    const ParentPair pair = pairs[animal];
    touched[pair.sire] = pass;  // entry 0, the unknown parent, is never visited
    touched[pair.dam] = pass;
  }
  std::size_t mateCount = 0;
  AnimalNumber youngestMate = 0;
  for (std::size_t k = first; k < end; ++k)
    for (const Offspring& child : plan.OffspringOf(k))
      if (child.dam >= oldest) {
        ++mateCount;
        youngestMate = std::max(youngestMate, child.dam);
      }
  const std::size_t places = BandPlaces(), mask = places - 1;
  const std::size_t bytes =
      RoomBlock::Bytes<Values>(ancestorCount) + RoomBlock::Bytes<Values>(places) + RoomBlock::Bytes<Mate>(mateCount);
  if (4 * bytes > 3 * directBytes) {
    // Too little saved for the marking pass: the direct pass, its marks made afresh.
    if (++pass_ == 0) {
      std::fill(touched_.begin(), touched_.end(), 0);
      pass_ = 1;
    }
    return false;
  }
  RoomBlock block = Block(bytes, true);
  Values* scaled = block.Carve<Values>(ancestorCount);
  Values* ring = block.Carve<Values>(places);
  Mate* mates = block.Carve<Mate>(mateCount);
  for (std::size_t place = 0; place < places; ++place) ring[place] = ZeroGroups<Groups>;
  Mate* mate = mates;
  for (std::size_t k = first; k < end; ++k)
    for (const Offspring& child : plan.OffspringOf(k))
      if (child.dam >= oldest) {
        *mate++ = {child.dam, static_cast<std::uint32_t>(k - first), &child};
      } else {
        Settle(child, 0.0, inbreeding);
      }
  std::sort(mates, mates + mateCount, [](const Mate& a, const Mate& b) { return a.dam < b.dam; });
  // Each sire's one is added at his turn: his lane holds only zeros from the animals before
  // him, none of them his ancestor, so the sum is the one the direct pass starts from.
  struct Seed {
    AnimalNumber sire;
    std::uint32_t lane;
  };
  Seed seeds[WidestBatch];
  const std::size_t seedCount = end - first;
  assert(seedCount <= WidestBatch);
  for (std::size_t k = first; k < end; ++k) seeds[k - first] = {plan.sire[k], static_cast<std::uint32_t>(k - first)};
  std::sort(seeds, seeds + seedCount, [](const Seed& a, const Seed& b) { return a.sire > b.sire; });
  std::size_t nextSeed = 0;

  // T' e, youngest first: an animal's values wait in the ring at its place, which no other
  // animal still waiting shares (every one of them has an offspring visited, within the band
  // ahead of the animal visited now); once passed on and scaled, its place is cleared.
  std::size_t listed = 0;
  for (AnimalNumber animal = youngest; animal >= oldest; --animal) {
    if (touched[animal] != pass) continue;
    Values& carried = ring[animal & mask];
    for (; nextSeed < seedCount && seeds[nextSeed].sire == animal; ++nextSeed)
      carried.group[seeds[nextSeed].lane / Lanes][seeds[nextSeed].lane % Lanes] += 1.0;
    Values passed;
    for (int g = 0; g < Groups; ++g) passed.group[g] = carried.group[g] * HalfLanes;
    const ParentPair pair = pairs[animal];
    if (pair.sire != UnknownParent) AddTo(ring[pair.sire & mask], passed);
    if (pair.dam != UnknownParent) AddTo(ring[pair.dam & mask], passed);
    const double variance = parentVariance_[animal];
    Values& out = scaled[listed++];
    for (int g = 0; g < Groups; ++g) out.group[g] = carried.group[g] * variance;
    carried = ZeroGroups<Groups>;
  }
  assert(listed == ancestorCount && nextSeed == seedCount);

  // T w, oldest first, each row at its place in the ring, read by its offspring within the
  // band and by the mates' offspring at once.
  mate = mates;
  for (AnimalNumber animal = oldest; mateCount != 0 && animal <= youngestMate; ++animal) {
    const ParentPair pair = pairs[animal];
    const Values& own = animal <= youngest && touched[animal] == pass ? scaled[--listed] : ZeroGroups<Groups>;
    const Values& fromSire = pair.sire >= oldest ? ring[pair.sire & mask] : ZeroGroups<Groups>;
    const Values& fromDam = pair.dam >= oldest ? ring[pair.dam & mask] : ZeroGroups<Groups>;
    Values value;
    for (int g = 0; g < Groups; ++g) value.group[g] = own.group[g] + (fromSire.group[g] + fromDam.group[g]) * HalfLanes;
    ring[animal & mask] = value;
    for (; mate != mates + mateCount && mate->dam == animal; ++mate)
      Settle(*mate->child, 0.5 * value.group[mate->lane / Lanes][mate->lane % Lanes], inbreeding);
  }
  assert(mate == mates + mateCount);
  return true;
}

}  // namespace inbreed::batch
