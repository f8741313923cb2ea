// The HTML page of `inbreed report`: one self-contained file (styles inline, charts as inline
// SVG, every table downloadable as CSV from a data: link, no scripts, nothing fetched) that
// reads on a narrow screen and prints on A4.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/Findings.h"
#include "batch/engine/PopulationFigures.h"

namespace inbreed::batch {

struct InbredAnimal {
  std::string name, sire, dam, cohort;
  double inbreeding;
  std::string drawing;  // its pedigree as SVG
};

struct UsedSire {
  std::string name;
  std::size_t offspring;
  double meanOffspringInbreeding;
};

// Animals of a pedigree with errors that the figures leave out, for one reason.
struct LeftOutLines {
  std::string reason;
  std::size_t animals = 0;
  std::vector<std::uint32_t> lines;  // the first of their lines
};

struct ReportContent {
  std::string source;  // the pedigree file's name
  std::string_view lineWord = "line";
  const Findings* findings = nullptr;    // of the reading and the check
  std::vector<std::string> notes;        // how the file was read, for the check's section
  std::string summary;                   // the check's summary line
  bool hasErrors = false;
  std::vector<LeftOutLines> leftOut;     // with errors: what the figures are computed without
  int digits = 10;                       // decimals of the downloaded tables
  std::vector<std::string> histogramLabels;
  std::vector<double> histogramCounts;   // animals in each class of F
  const PopulationFigures* figures = nullptr;  // null when no animal is left to compute
  bool byCohort = false;                 // whether the cohorts come from a column
  bool withBirthYears = false, withSexes = false;
  std::vector<InbredAnimal> mostInbred;
  std::vector<UsedSire> mostUsedSires;
};

// Cohorts with fewer animals with a ΔF_i than this show their ΔF and Ne greyed: too few for
// a figure to rely on. They set neither a chart's scale nor its fitted line.
constexpr std::size_t FewIncreaseAnimals = 20;

std::string ReportPage(const ReportContent& content);

}  // namespace inbreed::batch
