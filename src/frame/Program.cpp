// Resetting the program's state and ending the program.
#include "frame/Program.h"

#include "services/ServiceError.h"

namespace inbreed {

void Program::ResetAll() {
  state = ProgramState{};
  files.CloseAllFiles();
  printer.Reset();
}

void Program::EndProgram() {
  files.CloseAllFiles();
  throw ProgramEnd{0};
}

}  // namespace inbreed
