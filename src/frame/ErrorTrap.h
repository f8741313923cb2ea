// The error trap: for the failures the program expects, a message and a resume point;
// for every other failure, the error report and the end of the program.
#pragma once

#include "services/ServiceError.h"

namespace inbreed {

class Console;

// The steps whose failures the trap can resume after.
enum class TrapPlace {
  None,
  DeleteDataFile,      // deleting the confirmed pedigree file in the file deletion routine
  ListPedigreeFiles,   // listing the *.INB files when a pedigree file is chosen
  TablePrinterStart,   // the first printer output of the relationship table
};

class ErrorTrap {
 public:
  void Install() { installed_ = true; }

  // Takes a failure caught at `place`. Returns when the routine resumes at that place's resume
  // point; otherwise writes the error report and ends the program (throws ProgramEnd).
  void Take(const ServiceError& error, TrapPlace place, Console& console);

 private:
  bool installed_ = false;
  bool running_ = false;
};

// Starts a new line in light grey on black, writes "Error", the number and the place,
// and ends the program with status 1.
[[noreturn]] void ErrorReport(const ServiceError& error, Console& console);

}  // namespace inbreed
