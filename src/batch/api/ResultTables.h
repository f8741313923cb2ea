// Results as named tables of named columns, for the bindings to turn into R data frames and
// pandas DataFrames: the tables of `inbreed stats`, with the command's table and column
// names, and its rows in the command's order, so that each is the command's file.
#pragma once

#include <string>
#include <vector>

#include "batch/PopulationStatistics.h"

namespace inbreed::api {

struct ResultColumn {
  enum class Kind {
    Number,  // NaN where undefined, infinity where without bound
    Count,   // whole numbers, held as doubles
    Text,
    Flag,    // 0 or 1
  };
  std::string name;
  Kind kind = Kind::Number;
  std::vector<double> numbers;     // Number, Count and Flag
  std::vector<std::string> texts;  // Text
};

struct ResultTable {
  std::string name;
  std::vector<ResultColumn> columns;
};

// "cohorts", "reference" (the command's origin file), "coancestry", "mean_kinship", with birth
// years "generation_intervals" and "inbreeding_rate", and with the animals' figures
// "animals" (the command's --animals file, F_partial_NAME for each founder).
std::vector<ResultTable> StatisticsTables(const PopulationStats& stats, const batch::PedigreeTable& table);

}  // namespace inbreed::api
