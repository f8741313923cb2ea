// The command line of the batch commands, parsed with CLI11, and the dispatch to each command.
#include "batch/BatchCommands.h"

#include <CLI/CLI.hpp>
#include <array>
#include <iostream>

#include "batch/Commands.h"

namespace inbreed::batch {

namespace {

constexpr std::array<std::string_view, 6> CommandNames = {"inbreeding", "relationship", "matrix",
                                                          "check",      "import",       "export"};

void AddReadOptions(CLI::App& app, PedigreeOptions& options) {
  app.add_option("--columns", options.read.columns,
                 "The animal, sire and dam columns, by header name or number from 1 (default: the first three)");
  app.add_option("--delimiter", options.read.delimiter, "\",\", \";\", tab or space (default: judged from the first line)");
  app.add_flag("--no-header", options.read.noHeader, "The first line is data, not a header");
}

void AddPedigree(CLI::App& app, PedigreeOptions& options, bool knownInbreeding) {
  app.add_option("PEDIGREE", options.path, "Pedigree file (.INB) or delimited text of animal, sire, dam")->required();
  AddReadOptions(app, options);
  if (knownInbreeding)
    app.add_option("--base-inbreeding", options.baseInbreeding,
                   "File of animal,F lines: known inbreeding of animals with an unknown parent");
}

void AddOutput(CLI::App& app, std::string& output) {
  app.add_option("-o,--output", output, "Write to this file instead of standard output");
}

// Sizes such as 512M or 16G.
bool ReadSize(const std::string& text, std::uint64_t& bytes) {
  std::size_t used = 0;
  unsigned long long value = 0;
  try {
    value = std::stoull(text, &used);
  } catch (const std::exception&) {
    return false;
  }
  const std::string unit = text.substr(used);
  std::uint64_t scale = 1;
  if (unit == "K" || unit == "k") scale = 1ull << 10;
  else if (unit == "M" || unit == "m") scale = 1ull << 20;
  else if (unit == "G" || unit == "g") scale = 1ull << 30;
  else if (!unit.empty()) return false;
  bytes = value * scale;
  return true;
}

}  // namespace

bool IsBatchCommand(std::string_view word) {
  for (std::string_view name : CommandNames)
    if (word == name) return true;
  return false;
}

int RunBatchCommand(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  CLI::App app{"", "inbreed " + command};
  PedigreeOptions options;
  std::vector<std::string> animals;
  std::string pairs, name, memory;
  std::size_t messages = 20;
  bool overwrite = false;

  if (command == "inbreeding") {
    app.description("Writes animal,sire,dam,F for every animal of the pedigree, in input order.");
    AddPedigree(app, options, true);
    AddOutput(app, options.output);
  } else if (command == "relationship") {
    app.description(
        "Writes animal,other,a,r: the additive relationship a and the coefficient of relationship r of each named "
        "animal with every animal of the pedigree, or of each pair of --pairs.");
    AddPedigree(app, options, true);
    app.add_option("ANIMAL", animals, "Animals whose relationships are wanted");
    app.add_option("--pairs", pairs, "File of animal,other lines: one output line per pair");
    AddOutput(app, options.output);
  } else if (command == "matrix") {
    app.description("Writes the additive relationship matrix of the pedigree as CSV.");
    AddPedigree(app, options, true);
    app.add_option("--max-memory", memory, "Refuse a matrix larger than this (e.g. 8G; default: the free memory)");
    AddOutput(app, options.output);
  } else if (command == "check") {
    app.description("Reports the errors and warnings of the pedigree with their lines, and a summary.");
    AddPedigree(app, options, true);
    app.add_option("--limit", messages, "Messages shown of each kind (0: all)")->capture_default_str();
  } else if (command == "import") {
    app.description("Writes the pedigree file NAME.INB for the interactive program, oldest animals first.");
    app.add_option("CSV", options.path, "Delimited text of animal, sire, dam")->required();
    app.add_option("NAME", name, "Name of the pedigree file (.INB is added)")->required();
    AddReadOptions(app, options);
    app.add_flag("--force", overwrite, "Replace NAME.INB if it exists");
  } else if (command == "export") {
    app.description("Writes the records of a pedigree file as CSV animal,sire,dam.");
    app.add_option("PEDIGREE", options.path, "Pedigree file NAME.INB")->required();
    AddOutput(app, options.output);
  } else {
    std::cerr << "inbreed: unknown command \"" << command << "\"\n";
    return UsageError;
  }

  try {
    app.parse(argc - 1, argv + 1);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error, std::cout, std::cerr);
    return status == 0 ? Success : UsageError;
  }

  if (command == "inbreeding") return RunInbreeding(options);
  if (command == "relationship") {
    if (animals.empty() == pairs.empty()) {
      std::cerr << "inbreed relationship: name animals or give --pairs FILE, not both or neither\n";
      return UsageError;
    }
    return RunRelationship(options, animals, pairs);
  }
  if (command == "matrix") {
    std::uint64_t limit = 0;
    if (!memory.empty() && !ReadSize(memory, limit)) {
      std::cerr << "inbreed matrix: --max-memory needs a size such as 800M or 16G, not \"" << memory << "\"\n";
      return UsageError;
    }
    return RunMatrix(options, limit);
  }
  if (command == "check") return RunCheck(options, messages);
  if (command == "import") return RunImport(options, name, overwrite);
  return RunExport(options.path, options.output);
}

}  // namespace inbreed::batch
