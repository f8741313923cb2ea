// Each table is filled row by row through one small builder, which keeps its columns of one
// length; the rows follow the command's writers (the same row lists of PopulationStatistics).
#include "batch/ResultTables.h"

#include <cassert>
#include <initializer_list>
#include <utility>

namespace inbreed::api {

namespace {

using Kind = ResultColumn::Kind;

class Builder {
 public:
  Builder(std::vector<ResultTable>& tables, std::string name) : tables_(tables), index_(tables.size()) {
    tables.push_back({std::move(name), {}});
  }
  // The columns, named and of their kind, in order; then the rows, a value of each.
  void Columns(std::initializer_list<std::pair<const char*, Kind>> columns) {
    for (const auto& [name, kind] : columns) Column(name, kind);
  }
  void Column(std::string name, Kind kind) { Table().columns.push_back({std::move(name), kind, {}, {}}); }
  Builder& Text(std::string_view text) {
    Next(Kind::Text).texts.emplace_back(text);
    return *this;
  }
  Builder& Number(double value) {
    Next(Kind::Number).numbers.push_back(value);
    return *this;
  }
  Builder& Count(std::size_t value) { return Number(static_cast<double>(value)); }

 private:
  ResultTable& Table() { return tables_[index_]; }
  // The column of the next value, which must hold values of its kind.
  ResultColumn& Next([[maybe_unused]] Kind kind) {
    ResultColumn& column = Table().columns[field_];
    assert((kind == Kind::Text) == (column.kind == Kind::Text));
    field_ = (field_ + 1) % Table().columns.size();
    return column;
  }
  std::vector<ResultTable>& tables_;
  std::size_t index_;
  std::size_t field_ = 0;
};

void Cohorts(std::vector<ResultTable>& tables, const batch::PopulationFigures& figures) {
  Builder out(tables, "cohorts");
  out.Columns({{"cohort", Kind::Text}, {"animals", Kind::Count}, {"mean_F", Kind::Number},
               {"mean_equivalent_generations", Kind::Number}, {"mean_delta_F", Kind::Number},
               {"delta_F_animals", Kind::Count}, {"Ne", Kind::Number}, {"Ne_standard_error", Kind::Number}});
  for (int g = 1; g <= batch::CompletenessGenerations; ++g)
    out.Column("completeness_" + std::to_string(g), Kind::Number);
  out.Columns({{"sires", Kind::Count}, {"dams", Kind::Count}, {"mean_delta_C", Kind::Number},
               {"delta_C_pairs", Kind::Count}, {"Ne_coancestry", Kind::Number},
               {"Ne_coancestry_standard_error", Kind::Number}});
  for (const batch::CohortRow& row : figures.cohorts) {
    const batch::CohortFigures& f = row.figures;
    out.Text(row.label).Count(f.animals).Number(f.meanInbreeding).Number(f.meanEquivalentGenerations);
    out.Number(f.meanIncrease).Count(f.increaseAnimals).Number(f.effectiveSize).Number(f.effectiveSizeError);
    for (const double share : f.meanCompleteness) out.Number(share);
    out.Count(row.parents.sires).Count(row.parents.dams).Number(row.increase.meanIncrease);
    out.Count(row.increase.pairs).Number(row.increase.effectiveSize).Number(row.increase.effectiveSizeError);
  }
}

void Reference(std::vector<ResultTable>& tables, const batch::PopulationFigures& figures) {
  Builder out(tables, "reference");
  out.Columns({{"reference", Kind::Text}, {"reference_animals", Kind::Count}, {"founders", Kind::Count},
               {"fe", Kind::Number}, {"ancestors", Kind::Count}, {"fa", Kind::Number},
               {"genes_explained", Kind::Number}, {"fa_complete", Kind::Flag}, {"mean_coancestry", Kind::Number},
               {"fg", Kind::Number}});
  const batch::GeneOrigin& o = figures.origin;
  out.Text(figures.reference).Count(o.referenceAnimals).Count(o.founders).Number(o.effectiveFounders);
  out.Count(o.ancestors).Number(o.effectiveAncestors).Number(o.explained).Number(o.ancestorsComplete ? 1 : 0);
  out.Number(figures.coancestry.referenceCoancestry).Number(figures.coancestry.founderGenomeEquivalents);
}

void Coancestry(std::vector<ResultTable>& tables, const batch::PopulationFigures& figures) {
  Builder out(tables, "coancestry");
  out.Columns({{"cohort", Kind::Text}, {"other_cohort", Kind::Text}, {"mean_coancestry", Kind::Number}});
  ForCohortPairs(figures, [&](std::size_t x, std::size_t y, double value) {
    out.Text(figures.cohorts[x].label).Text(figures.cohorts[y].label).Number(value);
  });
}

void MeanKinship(std::vector<ResultTable>& tables, const batch::PopulationFigures& figures,
                 const batch::PedigreeTable& table) {
  Builder out(tables, "mean_kinship");
  out.Columns({{"animal", Kind::Text}, {"mean_kinship", Kind::Number}});
  for (const AnimalNumber a : MeanKinshipOrder(table, figures))
    out.Text(table.name[a]).Number(figures.coancestry.meanKinship[a]);
}

void Intervals(std::vector<ResultTable>& tables, const batch::PopulationFigures& figures, bool withSexes) {
  Builder out(tables, "generation_intervals");
  out.Columns({{"cohort", Kind::Text}, {"pathway", Kind::Text}, {"pairs", Kind::Count}, {"interval", Kind::Number},
               {"standard_deviation", Kind::Number}});
  ForIntervals(figures, withSexes, [&](const std::string& label, std::size_t pathway, const batch::Interval& interval) {
    out.Text(label).Text(batch::PathwayNames[pathway]).Count(interval.pairs).Number(interval.mean);
    out.Number(interval.standardDeviation);
  });
}

void Rate(std::vector<ResultTable>& tables, const batch::PopulationFigures& figures) {
  Builder out(tables, "inbreeding_rate");
  out.Columns({{"animals", Kind::Count}, {"delta_F_per_year", Kind::Number},
               {"delta_F_per_year_standard_error", Kind::Number}, {"generation_interval", Kind::Number},
               {"delta_F_per_generation", Kind::Number}, {"delta_F_per_generation_standard_error", Kind::Number},
               {"Ne", Kind::Number}, {"Ne_standard_error", Kind::Number}});
  const batch::InbreedingRate& r = figures.rate;
  out.Count(r.animals);
  for (const double value : {r.perYear, r.perYearError, r.interval, r.perGeneration, r.perGenerationError,
                             r.effectiveSize, r.effectiveSizeError})
    out.Number(value);
}

void Animals(std::vector<ResultTable>& tables, const PopulationStats& stats, const batch::PedigreeTable& table) {
  Builder out(tables, "animals");
  out.Columns({{"animal", Kind::Text}, {"F", Kind::Number}, {"maximum_generations", Kind::Count},
               {"complete_generations", Kind::Count}, {"equivalent_generations", Kind::Number},
               {"delta_F", Kind::Number}});
  for (int g = 1; g <= batch::CompletenessGenerations; ++g)
    out.Column("completeness_" + std::to_string(g), Kind::Number);
  out.Columns({{"F_ballou", Kind::Number}, {"F_new", Kind::Number}, {"F_a_kalinowski", Kind::Number},
               {"F_new_standard_error", Kind::Number}, {"F_a_kalinowski_standard_error", Kind::Number}});
  for (const AnimalNumber founder : stats.ancestralSettings.founders)
    out.Column("F_partial_" + std::string(table.name[founder]), Kind::Number);
  const batch::PedigreeDepth& depth = stats.figures.depth;
  const AncestralFigures& ancestral = stats.ancestral;
  const batch::GeneDropCounts& drop = ancestral.drop;
  for (const AnimalNumber a : table.AllAnimals()) {
    const double f = stats.inbreeding[a];
    out.Text(table.name[a]).Number(f).Count(depth.maximumGenerations[a]).Count(depth.completeGenerations[a]);
    out.Number(depth.equivalentGenerations[a]).Number(batch::IndividualIncrease(f, depth.equivalentGenerations[a]));
    for (int g = 1; g <= batch::CompletenessGenerations; ++g) out.Number(depth.Completeness(a, g));
    const std::uint32_t fresh = drop.autozygous[a] - drop.ancestral[a];
    out.Number(ancestral.ballou[a]).Number(drop.Share(fresh)).Number(drop.Share(drop.ancestral[a]));
    out.Number(drop.StandardError(fresh)).Number(drop.StandardError(drop.ancestral[a]));
    for (std::size_t j = 0; j < ancestral.partial.founders; ++j) out.Number(ancestral.partial.Of(a, j));
  }
}

}  // namespace

std::vector<ResultTable> StatisticsTables(const PopulationStats& stats, const batch::PedigreeTable& table) {
  std::vector<ResultTable> tables;
  const batch::PopulationFigures& figures = stats.figures;
  Cohorts(tables, figures);
  Reference(tables, figures);
  Coancestry(tables, figures);
  MeanKinship(tables, figures, table);
  if (stats.withBirthYears) {
    Intervals(tables, figures, stats.withSexes);
    Rate(tables, figures);
  }
  if (!stats.ancestral.ballou.empty()) Animals(tables, stats, table);
  return tables;
}

}  // namespace inbreed::api
