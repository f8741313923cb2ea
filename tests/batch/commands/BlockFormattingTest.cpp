// Formatting on every thread: the items come out whole and in order over many rounds, and no
// block holds more items than the bounds on what is formatted at once allow (a fixed number,
// and a share of a small output), whatever the threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "batch/BlockFormatting.h"

namespace inbreed::batch::testing {
namespace {

TEST(BlockFormatting, ItemsInOrderWithinTheBoundOnAnyNumberOfThreads) {
  // Items, and the most of them in flight.
  const std::pair<std::size_t, std::size_t> cases[] = {
      {3 * ItemsInFlight + 17, ItemsInFlight}, {100000, ItemsInFlight}, {3 * ItemsInFlight, ItemsInFlight / 3}};
  for (const auto& [count, inFlight] : cases) {
    for (const unsigned threads : {1u, 3u, 16u}) {
      WorkerPool pool(threads);
      Progress progress(threads);
      std::size_t largest = 0, next = 0;
      bool inOrder = true;
      FormatInBlocks(
          pool, count, std::size_t{1} << 20, std::vector<std::size_t>(),
          [](std::size_t first, std::size_t end, std::vector<std::size_t>& block) {
            for (std::size_t item = first; item < end; ++item) block.push_back(item);
          },
          [&](const std::vector<std::size_t>& block) {
            largest = std::max(largest, block.size());
            for (const std::size_t item : block) inOrder = inOrder && item == next++;
            return true;
          },
          progress, "writing", inFlight);
      EXPECT_TRUE(inOrder) << threads << " threads, " << count << " items";
      EXPECT_EQ(next, count) << threads << " threads, " << count << " items";
      // Two sets of a few blocks per thread (one on one thread) are in flight at once (each
      // block one item over its share at most, from the rounding up).
      const std::size_t blocks = 2 * (threads == 1 ? 1 : BlocksPerThread * threads);
      EXPECT_LE(blocks * largest, std::min(inFlight, count / ShareInFlight + blocks))
          << threads << " threads, " << count << " items";
    }
  }
}

}  // namespace
}  // namespace inbreed::batch::testing
