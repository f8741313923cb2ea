// The table of batch commands and the dispatch to them, with CLI11 parsing each command line.
#include "batch/BatchCommands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <new>

#include "batch/HelpLayout.h"
#include "batch/PedigreeReader.h"

namespace inbreed::batch {

// Each command lives in a file of its own that defines its set-up function. To add a command,
// write that file, add its function to this declaration and give it a line in the table.
CommandRun SetUpInbreeding(CLI::App&), SetUpRelationship(CLI::App&), SetUpMatrix(CLI::App&),
    SetUpCheck(CLI::App&), SetUpImport(CLI::App&), SetUpExport(CLI::App&), SetUpAInverse(CLI::App&),
    SetUpPrune(CLI::App&), SetUpRenumber(CLI::App&), SetUpStats(CLI::App&), SetUpMate(CLI::App&),
    SetUpReport(CLI::App&), SetUpDraw(CLI::App&);

namespace {

constexpr std::array Commands = {
    BatchCommand{"inbreeding", "Writes animal,sire,dam,F for every animal of the pedigree, in input order",
                 "inbreed inbreeding herd.csv -o herd-F.csv", SetUpInbreeding},
    BatchCommand{"relationship",
                 "Writes animal,other,a,r: additive relationship a and coefficient of relationship r of named "
                 "animals with every animal, or of the pairs of a file",
                 "inbreed relationship herd.csv BARON HUGO --digits 8", SetUpRelationship},
    BatchCommand{"matrix", "Writes the additive relationship matrix of the pedigree as CSV",
                 "inbreed matrix herd.csv -o A.csv", SetUpMatrix},
    BatchCommand{"check", "Reports the errors and warnings of the pedigree with their lines, and a summary",
                 "inbreed check herd.csv --unknown \"*,-9\"", SetUpCheck},
    BatchCommand{"import", "Writes the pedigree file NAME.INB for the interactive program, oldest animals first",
                 "inbreed import herd.csv HERD", SetUpImport},
    BatchCommand{"export", "Writes the records of a pedigree file as CSV animal,sire,dam",
                 "inbreed export HERD.INB -o herd.csv", SetUpExport},
    BatchCommand{"ainverse",
                 "Writes the inverse of the additive relationship matrix, lower triangle, as triplets over integer "
                 "codes with a code file, or as a Matrix Market file",
                 "inbreed ainverse herd.csv -o herd.Ainv --format mtx", SetUpAInverse},
    BatchCommand{"prune", "Writes the pedigree cut down to chosen animals and their ancestors, in ancestry order",
                 "inbreed prune herd.csv --keep HUGO IRIS --generations 3 -o small.csv", SetUpPrune},
    BatchCommand{"renumber",
                 "Writes the pedigree with integer codes 1..n, parents first and 0 for unknown, and the code file",
                 "inbreed renumber herd.csv -o herd-coded.csv", SetUpRenumber},
    BatchCommand{"stats",
                 "Writes figures by cohort (mean F, equivalent generations, increase in inbreeding, Ne) and fe and "
                 "fa of a reference population",
                 "inbreed stats herd.csv --born born -o herd-stats.csv", SetUpStats},
    BatchCommand{"mate", "Writes sire,dam,F_offspring: the inbreeding expected of the offspring of candidate matings; "
                 "--draw SIRE,DAM draws one",
                 "inbreed mate herd.csv --sires sires.txt --dams dams.txt --best 3", SetUpMate},
    BatchCommand{"report", "Writes an HTML page of the pedigree's check, inbreeding, Ne and completeness by cohort",
                 "inbreed report herd.csv --born born --sex sex -o herd.html", SetUpReport},
    BatchCommand{"draw", "Draws the pedigree of animals as SVG or an HTML page: ancestors, descendants, the inbreeding",
                 "inbreed draw herd.csv HUGO --generations 6 --sex sex -o hugo.html", SetUpDraw},
};

constexpr std::string_view ExitStatusHelp =
    "Exit status: 0 done (warnings allowed), 1 the pedigree or a pairs or known-inbreeding file has errors,\n"
    "2 a usage error (unknown option, command or animal), 4 an input/output failure (cannot open or write,\n"
    "disk full, out of memory).";

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The entry of `names` nearest to `word`.
template <typename Names>
std::string_view Nearest(std::string_view word, const Names& names) {
  return *std::min_element(names.begin(), names.end(), [&](std::string_view a, std::string_view b) {
    return EditDistance(word, a) < EditDistance(word, b);
  });
}

// What to say for a first word that is no command: a file means its inbreeding was wanted,
// anything else a mistyped command.
std::string UnknownCommand(std::string_view word) {
  std::error_code ignored;
  if (std::filesystem::exists(std::filesystem::path(word), ignored) || word.find('.') != std::string_view::npos)
    return "\"" + std::string(word) + "\" is not a command; to compute inbreeding: inbreed inbreeding " +
           std::string(word) + " (inbreed help lists the commands)";
  std::vector<std::string_view> names;
  for (const BatchCommand& command : Commands) names.push_back(command.name);
  return "unknown command \"" + std::string(word) + "\"; the nearest is \"" + std::string(Nearest(word, names)) +
         "\" (inbreed help lists them all)";
}

bool IsNumber(std::string_view word) {
  double value;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size();
}

// The first word of the command line that looks like an option `app` does not have, with the
// nearest option it has when one is close; empty when every option word is known.
std::string UnknownOption(const CLI::App& app, int argc, char** argv) {
  std::vector<std::string> known;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) known.push_back("--" + name);
    for (const std::string& name : option->get_snames()) known.push_back("-" + name);
  }
  for (int i = 2; i < argc; ++i) {
    std::string_view word = argv[i];
    if (word == "--") break;
    if (word.size() < 2 || word[0] != '-' || IsNumber(word)) continue;
    word = word.substr(0, word.find('='));
    if (std::find(known.begin(), known.end(), word) != known.end()) continue;
    const std::string_view nearest = Nearest(word, known);
    const std::size_t distance = EditDistance(word, nearest);
    std::string message = "unknown option " + std::string(word);
    if (distance <= std::max<std::size_t>(2, word.size() / 3)) message += "; did you mean " + std::string(nearest) + "?";
    return message;
  }
  return "";
}

std::string CommandFooter(const BatchCommand& command, CLI::App& app) {
  std::string footer = "Example:\n  " + std::string(command.example) + "\n";
  if (app.get_option_no_throw("--columns") != nullptr) footer += "\n" + PedigreeReadingHelp() + "\n";
  return footer + "\n" + std::string(ExitStatusHelp);
}

}  // namespace

std::span<const BatchCommand> BatchCommandTable() { return Commands; }

std::string BatchCommandHelp() {
  std::string text = "Batch commands, for pedigrees of any size (inbreed help COMMAND for each):\n";
  for (const BatchCommand& command : Commands)
    text += "  " + std::string(command.name) + std::string(14 - std::min<std::size_t>(13, command.name.size()), ' ') +
            std::string(command.summary) + "\n";
  return text + "  help [COMMAND] This help, or the command's: its options, an example\n\n" +
         std::string(ExitStatusHelp);
}

int RunBatchCommand(int argc, char** argv) {
  assert(argc > 1);
  const std::string_view word = argv[1];
  const auto command = std::find_if(Commands.begin(), Commands.end(),
                                    [&](const BatchCommand& entry) { return entry.name == word; });
  if (command == Commands.end()) return Report(Outcome::UsageError(UnknownCommand(word)), "");
  CLI::App app{std::string(command->summary) + ".", "inbreed " + std::string(command->name)};
  UseHelpLayout(app);
  const CommandRun run = command->setUp(app);
  // Help and version come after the command's own options, under the last heading.
  app.set_help_flag("-h,--help", "Print this help and exit")->group(OtherGroup);
  app.set_version_flag("-V,--version", "inbreed " INBREED_VERSION, "Print the version and exit")->group(OtherGroup);
  app.footer(CommandFooter(*command, app));
  try {
    app.parse(argc - 1, argv + 1);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    const std::string unknown = UnknownOption(app, argc, argv);
    return Report(Outcome::UsageError((unknown.empty() ? std::string(error.what()) : unknown) + " (inbreed " +
                                      std::string(command->name) + " --help tells more)"),
                  command->name);
  }
  try {
    return Report(run(), command->name);
  } catch (const std::bad_alloc&) {
    return Report(Outcome::Failure("out of memory"), command->name);
  }
}

}  // namespace inbreed::batch
