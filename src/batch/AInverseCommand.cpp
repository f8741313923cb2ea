// `inbreed ainverse`: the inverse of the additive relationship matrix, lower triangle with the
// diagonal, as `row col value` triplets over integer codes with a code file, as a Matrix
// Market file, or as triplets of the animals' names.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <memory>

#include "batch/BatchCommands.h"
#include "batch/OutputFile.h"
#include "batch/PedigreeJob.h"
#include "batch/engine/AInverse.h"

namespace inbreed::batch {

namespace {

struct AInverseOptions {
  PedigreeOptions pedigree;
  std::string format = "triplets";
  std::string codes;  // the code file; empty: OUTPUT.codes
  bool names = false;
  int digits = 10;    // significant digits of each value
  bool logDeterminant = false;
};

// Text collected in blocks and handed to an output file.
class BlockWriter {
 public:
  explicit BlockWriter(OutputFile& out) : out_(out) { buffer_.reserve(Block + 256); }
  std::string& Text() { return buffer_; }
  void Number(double value, int digits) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    buffer_.append(text, result.ptr);
  }
  void Unsigned(std::uint32_t value) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    buffer_.append(text, result.ptr);
  }
  // A name as a field of blank-separated triplets: quoted when it holds blanks or quotes.
  void Name(std::string_view name) {
    if (!name.empty() && name.find_first_of(" \t\"\r\n") == std::string_view::npos) {
      buffer_ += name;
      return;
    }
    buffer_ += '"';
    for (char c : name) {
      if (c == '"') buffer_ += '"';
      buffer_ += c;
    }
    buffer_ += '"';
  }
  bool Stopped() const { return out_.Stopped(); }
  void MaybeFlush() {
    if (buffer_.size() >= Block) Flush();
  }
  void Flush() {
    out_.Write(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t Block = 1 << 20;
  OutputFile& out_;
  std::string buffer_;
};

void WriteCodes(const PedigreeTable& table, BlockWriter& out) {
  out.Text() += "code,animal\n";
  for (AnimalNumber animal = 1; animal <= table.Count(); ++animal) {
    out.Unsigned(animal);
    out.Text() += ',';
    const std::string_view name = table.name[animal];
    if (name.find_first_of(",\"\r\n") == std::string_view::npos && name.front() != ' ' && name.back() != ' ') {
      out.Text() += name;
    } else {
      out.Text() += '"';
      for (char c : name) {
        if (c == '"') out.Text() += '"';
        out.Text() += c;
      }
      out.Text() += '"';
    }
    out.Text() += '\n';
    out.MaybeFlush();
  }
  out.Flush();
}

void WriteMatrix(const AInverseOptions& options, const std::string& codesName, const PedigreeTable& table,
                 const AInverse& inverse, BlockWriter& out, Progress& progress) {
  const AnimalNumber count = table.Count();
  if (options.format == "mtx") {
    out.Text() += "%%MatrixMarket matrix coordinate real symmetric\n";
    out.Text() += "% inverse of the additive relationship matrix; rows and columns are the codes of " + codesName +
                  " (code,animal)\n";
    out.Unsigned(count);
    out.Text() += ' ';
    out.Unsigned(count);
    out.Text() += ' ' + std::to_string(inverse.LowerTriangleEntries()) + '\n';
  }
  std::vector<MatrixEntry> row;
  for (AnimalNumber animal = 1; animal <= count && !out.Stopped(); ++animal) {
    inverse.Row(animal, row);
    for (const MatrixEntry& entry : row) {
      if (options.names) {
        out.Name(table.name[animal]);
        out.Text() += ' ';
        out.Name(table.name[entry.column]);
      } else {
        out.Unsigned(animal);
        out.Text() += ' ';
        out.Unsigned(entry.column);
      }
      out.Text() += ' ';
      out.Number(entry.value, options.digits);
      out.Text() += '\n';
    }
    out.MaybeFlush();
    if (animal % 65536 == 0) progress.Show("writing", static_cast<double>(animal) / static_cast<double>(count));
  }
  out.Flush();
}

Outcome RunAInverse(const AInverseOptions& options) {
  const PedigreeOptions& pedigree = options.pedigree;
  const bool toStandardOutput = pedigree.output.empty() || pedigree.output == "-";
  if (options.names && options.format != "triplets")
    return Outcome::UsageError("--names writes triplets; it does not go with --format " + options.format);
  if (options.names && !options.codes.empty()) return Outcome::UsageError("--names writes no code file; drop --codes");
  std::string codesName = options.codes;
  if (!options.names && codesName.empty()) {
    if (toStandardOutput)
      return Outcome::UsageError("give --codes FILE (or -o FILE) to say where the code file goes");
    codesName = pedigree.output + ".codes";
  }

  std::vector<std::string> inputs = pedigree.Inputs();
  OutputFile matrixFile, codesFile;
  if (Outcome opened = matrixFile.Open(pedigree.output, inputs); !opened.IsDone()) return opened;
  if (!codesName.empty()) {
    if (!toStandardOutput) inputs.push_back(pedigree.output);
    if (codesName == pedigree.output) return Outcome::UsageError("the code file and the matrix would be one file");
    if (Outcome opened = codesFile.Open(codesName, inputs); !opened.IsDone()) return opened;
  }

  Progress progress;
  PedigreeTable table;
  if (Outcome read = ReadAndSortPedigree(pedigree, table, progress); !read.IsDone()) return read;
  std::vector<double> inbreeding;
  if (Outcome computed = ComputeTableInbreeding(pedigree, table, progress, inbreeding); !computed.IsDone())
    return computed;
  const AInverse inverse(table.parents, inbreeding);
  inbreeding = {};  // the inverse keeps what it needs of it

  if (!codesName.empty()) {
    BlockWriter codes(codesFile);
    WriteCodes(table, codes);
    if (Outcome committed = codesFile.Commit(); !committed.IsDone()) return committed;
  }
  BlockWriter matrix(matrixFile);
  WriteMatrix(options, codesName, table, inverse, matrix, progress);
  if (Outcome committed = matrixFile.Commit(); !committed.IsDone()) return committed;
  if (options.logDeterminant) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, inverse.LogDeterminant(), std::chars_format::general,
                                   options.digits).ptr;
    std::fprintf(toStandardOutput ? stderr : stdout, "log determinant of A: %.*s\n", static_cast<int>(end - text),
                 text);
  }
  return Outcome::Done();
}

}  // namespace

CommandRun SetUpAInverse(CLI::App& app) {
  auto options = std::make_shared<AInverseOptions>();
  AddPedigreeOptions(app, options->pedigree, KnownInbreeding);
  app.add_option("-o,--output", options->pedigree.output, "Write the matrix to FILE instead of standard output")
      ->type_name("FILE");
  app.add_option("--format", options->format,
                 "triplets: \"row col value\" lines over the codes of the code file; mtx: Matrix Market, "
                 "coordinate real symmetric")
      ->check(CLI::IsMember({"triplets", "mtx"}))
      ->capture_default_str();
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
