// The tables of `stats` (which `report` offers for download too): the cohorts, the reference
// population, the coancestry within and between cohorts, each animal's mean kinship, the
// generation intervals and the rate of inbreeding, each as CSV and the diversity tables as
// their part of the JSON object.
#pragma once

#include <string>

#include "batch/CsvWriter.h"
#include "batch/PedigreeTable.h"
#include "batch/engine/PopulationFigures.h"

namespace inbreed::batch {

// A number as CsvWriter writes it, or "" (undefined) or "inf".
void WriteFigure(CsvWriter& out, double value);

// The columns each cohort gets: sires and dams used, and Ne from the increase in coancestry
// (sires, dams, mean_delta_C, delta_C_pairs, Ne_coancestry, Ne_coancestry_standard_error).
void WriteCohortDiversity(CsvWriter& out, const CohortRow& row);
std::string CohortDiversityJson(const CohortRow& row, int digits);  // starts with ", "

// The main table of `stats`, one line a cohort, and the reference population's figures.
void WriteCohorts(CsvWriter& out, const PopulationFigures& figures);
void WriteOrigin(CsvWriter& out, const PopulationFigures& figures);

void WriteCoancestry(CsvWriter& out, const PopulationFigures& figures);
// Every animal's mean kinship with the reference population, lowest first (the order in which
// a conservation programme would use them), equal ones in input order.
void WriteMeanKinship(CsvWriter& out, const PedigreeTable& table, const PopulationFigures& figures);
// By cohort and for all animals, each pathway with pairs (the four by the offspring's sex
// only with `withSexes`).
void WriteGenerationIntervals(CsvWriter& out, const PopulationFigures& figures, bool withSexes);
void WriteInbreedingRate(CsvWriter& out, const PopulationFigures& figures);

// The JSON members "coancestry", "generation_intervals" (with birth years) and
// "inbreeding_rate", each line starting with ",\n  ".
std::string DiversityJson(const PopulationFigures& figures, bool withBirthYears, bool withSexes, int digits);

}  // namespace inbreed::batch
