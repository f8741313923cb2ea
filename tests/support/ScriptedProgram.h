// A program over given printer and record files with its own scripted terminal, for running one
// script per case of a table, or over a file system other than the fixture's.
#pragma once

#include <string>
#include <vector>

#include "frame/MainMenu.h"
#include "frame/Program.h"
#include "startup/MenuRoutines.h"
#include "support/ScriptedTerminal.h"

namespace inbreed::testing {

// Runs the menu loop with the program's routines until the program ends; returns the exit status
// (3 when the script ran out).
inline int RunMenu(Program& program) {
  try {
    MainMenu(program, TheMenuRoutines);
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const InputEnded&) {
    return 3;
  }
}

struct ScriptedProgram {
  ScriptedProgram(Printer& printer, RecordFiles& files) : program(console, printer, files) {}

  // Types the lines and runs the menu loop; returns the exit status (3 when the script ran out).
  int Run(const std::vector<std::string>& lines) {
    terminal.TypeLines(lines);
    return RunMenu(program);
  }
  // How many questions were asked with this prompt at the cursor's line.
  int Asked(const std::string& prompt) const {
    int count = 0;
    for (const Screen& screen : terminal.questions)
      if (screen.LineText(screen.line + 1).starts_with(prompt)) ++count;
    return count;
  }

  ScriptedTerminal terminal;
  Console console{terminal};
  Program program;
};

}  // namespace inbreed::testing
