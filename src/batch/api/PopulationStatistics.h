// The figures of `inbreed stats` computed once for the command and the bindings: by cohort, of
// the reference population, of coancestry, generation intervals and the rate of inbreeding,
// each animal's ancestral and partial inbreeding; and the rows of its further tables in the
// order the command writes them, so that a table in R or Python is the command's file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/Pedigree.h"
#include "batch/engine/AncestralInbreeding.h"
#include "batch/engine/PartialInbreeding.h"
#include "batch/engine/PopulationFigures.h"

namespace inbreed::api {

// The founders named for partial inbreeding, each once, in the order named; a name that is no
// animal of the pedigree, or one with a known parent, is refused (a usage error that starts
// with `option`, the name of what gave them).
Outcome FindFounders(const batch::PedigreeTable& table, const std::vector<std::string>& names,
                     std::string_view option, std::vector<AnimalNumber>& founders);

// The cohorts' figures and everything computed with them, from every animal's inbreeding and
// what was read beside the pedigree (cohorts, reference, birth years and sexes).
batch::PopulationFigures PopulationFiguresOf(const batch::PedigreeTable& table, const std::vector<double>& inbreeding,
                                             const batch::PopulationInput& input, batch::WorkerPool& pool);

struct AncestralSettings {
  std::uint32_t replicates = 1000;  // of the gene drop for Kalinowski's split
  std::uint64_t seed = 1;
  std::vector<AnimalNumber> founders;  // whose part of each animal's F is wanted
};

// Each animal's ancestral and partial inbreeding (n + 1 entries each).
struct AncestralFigures {
  std::vector<double> ballou;
  batch::GeneDropCounts drop;
  batch::PartialInbreeding partial;  // by the order of the settings' founders
};
// `progress` is told the stage ("dropping genes", "computing partial inbreeding") and the
// share done, on the calling thread; it may throw to stop the work.
AncestralFigures ComputeAncestralFigures(const batch::SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                                         const AncestralSettings& settings, batch::WorkerPool& pool,
                                         const std::function<void(std::string_view, double)>& progress);

// Every animal, lowest mean kinship with the reference population first (the order in which a
// conservation programme would use them), equal ones in input order.
std::vector<AnimalNumber> MeanKinshipOrder(const batch::PedigreeTable& table, const batch::PopulationFigures& figures);

// Calls visit(x, y, value) for each pair of cohorts x <= y (indices into figures.cohorts) whose
// coancestry is known.
void ForCohortPairs(const batch::PopulationFigures& figures,
                    const std::function<void(std::size_t, std::size_t, double)>& visit);

// Calls visit(cohort label, pathway, interval) for each cohort, then "all", on each pathway
// with pairs (the four by the offspring's sex only `withSexes`).
void ForIntervals(const batch::PopulationFigures& figures, bool withSexes,
                  const std::function<void(const std::string&, std::size_t, const batch::Interval&)>& visit);

// What `inbreed stats` computes on a pedigree read by ReadPedigree, with the request's cohort
// and reference options; each animal's ancestral figures when `animals` is set (the command's
// --animals), with `partial` naming the founders.
struct StatisticsOptions {
  bool animals = true;
  std::uint32_t replicates = 1000;
  std::uint64_t seed = 1;
  std::vector<std::string> partial;
};
struct PopulationStats {
  std::vector<double> inbreeding;
  batch::PopulationFigures figures;
  bool withBirthYears = false, withSexes = false;
  AncestralSettings ancestralSettings;
  AncestralFigures ancestral;  // empty without `animals`
};
Outcome Statistics(const Request& request, const Pedigree& pedigree, const StatisticsOptions& options,
                   PopulationStats& stats);

}  // namespace inbreed::api
