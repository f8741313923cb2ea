// The options of every command that reads a pedigree, and the one call that adds them to a
// command's command line.
#pragma once

#include <string>
#include <string_view>

#include "batch/PedigreeReader.h"

namespace CLI {
class App;
}

namespace inbreed::batch {

struct PedigreeOptions {
  std::string path;            // the pedigree; "-": standard input
  ReadOptions read;            // columns, delimiter, header, unknown-parent codes
  std::string baseInbreeding;  // file of animal,F lines; empty: none
  std::string output;          // empty or "-": standard output
  int digits = 6;              // decimals of every number written
  bool quiet = false;          // no warnings, only errors
  unsigned threads = 0;        // threads of the calculation; 0: as many as there are idle cores
  // The birth-year and sex columns (header names or numbers from 1; empty: none), the sex
  // codes ("MALE,.../FEMALE,..."; empty: the usual ones), and where the two columns are in
  // PedigreeTable::kept (-1: not read).
  std::string born, sex, sexCodes;
  int bornColumn = -1, sexColumn = -1;

  unsigned Threads() const;

  // The files the command reads, which no output may replace.
  std::vector<std::string> Inputs() const { return {path, baseInbreeding}; }
};

// What a command takes besides the pedigree and how to read it.
enum PedigreeOptionSet : unsigned {
  ReadOnly = 0,
  KnownInbreeding = 1,  // --base-inbreeding
  Output = 2,           // -o/--output and --digits
  Threads = 4,          // --threads
  Calculation = KnownInbreeding | Output | Threads,
};

// Adds -o/--output FILE, the file that takes `what` ("the matrix") instead of standard output.
void AddOutputOption(CLI::App& app, std::string& output, std::string_view what = "the output");

// Adds PEDIGREE, --columns, --delimiter, --header/--no-header, --unknown, --born, --sex,
// --sex-codes and --quiet, and the options of `extras`, all stored into `options`.
void AddPedigreeOptions(CLI::App& app, PedigreeOptions& options, unsigned extras = Calculation);

}  // namespace inbreed::batch
