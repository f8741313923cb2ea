// A whole program for tests: scripted keys, a memory printer and the real file system in a
// fresh temporary directory that is the working directory while the test runs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/MainMenu.h"
#include "frame/Program.h"
#include "startup/MenuRoutines.h"
#include "services/FileSystem.h"
#include "support/MemoryPrinter.h"
#include "support/ScriptedTerminal.h"

namespace inbreed::testing {

// A fresh directory made the working directory for the life of the object.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "inbreed-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TemporaryDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, previous_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class ProgramFixture : public ::testing::Test {
 protected:
  // Runs the menu loop until the program ends; returns the exit status (3 when the script ran out).
  int RunProgram() {
    try {
      MainMenu(program, TheMenuRoutines);
    } catch (const ProgramEnd& end) {
      return end.status;
    } catch (const InputEnded&) {
      return 3;
    }
  }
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
