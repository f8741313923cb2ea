// `inbreed ainverse`: the inverse of the additive relationship matrix, lower triangle with the
// diagonal, as `row col value` triplets over integer codes with a code file, as a Matrix
// Market file, in the layouts WOMBAT and BLUPF90 read, or as triplets of the animals' names;
// augmented with unknown-parent groups when they are given. Formatted on every thread.
#include <CLI/CLI.hpp>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "batch/BatchCommands.h"
#include "batch/BlockFormatting.h"
#include "batch/BlockWriter.h"
#include "batch/Calculations.h"
#include "batch/ParentGroupReading.h"
#include "batch/PedigreeJob.h"
#include "batch/Progress.h"
#include "batch/SignificantDigits.h"
#include "batch/engine/AInverse.h"
#include "batch/engine/GroupedAInverse.h"

namespace inbreed::batch {

namespace {

struct AInverseOptions {
  PedigreeOptions pedigree;
  GroupOptions groups;
  bool groupsFirst = false;
  std::string format = "triplets";
  std::string codes;  // the code file; empty: OUTPUT.codes
  bool names = false;
  int digits = 10;    // significant digits of each value
  bool logDeterminant = false;
};

// A name as a field of blank-separated triplets: quoted when it holds blanks or quotes, or
// begins with #, which would make a line of it a comment to most readers.
void AppendTripletName(std::string_view name, std::string& text) {
  if (!name.empty() && name.front() != '#' && name.find_first_of(" \t\"\r\n") == std::string_view::npos)
    text.append(name);
  else
    AppendQuoted(name, text);
}

// The matrix to write, by its codes 1..size: A-inverse alone (the codes are the animals'
// numbers) or augmented with groups.
struct InverseRows {
  std::uint32_t size = 0;
  std::function<void(std::uint32_t, std::vector<MatrixEntry>&)> row;
  std::function<std::uint64_t()> entries;  // of the lower triangle
  std::function<std::string_view(std::uint32_t)> name;
  std::function<double()> logDeterminant;  // of A, the animals' relationship matrix
};

// Rows and code lines are formatted in blocks on every thread and written in order.
constexpr std::size_t BlockRows = 8192;
// A row is some three lines (the parents and the diagonal, and the mates): a third as many rows
// as lines of inbreeding are held formatted at once.
constexpr std::size_t RowsInFlight = ItemsInFlight / 3;

// Hands a formatted block to `out`; false once the output has stopped.
bool WriteBlock(OutputFile& out, const std::string& block) {
  out.Write(block);
  return !out.Stopped();
}

void WriteCodes(const InverseRows& rows, OutputFile& out, WorkerPool& pool, Progress& progress) {
  out.Write("code,animal\n");
  FormatInBlocks(
      pool, rows.size, BlockRows, std::string(),
      [&rows](std::size_t first, std::size_t end, std::string& text) {
        for (auto code = static_cast<std::uint32_t>(first + 1); code <= end; ++code) {
          AppendUnsigned(code, text);
          text.push_back(',');
          AppendCsvField(rows.name(code), text);
          text.push_back('\n');
        }
      },
      [&out](const std::string& block) { return WriteBlock(out, block); }, progress, "writing the codes");
}

// Room for one line of codes: two codes of up to 10 digits, a value (32 characters are enough),
// two blanks and the line's end.
constexpr std::size_t CodeLineBytes = 2 * 10 + 32 + 3;

// The lines of rows [first, end) of the matrix (codes first + 1 .. end) appended to `text`;
// lines of codes are written straight into the text, the row's code formatted once, a value
// equal to the one before copied.
void FormatRows(const AInverseOptions& options, const InverseRows& rows, std::size_t first, std::size_t end,
                std::string& text) {
  // WOMBAT reads each entry as column, row, value; the others as row, column, value.
  const bool columnFirst = options.format == "wombat";
  std::vector<MatrixEntry> row;
  char rowCode[16];
  char lastText[32];  // the last value formatted, and its text
  std::uint64_t lastValue = 0;
  std::size_t lastSize = 0;
  for (auto code = static_cast<std::uint32_t>(first + 1); code <= end; ++code) {
    rows.row(code, row);
    if (options.names) {
      for (const MatrixEntry& entry : row) {
        AppendTripletName(rows.name(code), text);
        text.push_back(' ');
        AppendTripletName(rows.name(entry.column), text);
        text.push_back(' ');
        AppendSignificant(entry.value, options.digits, text);
        text.push_back('\n');
      }
      continue;
    }
    const std::size_t rowCodeSize = static_cast<std::size_t>(std::to_chars(rowCode, rowCode + sizeof rowCode, code).ptr - rowCode);
    const std::size_t start = text.size();
    text.resize(start + row.size() * CodeLineBytes);
    char* out = text.data() + start;
    const auto putRowCode = [&] {
      std::memcpy(out, rowCode, rowCodeSize);
      out += rowCodeSize;
    };
    const auto putColumn = [&](std::uint32_t column) { out = std::to_chars(out, out + 10, column).ptr; };
    for (const MatrixEntry& entry : row) {
      if (columnFirst) {
        putColumn(entry.column);
        *out++ = ' ';
        putRowCode();
      } else {
        putRowCode();
        *out++ = ' ';
        putColumn(entry.column);
      }
      *out++ = ' ';
      // A row's parents share a value, and neighbouring rows often have the same ones.
      if (std::bit_cast<std::uint64_t>(entry.value) != lastValue || lastSize == 0) {
        lastValue = std::bit_cast<std::uint64_t>(entry.value);
        lastSize = static_cast<std::size_t>(FormatSignificant(lastText, lastText + sizeof lastText, entry.value,
                                                              options.digits) - lastText);
      }
      std::memcpy(out, lastText, lastSize);
      out += lastSize;
      *out++ = '\n';
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
  }
}

void WriteMatrix(const AInverseOptions& options, const std::string& codesName, const InverseRows& rows,
                 OutputFile& out, WorkerPool& pool, Progress& progress) {
  BlockWriter heading(out);
  if (options.format == "mtx") {
    heading.Append("%%MatrixMarket matrix coordinate real symmetric\n");
    heading.Append("% inverse of the additive relationship matrix; rows and columns are the codes of ");
    heading.Append(codesName);
    heading.Append(" (code,animal)\n");
    heading.Unsigned(rows.size);
    heading.Char(' ');
    heading.Unsigned(rows.size);
    heading.Char(' ');
    heading.Unsigned(rows.entries());
    heading.Char('\n');
  }
  // WOMBAT's first line is the log determinant of the matrix whose inverse follows.
  if (options.format == "wombat") {
    heading.Significant(rows.logDeterminant(), options.digits);
    heading.Char('\n');
  }
  heading.Flush();
  FormatInBlocks(
      pool, rows.size, BlockRows, std::string(),
      [&](std::size_t first, std::size_t end, std::string& text) { FormatRows(options, rows, first, end, text); },
      [&out](const std::string& block) { return WriteBlock(out, block); }, progress, "writing", RowsInFlight);
}

// The rows of A-inverse over the animals' numbers, or of the augmented matrix over the codes of
// animals and groups, as `inverse` makes them (which must outlive the rows).
InverseRows AnimalRows(const AInverse& inverse, const PedigreeTable& table, WorkerPool& pool) {
  return {.size = table.Count(),
          .row = [&inverse](std::uint32_t code, std::vector<MatrixEntry>& entries) { inverse.Row(code, entries); },
          .entries = [&inverse, &pool] { return inverse.LowerTriangleEntries(&pool); },
          .name = [&table](std::uint32_t code) { return table.name[code]; },
          .logDeterminant = [&inverse] { return inverse.LogDeterminant(); }};
}

InverseRows GroupedRows(const GroupedAInverse& inverse, const PedigreeTable& table, const GroupTable& groups,
                        WorkerPool& pool) {
  auto name = [&inverse, &table, &groups](std::uint32_t code) -> std::string_view {
    const GroupNumber group = inverse.GroupOf(code);
    return group != NoGroup ? std::string_view(groups.names[group]) : table.name[inverse.AnimalOf(code)];
  };
  return {.size = inverse.Size(),
          .row = [&inverse](std::uint32_t code, std::vector<MatrixEntry>& entries) { inverse.Row(code, entries); },
          .entries = [&inverse, &pool] { return inverse.LowerTriangleEntries(&pool); },
          .name = name,
          .logDeterminant = [&inverse] { return inverse.Animals().LogDeterminant(); }};
}

Outcome RunAInverse(AInverseOptions& options) {
  PedigreeOptions& pedigree = options.pedigree;
  const bool toStandardOutput = pedigree.output.empty() || pedigree.output == "-";
  if (options.names && options.format != "triplets")
    return Outcome::UsageError("--names writes triplets; it does not go with --format " + options.format);
  if (options.names && !options.codes.empty()) return Outcome::UsageError("--names writes no code file; drop --codes");
  if (options.groupsFirst && !options.groups.Given())
    return Outcome::UsageError("--groups-first goes with groups: --group-names, --groups or --groups-file");
  std::string codesName = options.codes;
  if (!options.names && codesName.empty()) {
    if (toStandardOutput)
      return Outcome::UsageError("give --codes FILE (or -o FILE) to say where the code file goes");
    codesName = pedigree.output + ".codes";
  }
  if (!codesName.empty() && codesName == pedigree.output)
    return Outcome::UsageError("the code file and the matrix would be one file");

  JobSteps steps;
  steps.namesAnimals = true;  // the side files name animals
  if (options.groups.names.size() == 1) steps.otherInputs.push_back(options.groups.names.front());  // a file of names
  if (!options.groups.file.empty()) steps.otherInputs.push_back(options.groups.file);
  if (Outcome prepared = PrepareGroupReading(options.groups, pedigree.read); !prepared.IsDone()) return prepared;
  auto groups = std::make_shared<GroupTable>();
  // Only the inbreeding the inverse reads is computed: parents' (and the given inbreeding of
  // animals with an unknown parent, a group standing for one), not that of animals without
  // offspring.
  auto read = std::make_shared<std::vector<AnimalNumber>>();
  steps.prepare = [&options, groups, read](PedigreeRun& run) {
    if (options.groups.Given()) {
      Findings findings(MessagesPerProblem);
      if (Outcome readGroups = ReadParentGroups(options.groups, options.pedigree.read, run.table, *groups, findings);
          !readGroups.IsDone())
        return readGroups;
      const std::string& source = options.groups.file.empty() ? run.table.source : options.groups.file;
      PrintFindings(findings, source, options.groups.file.empty() ? run.table.lineWord : "line", options.pedigree.quiet);
      if (findings.HasErrors()) return Outcome::PedigreeError(source + " has errors");
    }
    *read = InbreedingReadByAInverse(run.table.parents);
    return Outcome::Done();
  };
  steps.inbreedingOf = [read] { return std::move(*read); };

  // Parts from the common path after the inbreeding: the inverse is computed in the writing.
  auto logDeterminant = std::make_shared<double>(0.0);
  if (!codesName.empty()) steps.sideOutputs = {codesName};
  steps.write = [&options, codesName, logDeterminant, groups](PedigreeRun& run) {
    const PedigreeTable& table = run.table;
    // Parents that are both fully inbred (F = 1, given, or reached within the precision of a
    // double after some fifty generations of selfing) pass on all their genes: the offspring's
    // Mendelian sampling variance is 0, A is singular and has no inverse.
    std::unique_ptr<AInverse> alone;
    std::unique_ptr<GroupedAInverse> grouped;
    Outcome invertible;
    if (options.groups.Given()) {
      grouped = std::make_unique<GroupedAInverse>(table.parents, run.inbreeding, groups->groups, options.groupsFirst,
                                                  &run.pool);
      invertible = api::CheckInvertible(grouped->Animals(), table);
    } else {
      invertible = api::MakeAInverse(table, run.inbreeding, alone, &run.pool);
    }
    run.inbreeding = {};  // the inverse keeps what it needs of it
    if (!invertible.IsDone()) return invertible;
    const InverseRows rows =
        grouped ? GroupedRows(*grouped, table, *groups, run.pool) : AnimalRows(*alone, table, run.pool);
    if (!codesName.empty()) WriteCodes(rows, run.side.front(), run.pool, run.progress);
    WriteMatrix(options, codesName, rows, run.output, run.pool, run.progress);
    if (options.logDeterminant) *logDeterminant = rows.logDeterminant();
    return Outcome::Done();
  };
  steps.done = [&options, toStandardOutput, logDeterminant](PedigreeRun&) {
    if (!options.logDeterminant) return;
    char text[64];
    const auto end =
        std::to_chars(text, text + sizeof text, *logDeterminant, std::chars_format::general, options.digits).ptr;
    WriteMessage("log determinant of A: " + std::string(text, end) + "\n", toStandardOutput ? stderr : stdout);
  };
  return RunPedigreeJob(pedigree, steps);
}

}  // namespace

CommandRun SetUpAInverse(CLI::App& app) {
  auto options = std::make_shared<AInverseOptions>();
  AddPedigreeOptions(app, options->pedigree, BaseInbreedingFile);
  AddOutputOption(app, options->pedigree.output, "the matrix");
  app.add_option("--format", options->format,
                 "triplets: \"row col value\" lines over the codes of the code file (ASReml's .giv); mtx: Matrix "
                 "Market, coordinate real symmetric; wombat: WOMBAT's .gin, the log determinant of A first, then "
                 "\"column row value\" lines; blupf90: the \"row col value\" lines of a BLUPF90 user_file")
      ->check(CLI::IsMember({"triplets", "mtx", "wombat", "blupf90"}))
      ->capture_default_str();
  GroupOptions& groups = options->groups;
  app.add_option("--group-names", groups.names,
                 "Parents that stand for unknown-parent groups (no line of their own), e.g. G1,G2, or one file of "
                 "such names, one a line")
      ->delimiter(',')
      ->type_name("NAMES|FILE");
  app.add_option("--groups", groups.column,
                 "The column that gives each animal's group for its unknown parents, by header name or number; "
                 "COLUMN:YEARS makes classes of YEARS years of a year column, e.g. born:5")
      ->type_name("COLUMN[:YEARS]");
  app.add_option("--groups-file", groups.file, "File of animal,sire_group,dam_group lines")->type_name("FILE");
  app.add_flag("--groups-first", options->groupsFirst, "Code the groups before the animals (default: after)");
  app.add_option("--codes", options->codes, "The code file, code,animal lines (default: OUTPUT.codes)")
      ->type_name("FILE");
  app.add_flag("--names", options->names, "Triplets with the animals' names instead of codes, and no code file");
  app.add_option("--digits", options->digits, "Significant digits of each value")
      ->check(CLI::Range(1, 17))
      ->capture_default_str();
  app.add_flag("--log-determinant", options->logDeterminant,
               "Also print the log of the determinant of A (on standard error when the matrix goes to standard "
               "output)");
  return [options] { return RunAInverse(*options); };
}

}  // namespace inbreed::batch
