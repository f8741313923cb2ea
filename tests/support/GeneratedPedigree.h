// A generated pedigree of yearly cohorts with birth years and sexes, for the tests of the
// population statistics and the report.
#pragma once

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace inbreed::batch::testing {

// A pedigree of yearly cohorts: each animal's sire one of a few males of the last three
// cohorts, its dam any female of the last four; some parents unknown. Animals alternate M, F.
struct GeneratedPedigree {
  std::string csv = "id,sire,dam,born,sex\n";
  std::map<std::string, int> born;
  std::vector<std::string> names;
};

inline GeneratedPedigree Generate(std::uint32_t cohorts, std::uint32_t perCohort, std::uint32_t seed) {
  GeneratedPedigree p;
  std::mt19937 random(seed);
  std::vector<std::vector<std::string>> males(cohorts), females(cohorts);
  for (std::uint32_t c = 0; c < cohorts; ++c) {
    for (std::uint32_t i = 0; i < perCohort; ++i) {
      const std::string name = "A" + std::to_string(c) + "_" + std::to_string(i);
      std::string sire, dam;
      if (c > 0) {
        const std::uint32_t sireCohort = c - 1 - random() % std::min(c, 3u);
        const std::uint32_t damCohort = c - 1 - random() % std::min(c, 4u);
        const auto& sires = males[sireCohort];
        const auto& dams = females[damCohort];
        if (random() % 20 != 0) sire = sires[random() % std::min<std::size_t>(sires.size(), 12)];
        if (random() % 20 != 0) dam = dams[random() % dams.size()];
      }
      const bool male = i % 2 == 0;
      (male ? males : females)[c].push_back(name);
      p.csv += name + "," + sire + "," + dam + "," + std::to_string(2000 + c) + "," + (male ? "M" : "F") + "\n";
      p.born[name] = static_cast<int>(2000 + c);
      p.names.push_back(name);
    }
  }
  return p;
}

}  // namespace inbreed::batch::testing
