// OpenPedigreeFile: the file selection every pedigree routine starts with.
#include "pedigree_files/OpenPedigreeFile.h"

#include <cassert>

#include "frame/Program.h"
#include "pedigree_files/PedigreeRebuild.h"

namespace inbreed {

std::string TypedFileName(std::string answer) {
  while (!answer.empty() && answer.back() == ' ') answer.pop_back();
  return answer;
}

namespace {

// Opens and locks the pedigree file (and for a rebuild, TEMP); the message of a refusal, with
// every file it opened closed again, or nullptr.
const char* TakePedigreeFile(Program& program, PedigreeUse use, const char* rebuilding) {
  RecordFiles& files = program.files;
  const char* inUse = "THIS FILE IS IN USE BY ANOTHER PROGRAM.";
  FileLock lock = use == PedigreeUse::Reading ? FileLock::Shared : FileLock::Exclusive;
  if (!files.OpenLockedRecordFile(PedigreeFile, program.state.pedigreeFileName, PedigreeRecord::Length, lock))
    return inUse;
  if (files.FileLength(PedigreeFile) / PedigreeRecord::Length > static_cast<std::uint64_t>(MaxPedigreeRecords)) {
    files.CloseFile(PedigreeFile);
    return TooManyRecords;
  }
  if (use == PedigreeUse::Rebuilding && !TakeWorkFile(program, rebuilding)) {
    files.CloseFile(PedigreeFile);
    return inUse;
  }
  return nullptr;
}

}  // namespace

PedigreeFields OpenPedigreeFile(Program& program, PedigreeUse use, const char* rebuilding) {
  assert((use == PedigreeUse::Rebuilding) == (rebuilding != nullptr));
  return AtPlace("OpenPedigreeFile", [&] {
    Console& console = program.console;
    console.NewLine();
    try {
      AtPlace("ListPedigreeFiles", [&] {
        program.files.ListFiles(console, "*" + std::string(PedigreeExtension));
        console.NewLine();
      });
    } catch (const ServiceError& error) {
      // No pedigree file: the trap says so and the name question follows at once.
      // Any other failure of the listing ends the program with the error report.
      program.trap.Take(error, TrapPlace::ListPedigreeFiles, console);
    }
    for (;;) {
      std::string answer;
      // An empty name would make a hidden ".INB" that no listing shows: ask again.
      do answer = TypedFileName(console.AskText("ENTER THE NAME OF YOUR FILE "));
      while (answer.empty());
      // The extension is appended as it is, also to a name typed with one.
      program.state.pedigreeFileName = answer + std::string(PedigreeExtension);
      const char* refusal = TakePedigreeFile(program, use, rebuilding);
      if (!refusal) break;
      console.Beep();
      console.PrintText(refusal);
      console.NewLine();
    }
    return MapPedigreeFields(program.files, PedigreeFile);
  });
}

}  // namespace inbreed
