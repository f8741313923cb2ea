// Each pass reaches down the pedigree only as far as the youngest of the other group. Each
// column set takes every `sets`-th block of a window, so which set computes a block does not
// depend on the threads' timing.
#include "batch/engine/RelationshipsAcross.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "batch/engine/RelationshipColumns.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

void RelationshipWindows(const SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                         std::span<const AnimalNumber> columns, std::span<const AnimalNumber> others,
                         WorkerPool& pool,
                         const std::function<void(std::size_t, std::size_t, std::span<const double>)>& visit,
                         const AcrossSettings& settings) {
  if (others.empty() || columns.empty()) return;
  constexpr std::size_t Lanes = RelationshipColumns::Lanes;
  const std::size_t blocks = (columns.size() + Lanes - 1) / Lanes;
  const std::size_t sets = ColumnSets(settings.roomBytes, pedigree.Count(), pool.Threads(), blocks);
  std::vector<std::unique_ptr<RelationshipColumns>> passes;
  for (std::size_t set = 0; set < sets; ++set) passes.push_back(std::make_unique<RelationshipColumns>(pedigree, inbreeding));
  const AnimalNumber upTo = *std::max_element(others.begin(), others.end());
  const std::size_t k = others.size();
  const std::size_t window = sets;  // blocks computed before they are handed on, one a set
  std::vector<double> values(window * Lanes * k);
  // The others in the pedigree's order, so that the columns are read in one sweep.
  std::vector<std::size_t> byNumber(k);
  std::iota(byNumber.begin(), byNumber.end(), std::size_t{0});
  std::sort(byNumber.begin(), byNumber.end(), [&](std::size_t a, std::size_t b) { return others[a] < others[b]; });
  for (std::size_t first = 0; first < blocks; first += window) {
    const std::size_t end = std::min(blocks, first + window);
    pool.Run(0, sets, [&](std::size_t set, unsigned) {
      RelationshipColumns& pass = *passes[set];
      for (std::size_t block = first + set; block < end; block += sets) {
        const std::size_t start = block * Lanes, used = std::min(Lanes, columns.size() - start);
        pass.Compute(columns.subspan(start, used), upTo);
        double* row = values.data() + (block - first) * Lanes * k;
        // Animal by animal, so that each one's lanes are fetched once.
        for (const std::size_t j : byNumber)
          for (std::size_t lane = 0; lane < used; ++lane) row[lane * k + j] = pass.Relationship(static_cast<int>(lane), others[j]);
      }
    });
    const std::size_t from = first * Lanes, count = std::min(columns.size(), end * Lanes) - from;
    visit(from, count, std::span<const double>(values.data(), count * k));
    if (settings.progress) settings.progress(static_cast<double>(end) / static_cast<double>(blocks));
  }
}

void RelationshipsAcross(const SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                         std::span<const AnimalNumber> columns, std::span<const AnimalNumber> others,
                         WorkerPool& pool, const std::function<void(std::size_t, std::span<const double>)>& visit,
                         const AcrossSettings& settings) {
  const std::size_t k = others.size();
  RelationshipWindows(
      pedigree, inbreeding, columns, others, pool,
      [&](std::size_t first, std::size_t count, std::span<const double> values) {
        for (std::size_t i = 0; i < count; ++i) visit(first + i, values.subspan(i * k, k));
      },
      settings);
}

}  // namespace inbreed::batch
