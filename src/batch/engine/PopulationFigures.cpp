// Animals are grouped by cohort value with a small table of the values seen; consecutive
// animals usually share a value, so the last one found is tried first.
#include "batch/engine/PopulationFigures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

namespace {

bool ReadNumber(std::string_view text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string FigureText(double value) {
  if (std::isnan(value)) return "";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

PopulationFigures ComputePopulationFigures(const SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                                           const std::vector<std::string_view>& cohortOf,
                                           std::vector<AnimalNumber> reference, std::string referenceName,
                                           BirthsAndSexes traits, WorkerPool* pool) {
  const AnimalNumber count = pedigree.Count();
  PopulationFigures figures;
  figures.depth = TracePedigreeDepth(pedigree);

  // Cohort index of every animal, in order of first appearance.
  std::vector<std::uint32_t> cohort(count + 1, 0);
  std::vector<std::string_view> labels;
  constexpr std::uint32_t Unknown = 0xffffffff;
  if (cohortOf.empty()) {
    labels.push_back("all");
  } else {
    std::unordered_map<std::string_view, std::uint32_t> index;
    std::string_view last;
    std::uint32_t lastIndex = Unknown;
    for (AnimalNumber a = 1; a <= count; ++a) {
      const std::string_view value = cohortOf[a];
      if (value.empty()) {
        cohort[a] = Unknown;
        continue;
      }
      if (lastIndex == Unknown || value != last) {
        const auto [place, added] = index.try_emplace(value, static_cast<std::uint32_t>(labels.size()));
        if (added) labels.push_back(value);
        last = value;
        lastIndex = place->second;
      }
      cohort[a] = lastIndex;
    }
  }

  // Cohort order: by number when every value is one, else by text.
  std::vector<std::uint32_t> order(labels.size());
  for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  std::vector<double> numbers(labels.size());
  bool numeric = true;
  for (std::size_t k = 0; k < labels.size() && numeric; ++k) numeric = ReadNumber(labels[k], numbers[k]);
  std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    return numeric ? numbers[x] < numbers[y] : labels[x] < labels[y];
  });
  std::vector<std::uint32_t> rank(labels.size() + 1);
  for (std::uint32_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
  rank[labels.size()] = static_cast<std::uint32_t>(labels.size());  // unknown, last

  // The animals of each cohort, grouped by a counting sort.
  const std::size_t groups = labels.size() + 1;
  std::vector<std::size_t> start(groups + 1, 0);
  for (AnimalNumber a = 1; a <= count; ++a) {
    if (cohort[a] == Unknown) cohort[a] = static_cast<std::uint32_t>(labels.size());
    cohort[a] = rank[cohort[a]];
    ++start[cohort[a] + 1];
  }
  for (std::size_t g = 0; g < groups; ++g) start[g + 1] += start[g];
  std::vector<AnimalNumber> grouped(count);
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (AnimalNumber a = 1; a <= count; ++a) grouped[next[cohort[a]]++] = a;
  }
  cohort = {};

  std::vector<std::span<const AnimalNumber>> members;
  for (std::size_t g = 0; g < groups; ++g) {
    const std::span<const AnimalNumber> animals(grouped.data() + start[g], start[g + 1] - start[g]);
    const bool known = g < labels.size();
    if (!known && animals.empty()) continue;
    members.push_back(animals);
    figures.cohorts.push_back({known ? std::string(labels[order[g]]) : "unknown", known, {}, {}, {}});
    if (known && g + 1 == labels.size() && reference.empty() && referenceName.empty()) {
      reference.assign(animals.begin(), animals.end());
      referenceName = cohortOf.empty() ? "all animals" : "cohort " + std::string(labels[order[g]]);
    }
  }
  // Each cohort's figures on a thread of its own; with birth years, the generation intervals
  // over every animal beside them.
  WorkerPool alone(1);
  WorkerPool& shared = pool != nullptr ? *pool : alone;
  const bool withYears = !traits.born.empty();
  shared.Run(0, members.size() + (withYears ? 1 : 0), [&](std::size_t c, unsigned) {
    if (c == members.size()) {
      figures.allParents = SummarizeParents(pedigree, grouped, traits.born, traits.sex);
      return;
    }
    figures.cohorts[c].figures = SummarizeCohort(members[c], inbreeding, figures.depth);
    figures.cohorts[c].parents = SummarizeParents(pedigree, members[c], traits.born, traits.sex);
  });
  figures.reference = referenceName;
  figures.origin = TraceGeneOrigin(pedigree, reference, {}, pool);
  figures.coancestry = ComputeCoancestry(pedigree, inbreeding, members, reference, pool);
  const std::vector<CoancestryIncrease> increases =
      IncreaseInCoancestry(pedigree, inbreeding, figures.depth.equivalentGenerations, members, pool);
  for (std::size_t c = 0; c < figures.cohorts.size(); ++c) figures.cohorts[c].increase = increases[c];
  if (withYears) {
    figures.rate = RateOfInbreeding(inbreeding, traits.born, figures.allParents.intervals[AnyPathway].mean);
  }
  return figures;
}

}  // namespace inbreed::batch
