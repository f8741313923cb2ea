// A whole program for tests: scripted keys, a memory printer and the real file system in a
// fresh temporary directory that is the working directory while the test runs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frame/Program.h"
#include "services/FileSystem.h"
#include "support/MemoryPrinter.h"
#include "support/ScriptedProgram.h"
#include "support/ScriptedTerminal.h"
#include "support/TemporaryFolder.h"

namespace inbreed::testing {

class ProgramFixture : public ::testing::Test {
 protected:
  // Runs the menu loop until the program ends; returns the exit status (3 when the script ran out).
  int RunProgram() { return RunMenu(program); }
  // The screen's line (from 1) without trailing blanks.
  std::string Line(int line) const { return console.screen().LineText(line); }

  TemporaryDirectory directory;
  ScriptedTerminal terminal;
  Console console{terminal};
  MemoryPrinterSink printerSink;
  Printer printer{printerSink};
  PosixFileSystem fileSystem;
  RecordFiles files{fileSystem};
  Program program{console, printer, files};
};

}  // namespace inbreed::testing
