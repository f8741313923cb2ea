// Each table is written from one list of its rows, so that its CSV and JSON forms hold the
// same figures.
#include "batch/DiversityTables.h"

#include <cmath>

#include "batch/JsonText.h"
#include "batch/PopulationStatistics.h"

namespace inbreed::batch {

void WriteFigure(CsvWriter& out, double value) {
  if (std::isfinite(value)) out.Number(value);
  else out.Field(FigureText(value));
}

void WriteCohortDiversity(CsvWriter& out, const CohortRow& row) {
  out.Field(std::to_string(row.parents.sires));
  out.Field(std::to_string(row.parents.dams));
  WriteFigure(out, row.increase.meanIncrease);
  out.Field(std::to_string(row.increase.pairs));
  WriteFigure(out, row.increase.effectiveSize);
  WriteFigure(out, row.increase.effectiveSizeError);
}

std::string CohortDiversityJson(const CohortRow& row, int digits) {
  return ", \"sires\": " + std::to_string(row.parents.sires) + ", \"dams\": " + std::to_string(row.parents.dams) +
         ", \"mean_delta_C\": " + JsonNumber(row.increase.meanIncrease, digits) +
         ", \"delta_C_pairs\": " + std::to_string(row.increase.pairs) +
         ", \"Ne_coancestry\": " + JsonNumber(row.increase.effectiveSize, digits) +
         ", \"Ne_coancestry_standard_error\": " + JsonNumber(row.increase.effectiveSizeError, digits);
}

void WriteCohorts(CsvWriter& out, const PopulationFigures& figures) {
  out.Line({"cohort", "animals", "mean_F", "mean_equivalent_generations", "mean_delta_F", "delta_F_animals", "Ne",
            "Ne_standard_error", "completeness_1", "completeness_2", "completeness_3", "completeness_4",
            "completeness_5", "sires", "dams", "mean_delta_C", "delta_C_pairs", "Ne_coancestry",
            "Ne_coancestry_standard_error"});
  for (const CohortRow& row : figures.cohorts) {
    const CohortFigures& f = row.figures;
    out.Field(row.label);
    out.Field(std::to_string(f.animals));
    WriteFigure(out, f.meanInbreeding);
    WriteFigure(out, f.meanEquivalentGenerations);
    WriteFigure(out, f.meanIncrease);
    out.Field(std::to_string(f.increaseAnimals));
    WriteFigure(out, f.effectiveSize);
    WriteFigure(out, f.effectiveSizeError);
    for (double share : f.meanCompleteness) WriteFigure(out, share);
    WriteCohortDiversity(out, row);
    out.EndLine();
  }
}

void WriteOrigin(CsvWriter& out, const PopulationFigures& figures) {
  const GeneOrigin& o = figures.origin;
  out.Line({"reference", "reference_animals", "founders", "fe", "ancestors", "fa", "genes_explained", "fa_complete",
            "mean_coancestry", "fg"});
  out.Field(figures.reference);
  out.Field(std::to_string(o.referenceAnimals));
  out.Field(std::to_string(o.founders));
  WriteFigure(out, o.effectiveFounders);
  out.Field(std::to_string(o.ancestors));
  WriteFigure(out, o.effectiveAncestors);
  WriteFigure(out, o.explained);
  out.Field(o.ancestorsComplete ? "yes" : "no");
  WriteFigure(out, figures.coancestry.referenceCoancestry);
  WriteFigure(out, figures.coancestry.founderGenomeEquivalents);
  out.EndLine();
}

void WriteCoancestry(CsvWriter& out, const PopulationFigures& figures) {
  out.Line({"cohort", "other_cohort", "mean_coancestry"});
  api::ForCohortPairs(figures, [&](std::size_t x, std::size_t y, double value) {
    out.Field(figures.cohorts[x].label);
    out.Field(figures.cohorts[y].label);
    WriteFigure(out, value);
    out.EndLine();
  });
}

void WriteMeanKinship(CsvWriter& out, const PedigreeTable& table, const PopulationFigures& figures) {
  const std::vector<double>& kinship = figures.coancestry.meanKinship;
  out.Line({"animal", "mean_kinship"});
  for (AnimalNumber a : api::MeanKinshipOrder(table, figures)) {
    if (out.Stopped()) break;
    out.Field(table.name[a]);
    WriteFigure(out, kinship[a]);
    out.EndLine();
  }
}

void WriteGenerationIntervals(CsvWriter& out, const PopulationFigures& figures, bool withSexes) {
  out.Line({"cohort", "pathway", "pairs", "interval", "standard_deviation"});
  api::ForIntervals(figures, withSexes, [&](const std::string& label, std::size_t pathway, const Interval& interval) {
    out.Field(label);
    out.Field(PathwayNames[pathway]);
    out.Field(std::to_string(interval.pairs));
    WriteFigure(out, interval.mean);
    WriteFigure(out, interval.standardDeviation);
    out.EndLine();
  });
}

void WriteInbreedingRate(CsvWriter& out, const PopulationFigures& figures) {
  const InbreedingRate& r = figures.rate;
  out.Line({"animals", "delta_F_per_year", "delta_F_per_year_standard_error", "generation_interval",
            "delta_F_per_generation", "delta_F_per_generation_standard_error", "Ne", "Ne_standard_error"});
  out.Field(std::to_string(r.animals));
  for (double value : {r.perYear, r.perYearError, r.interval, r.perGeneration, r.perGenerationError, r.effectiveSize,
                       r.effectiveSizeError})
    WriteFigure(out, value);
  out.EndLine();
}

std::string DiversityJson(const PopulationFigures& figures, bool withBirthYears, bool withSexes, int digits) {
  std::string json = ",\n  \"coancestry\": [";
  const char* separator = "\n";
  api::ForCohortPairs(figures, [&](std::size_t x, std::size_t y, double value) {
    json += separator;
    separator = ",\n";
    json += "    {\"cohort\": " + JsonText(figures.cohorts[x].label) + ", \"other_cohort\": " +
            JsonText(figures.cohorts[y].label) + ", \"mean_coancestry\": " + JsonNumber(value, digits) + "}";
  });
  json += "\n  ]";
  if (!withBirthYears) return json;
  json += ",\n  \"generation_intervals\": [";
  separator = "\n";
  api::ForIntervals(figures, withSexes, [&](const std::string& label, std::size_t pathway, const Interval& interval) {
    json += separator;
    separator = ",\n";
    json += "    {\"cohort\": " + JsonText(label) + ", \"pathway\": \"" + PathwayNames[pathway] +
            "\", \"pairs\": " + std::to_string(interval.pairs) + ", \"interval\": " + JsonNumber(interval.mean, digits) +
            ", \"standard_deviation\": " + JsonNumber(interval.standardDeviation, digits) + "}";
  });
  const InbreedingRate& r = figures.rate;
  json += "\n  ],\n  \"inbreeding_rate\": {\"animals\": " + std::to_string(r.animals) +
          ", \"delta_F_per_year\": " + JsonNumber(r.perYear, digits) +
          ", \"delta_F_per_year_standard_error\": " + JsonNumber(r.perYearError, digits) +
          ", \"generation_interval\": " + JsonNumber(r.interval, digits) +
          ", \"delta_F_per_generation\": " + JsonNumber(r.perGeneration, digits) +
          ", \"delta_F_per_generation_standard_error\": " + JsonNumber(r.perGenerationError, digits) +
          ", \"Ne\": " + JsonNumber(r.effectiveSize, digits) +
          ", \"Ne_standard_error\": " + JsonNumber(r.effectiveSizeError, digits) + "}";
  return json;
}

}  // namespace inbreed::batch
