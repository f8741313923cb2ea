// OpenPedigreeFile: the file selection every pedigree routine starts with.
#include "pedigree_files/OpenPedigreeFile.h"

#include "frame/Program.h"

namespace inbreed {

std::string TypedFileName(std::string answer) {
  while (!answer.empty() && answer.back() == ' ') answer.pop_back();
  return answer;
}

PedigreeFields OpenPedigreeFile(Program& program) {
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
    std::string answer;
    // An empty name would make a hidden ".INB" that no listing shows: ask again.
    do answer = TypedFileName(console.AskText("ENTER THE NAME OF YOUR FILE "));
    while (answer.empty());
    // The extension is appended as it is, also to a name typed with one.
    program.state.pedigreeFileName = answer + std::string(PedigreeExtension);
    program.files.OpenRecordFile(PedigreeFile, program.state.pedigreeFileName, PedigreeRecord::Length);
    return MapPedigreeFields(program.files, PedigreeFile);
  });
}

}  // namespace inbreed
