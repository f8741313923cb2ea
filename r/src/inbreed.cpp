// The R package's compiled part: each function takes the pedigree (a file path, or the chosen
// columns of a data frame), reads it and computes through the project's library, and gives
// back plain vectors that R/inbreed.R turns into named vectors, sparse matrices and data
// frames. A failure comes back as list(error = kind, message = ...) for R to signal; Ctrl-C
// stops a calculation at its next checkpoint.
#include <Rcpp.h>

#include <chrono>
#include <cmath>

#include "batch/Calculations.h"
#include "batch/PedigreeText.h"
#include "batch/ResultTables.h"

using namespace inbreed;
using batch::AnimalNumber;

namespace {

// A column of a data frame, written field by field.
void WriteField(SEXP column, R_xlen_t row, api::PedigreeText& text) {
  switch (TYPEOF(column)) {
    case STRSXP: {
      SEXP value = STRING_ELT(column, row);
      if (value == NA_STRING) return text.Missing();
      return text.Text(Rf_translateCharUTF8(value));
    }
    case INTSXP: {
      const int value = INTEGER(column)[row];
      if (value == NA_INTEGER) return text.Missing();
      if (Rf_isFactor(column)) return text.Text(Rf_translateCharUTF8(STRING_ELT(Rf_getAttrib(column, R_LevelsSymbol), value - 1)));
      return text.Integer(value);
    }
    case REALSXP: return text.Number(REAL(column)[row]);  // NA and NaN are missing
    default: Rcpp::stop("pedigree columns hold names or numbers, not %s", Rf_type2char(TYPEOF(column)));
  }
}

std::string FrameText(const Rcpp::List& columns) {
  const R_xlen_t rows = columns.size() == 0 ? 0 : Rf_xlength(columns[0]);
  for (R_xlen_t c = 0; c < columns.size(); ++c)
    if (Rf_xlength(columns[c]) != rows) Rcpp::stop("the pedigree's columns differ in length");
  api::PedigreeText text(static_cast<std::size_t>(columns.size()), static_cast<std::size_t>(rows));
  std::vector<SEXP> column(columns.begin(), columns.end());
  for (R_xlen_t row = 0; row < rows; ++row)
    for (SEXP c : column) WriteField(c, row, text);
  return text.Take();
}

std::string Option(const Rcpp::List& options, const char* key) {
  if (!options.containsElementNamed(key) || Rf_isNull(options[key])) return {};
  return Rcpp::as<std::string>(options[key]);
}

api::Request MakeRequest(SEXP source, const Rcpp::List& options) {
  api::Request request;
  batch::PedigreeOptions& pedigree = request.pedigree;
  if (TYPEOF(source) == STRSXP) {
    pedigree.path = Rcpp::as<std::string>(source);
    pedigree.read.columns = Option(options, "columns");
  } else {
    request.text = FrameText(Rcpp::List(source));
    pedigree.read.delimiter = ",";
    pedigree.read.header = batch::HeaderLine::Absent;
  }
  if (options.containsElementNamed("unknown") && !Rf_isNull(options["unknown"]))
    pedigree.read.addedUnknownCodes = Rcpp::as<std::vector<std::string>>(options["unknown"]);
  if (options.containsElementNamed("unknown_only") && !Rf_isNull(options["unknown_only"]))
    pedigree.read.unknownCodes = Rcpp::as<std::vector<std::string>>(options["unknown_only"]);
  if (options.containsElementNamed("allow_selfing"))
    pedigree.read.allowSelfing = Rcpp::as<bool>(options["allow_selfing"]);
  pedigree.born = Option(options, "born");
  pedigree.sex = Option(options, "sex");
  pedigree.sexCodes = Option(options, "sex_codes");
  pedigree.baseInbreeding = Option(options, "base_inbreeding");
  request.population.by = Option(options, "by");
  if (const std::string reference = Option(options, "reference"); !reference.empty())
    request.population.reference = reference;
  if (options.containsElementNamed("threads") && !Rf_isNull(options["threads"]))
    pedigree.threads = Rcpp::as<unsigned>(options["threads"]);
  if (options.containsElementNamed("limit")) request.messagesPerProblem = Rcpp::as<std::size_t>(options["limit"]);
  request.checkpoint = [last = std::chrono::steady_clock::now()]() mutable {
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(20)) return;
    last = now;
    Rcpp::checkUserInterrupt();
  };
  return request;
}

Rcpp::List Failure(const batch::Outcome& outcome) {
  const char* kind = outcome.kind == batch::OutcomeKind::PedigreeError ? "pedigree"
                     : outcome.kind == batch::OutcomeKind::UsageError  ? "usage"
                                                                       : "input_output";
  return Rcpp::List::create(Rcpp::Named("error") = kind, Rcpp::Named("message") = api::EscapedLines(outcome.message));
}

SEXP Text(std::string_view text) {
  return Rf_mkCharLenCE(text.data(), static_cast<int>(text.size()), CE_UTF8);
}

Rcpp::CharacterVector Names(const batch::PedigreeTable& table, const std::vector<AnimalNumber>& animals) {
  Rcpp::CharacterVector names(animals.size());
  for (std::size_t i = 0; i < animals.size(); ++i) names[i] = Text(table.name[animals[i]]);
  return names;
}

Rcpp::CharacterVector AllNames(const batch::PedigreeTable& table) {
  Rcpp::CharacterVector names(table.Count());
  for (AnimalNumber a = 1; a <= table.Count(); ++a) names[a - 1] = Text(table.name[a]);
  return names;
}

Rcpp::CharacterVector Lines(const std::vector<std::string>& lines) {
  Rcpp::CharacterVector shown(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) shown[i] = Text(lines[i]);
  return shown;
}

struct Read {
  api::Request request;
  api::Pedigree pedigree;
  batch::Outcome outcome;
  Read(SEXP source, const Rcpp::List& options, bool refuseErrors = true) : request(MakeRequest(source, options)) {
    outcome = api::ReadPedigree(request, pedigree, refuseErrors);
  }
  Rcpp::CharacterVector Warnings() const {
    return Lines(api::FindingLines(pedigree.findings, pedigree.table.source, pedigree.table.lineWord));
  }
};

// A result table as a named list of columns: numbers (undefined ones NA), whole numbers,
// texts, logicals.
Rcpp::List Columns(const api::ResultTable& table) {
  Rcpp::List columns(table.columns.size());
  Rcpp::CharacterVector names(table.columns.size());
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const api::ResultColumn& column = table.columns[c];
    names[c] = column.name;
    using Kind = api::ResultColumn::Kind;
    if (column.kind == Kind::Text) {
      columns[c] = Lines(column.texts);
    } else if (column.kind == Kind::Flag) {
      Rcpp::LogicalVector flags(column.numbers.size());
      for (std::size_t k = 0; k < flags.size(); ++k) flags[k] = column.numbers[k] != 0;
      columns[c] = flags;
    } else {
      Rcpp::NumericVector numbers(column.numbers.begin(), column.numbers.end());
      for (double& value : numbers)
        if (std::isnan(value)) value = NA_REAL;
      columns[c] = numbers;
    }
  }
  columns.names() = names;
  return columns;
}

Rcpp::List RelationshipList(const Read& read, const api::Relationships& result) {
  return Rcpp::List::create(
      Rcpp::Named("animal") = Names(read.pedigree.table, result.animal),
      Rcpp::Named("other") = Names(read.pedigree.table, result.other), Rcpp::Named("a") = Rcpp::wrap(result.additive),
      Rcpp::Named("r") = Rcpp::wrap(result.coefficient), Rcpp::Named("warnings") = read.Warnings());
}

}  // namespace

// [[Rcpp::export]]
Rcpp::List r_inbreeding(SEXP source, Rcpp::List options) {
  Read read(source, options);
  if (!read.outcome.IsDone()) return Failure(read.outcome);
  const std::vector<double> inbreeding = api::Inbreeding(read.request, read.pedigree);
  const std::vector<AnimalNumber>& order = read.pedigree.table.inputOrder;
  Rcpp::NumericVector inOrder(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) inOrder[k] = inbreeding[order[k]];
  return Rcpp::List::create(Rcpp::Named("F") = inOrder, Rcpp::Named("names") = Names(read.pedigree.table, order),
                            Rcpp::Named("warnings") = read.Warnings());
}

// [[Rcpp::export]]
Rcpp::List r_ainverse(SEXP source, Rcpp::List options) {
  Read read(source, options);
  if (!read.outcome.IsDone()) return Failure(read.outcome);
  api::SparseInverse inverse;
  if (batch::Outcome made = api::AInverseMatrix(read.request, read.pedigree, inverse); !made.IsDone())
    return Failure(made);
  if (inverse.row.size() > static_cast<std::size_t>(INT_MAX)) Rcpp::stop("A-inverse has too many entries for R");
  Rcpp::IntegerVector p(inverse.columnStart.begin(), inverse.columnStart.end());
  return Rcpp::List::create(Rcpp::Named("x") = Rcpp::wrap(inverse.value), Rcpp::Named("i") = Rcpp::wrap(inverse.row),
                            Rcpp::Named("p") = p, Rcpp::Named("names") = AllNames(read.pedigree.table),
                            Rcpp::Named("logdet") = inverse.logDeterminant, Rcpp::Named("warnings") = read.Warnings());
}

// [[Rcpp::export]]
Rcpp::List r_relationship(SEXP source, Rcpp::List options, std::vector<std::string> animals) {
  Read read(source, options);
  if (!read.outcome.IsDone()) return Failure(read.outcome);
  api::Relationships result;
  if (batch::Outcome done = api::RelationshipRows(read.request, read.pedigree, animals, result); !done.IsDone())
    return Failure(done);
  return RelationshipList(read, result);
}

// [[Rcpp::export]]
Rcpp::List r_pairs(SEXP source, Rcpp::List options, std::vector<std::string> first, std::vector<std::string> second) {
  if (first.size() != second.size()) Rcpp::stop("pairs need as many first animals as second ones");
  Read read(source, options);
  if (!read.outcome.IsDone()) return Failure(read.outcome);
  api::Relationships result;
  if (batch::Outcome done = api::RelationshipPairs(read.request, read.pedigree, first, second, result); !done.IsDone())
    return Failure(done);
  return RelationshipList(read, result);
}

// [[Rcpp::export]]
Rcpp::List r_check(SEXP source, Rcpp::List options, int maxInterval) {
  Read read(source, options, false);
  if (!read.outcome.IsDone()) return Failure(read.outcome);
  const api::CheckReport report = api::Check(read.request, read.pedigree, maxInterval);
  const std::size_t n = report.findings.size();
  Rcpp::IntegerVector line(n);
  Rcpp::CharacterVector animal(n), severity(n), kind(n), message(n);
  for (std::size_t k = 0; k < n; ++k) {
    const api::CheckReport::Line& finding = report.findings[k];
    line[k] = static_cast<int>(finding.line);
    animal[k] = finding.animal == batch::UnknownParent ? NA_STRING : Text(read.pedigree.table.name[finding.animal]);
    severity[k] = finding.error ? "error" : "warning";
    kind[k] = finding.kind;
    message[k] = Text(finding.message);
  }
  Rcpp::CharacterVector notShownKind(report.notShown.size());
  Rcpp::NumericVector notShownCount(report.notShown.size());
  for (std::size_t k = 0; k < report.notShown.size(); ++k) {
    notShownKind[k] = report.notShown[k].first;
    notShownCount[k] = static_cast<double>(report.notShown[k].second);
  }
  return Rcpp::List::create(Rcpp::Named("line") = line, Rcpp::Named("animal") = animal,
                            Rcpp::Named("severity") = severity, Rcpp::Named("kind") = kind,
                            Rcpp::Named("message") = message, Rcpp::Named("not_shown_kind") = notShownKind,
                            Rcpp::Named("not_shown_count") = notShownCount, Rcpp::Named("summary") = report.summary,
                            Rcpp::Named("errors") = report.errors);
}

// [[Rcpp::export]]
Rcpp::List r_stats(SEXP source, Rcpp::List options) {
  Read read(source, options);
  if (!read.outcome.IsDone()) return Failure(read.outcome);
  api::StatisticsOptions wanted;
  wanted.animals = Rcpp::as<bool>(options["animals"]);
  wanted.replicates = Rcpp::as<std::uint32_t>(options["replicates"]);
  wanted.seed = static_cast<std::uint64_t>(Rcpp::as<double>(options["seed"]));
  if (options.containsElementNamed("partial") && !Rf_isNull(options["partial"]))
    wanted.partial = Rcpp::as<std::vector<std::string>>(options["partial"]);
  api::PopulationStats stats;
  if (batch::Outcome done = api::Statistics(read.request, read.pedigree, wanted, stats); !done.IsDone())
    return Failure(done);
  Rcpp::List tables;
  for (const api::ResultTable& table : api::StatisticsTables(stats, read.pedigree.table))
    tables.push_back(Columns(table), table.name);
  return Rcpp::List::create(Rcpp::Named("tables") = tables, Rcpp::Named("warnings") = read.Warnings());
}

// [[Rcpp::export]]
Rcpp::List r_mate(SEXP source, Rcpp::List options, std::vector<std::string> sires, std::vector<std::string> dams,
                  double best) {
  Read read(source, options);
  if (!read.outcome.IsDone()) return Failure(read.outcome);
  api::Matings result;
  if (batch::Outcome done = api::Mate(read.request, read.pedigree, sires, dams, static_cast<std::size_t>(best), result);
      !done.IsDone())
    return Failure(done);
  std::vector<AnimalNumber> sire, dam;
  for (std::size_t k = 0; k < result.sire.size(); ++k) {
    sire.push_back(result.sires[result.sire[k]]);
    dam.push_back(result.dams[result.dam[k]]);
  }
  const batch::PedigreeTable& table = read.pedigree.table;
  return Rcpp::List::create(Rcpp::Named("sire") = Names(table, sire), Rcpp::Named("dam") = Names(table, dam),
                            Rcpp::Named("F_offspring") = Rcpp::wrap(result.offspringInbreeding),
                            Rcpp::Named("sires") = Names(table, result.sires),
                            Rcpp::Named("mean_relationship") = Rcpp::wrap(result.meanRelationship),
                            Rcpp::Named("warnings") = read.Warnings(),
                            Rcpp::Named("candidate_warnings") = Lines(result.warnings));
}

// [[Rcpp::export]]
Rcpp::List r_choose_columns(std::vector<std::string> names, std::string columns) {
  std::array<std::size_t, 3> chosen{};
  if (batch::Outcome outcome = api::ChooseFrameColumns(names, columns, chosen); !outcome.IsDone())
    return Failure(outcome);
  return Rcpp::List::create(Rcpp::Named("columns") = Rcpp::IntegerVector{static_cast<int>(chosen[0]) + 1,
                                                                          static_cast<int>(chosen[1]) + 1,
                                                                          static_cast<int>(chosen[2]) + 1});
}
