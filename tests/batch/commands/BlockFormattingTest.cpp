// Formatting on every thread: the items come out whole and in order over many rounds, and no
// block holds more items than the bound on what is formatted at once allows, whatever the
// threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "batch/BlockFormatting.h"

namespace inbreed::batch::testing {
namespace {

TEST(BlockFormatting, ItemsInOrderWithinTheBoundOnAnyNumberOfThreads) {
  const std::size_t count = 3 * ItemsInFlight + 17;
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
        progress);
    EXPECT_TRUE(inOrder) << threads << " threads";
    EXPECT_EQ(next, count) << threads << " threads";
    // Two sets of at least one block per thread are in flight at once.
    EXPECT_LE(2 * threads * largest, ItemsInFlight) << threads << " threads";
  }
}

}  // namespace
}  // namespace inbreed::batch::testing
