// Output formatted on every thread of a job's pool: the items (lines, matrix rows) are cut into
// blocks, a round of a few blocks per thread is formatted while the round before is written,
// and the blocks' texts are handed on in order, so the bytes are the same on any number of
// threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "batch/CsvWriter.h"
#include "batch/Progress.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

// Formats items [0, count) in blocks of at most `blockItems` (smaller when that many would leave
// threads without a block, or would keep more than ItemsInFlight items formatted at once on
// many threads, but not below a few dozen items): `format(first, end, block)` appends the
// text of items [first, end) to `block`, which starts each time as a copy of `empty`, and runs
// on any of the pool's threads at once with other blocks and with `write` (it must touch
// nothing shared but what it reads). `write(block)` gets the blocks in item order, one call at
// a time, on any one of the pool's threads, and returns whether to go on (false once the output
// has stopped). `progress` is told the share written under `what`.
//
// The blocks are in two sets of one round each: while the pool formats a round into one set,
// one of its threads writes the round before from the other, so that the writing (a copy into
// the system's pages, on one thread) and the formatting (on the others) overlap. A round holds
// four blocks a thread, so that the thread that writes takes fewer blocks than the others
// rather than the round waiting for it to format a whole block after the writing.
// At most this many items formatted and waiting at once, over both sets of blocks: about 10 MB
// of lines of inbreeding, whatever the number of threads.
constexpr std::size_t ItemsInFlight = std::size_t{1} << 18;

template <typename Block, typename Format, typename Write>
void FormatInBlocks(WorkerPool& pool, std::size_t count, std::size_t blockItems, const Block& empty, Format&& format,
                    Write&& write, Progress& progress, std::string_view what = "writing") {
  constexpr std::size_t FewestItems = 64;
  constexpr std::size_t BlocksPerThread = 4;
  const std::size_t roundBlocks = pool.Threads() > 1 ? BlocksPerThread * pool.Threads() : 1;
  std::vector<Block> sets[2] = {std::vector<Block>(roundBlocks, empty), std::vector<Block>(roundBlocks, empty)};
  blockItems = std::max<std::size_t>(
      1, std::min({blockItems, std::max(FewestItems, count / (2 * roundBlocks) + 1),
                   std::max(FewestItems, ItemsInFlight / (2 * roundBlocks))}));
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
