// Output formatted on every thread of a job's pool: the items (lines, matrix rows) are cut into
// blocks, a round of one block per thread is formatted while the round before is written, and
// the blocks' texts are handed on in order, so the bytes are the same on any number of threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "batch/CsvWriter.h"
#include "batch/Progress.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

// Formats items [0, count) in blocks of at most `blockItems` (smaller when that many would keep
// more than a quarter of the items, or more than `inFlight`, formatted at once on many threads,
// but not below a few dozen items): `format(first, end, block)` appends the
// text of items [first, end) to `block`, which starts each time as a copy of `empty`, and runs
// on any of the pool's threads at once with other blocks and with `write` (it must touch
// nothing shared but what it reads). `write(block)` gets the blocks in item order, one call at
// a time, on any one of the pool's threads, and returns whether to go on (false once the output
// has stopped). `progress` is told the share written under `what`. Items of several lines each
// take a smaller `inFlight` than ItemsInFlight, so that as many bytes are held.
//
// The blocks are in two sets of one round each: while the pool formats a round into one set,
// one of its threads writes the round before from the other, so that the writing (a copy into
// the system's pages, on one thread) and the formatting (on the others) overlap. A round has a
// few blocks per thread, taken as threads come: on a busy machine a thread that the system
// holds back keeps a small block from the round's end, not a whole thread's share. On one
// thread a round is one block.
// At most this many items formatted and waiting at once, over both sets of blocks: about 10 MB
// of lines of inbreeding, whatever the number of threads.
constexpr std::size_t ItemsInFlight = std::size_t{1} << 18;
// Nor more than this share of all the items: a small output goes out in a few rounds instead of
// being held whole in the blocks of many threads (at 10^5 lines on 15 threads 1 MB in flight
// instead of the whole 4.6 MB); from some 10^6 items on ItemsInFlight is the smaller bound.
constexpr std::size_t ShareInFlight = 4;
// Blocks of a round per thread of the pool.
constexpr std::size_t BlocksPerThread = 4;

template <typename Block, typename Format, typename Write>
void FormatInBlocks(WorkerPool& pool, std::size_t count, std::size_t blockItems, const Block& empty, Format&& format,
                    Write&& write, Progress& progress, std::string_view what = "writing",
                    std::size_t inFlight = ItemsInFlight) {
  constexpr std::size_t FewestItems = 64;
  const std::size_t roundBlocks = pool.Threads() == 1 ? 1 : BlocksPerThread * pool.Threads();
  std::vector<Block> sets[2] = {std::vector<Block>(roundBlocks, empty), std::vector<Block>(roundBlocks, empty)};
  blockItems = std::max<std::size_t>(
      1, std::min({blockItems, std::max(FewestItems, count / (ShareInFlight * 2 * roundBlocks) + 1),
                   std::max(FewestItems, inFlight / (2 * roundBlocks))}));
  const std::size_t roundItems = roundBlocks * blockItems;
  const std::size_t rounds = (count + roundItems - 1) / roundItems;
  std::size_t formatted = 0;  // blocks of the round before, waiting in the other set
  bool going = true;          // set by the writing task alone, read between rounds
  for (std::size_t round = 0; round <= rounds && going; ++round) {
    std::vector<Block>& formatting = sets[round % 2];
    const std::vector<Block>& written = sets[(round + 1) % 2];
    const std::size_t first = round * roundItems;
    const std::size_t blocksUsed = round < rounds ? std::min(roundBlocks, (count - first + blockItems - 1) / blockItems) : 0;
    const std::size_t toWrite = formatted, writing = toWrite > 0 ? 1 : 0;
    pool.Run(0, writing + blocksUsed, [&](std::size_t item, unsigned) {
      if (item < writing) {
        for (std::size_t block = 0; block < toWrite && going; ++block) going = write(written[block]);
        return;
      }
      const std::size_t block = item - writing;
      const std::size_t from = first + block * blockItems;
      formatting[block] = empty;
      format(from, std::min(count, from + blockItems), formatting[block]);
    });
    formatted = blocksUsed;
    if (writing != 0)
      progress.Show(what, static_cast<double>(std::min(count, first)) / static_cast<double>(count));
  }
}

// CSV lines [0, count) formatted so, by `format(first, end, text)` into a CsvText with the
// digits of `csv`, and written to `csv`.
template <typename Format>
void FormatCsvInBlocks(WorkerPool& pool, std::size_t count, CsvWriter& csv, Progress& progress, Format&& format) {
  constexpr std::size_t BlockLines = 16384;
  FormatInBlocks(pool, count, BlockLines, CsvText(csv.Digits()), format,
                 [&csv](const CsvText& block) {
                   csv.Lines(block);
                   return !csv.Stopped();
                 },
                 progress);
}

}  // namespace inbreed::batch
