// The ranked set's searches against a plain ordered set: members spread over many words and
// summary words, with long empty stretches between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <set>

#include "batch/engine/RankedSet.h"

namespace inbreed::batch {
namespace {

TEST(RankedSet, BelowFindsTheLargestMemberUnderEveryNumberDownToAFloor) {
  constexpr std::uint32_t Bound = 300'000;
  std::mt19937 random(7);
  RankedSet set(Bound);
  std::set<std::uint32_t> members;
  // Clusters of members far apart, one at a word's last bit and one in a summary word's last word.
  for (const std::int64_t centre : {5, 4'095, 70'000, 200'000, 299'990})
    for (int k = 0; k < 40; ++k) {
      const std::int64_t member = centre + static_cast<std::int64_t>(random() % 200) - 100;
      members.insert(static_cast<std::uint32_t>(std::clamp<std::int64_t>(member, 1, Bound - 1)));
    }
  members.insert(63);
  members.insert(4095);
  for (const std::uint32_t m : members) set.Add(m);
  for (std::uint32_t n = 0; n < Bound; ++n) {
    const auto next = members.lower_bound(n);
    const std::uint32_t below = next == members.begin() ? 0 : *std::prev(next);
    ASSERT_EQ(set.Below(n), below) << n;
    for (const std::uint32_t reach : {1u, 70u, 5'000u, 70'000u}) {
      const std::uint32_t floor = n > reach ? n - reach : 0;
      ASSERT_EQ(set.Below(n, floor), below >= floor ? below : 0) << n << " down to " << floor;
    }
  }
  set.Clear();
  EXPECT_EQ(set.Below(Bound - 1), 0u);
}

}  // namespace
}  // namespace inbreed::batch
