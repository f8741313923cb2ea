// Wiring the services together for a run of the menu, and the orderly end of every run.
#include "frame/Startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "frame/MainMenu.h"
#include "frame/Program.h"
#include "services/CursesTerminal.h"
#include "services/FileSystem.h"
#include "services/LineTerminal.h"
#include "services/SignalWatch.h"

namespace inbreed {

std::string PrinterDestination(const std::string& option) {
  if (!option.empty()) return option;
  if (const char* environment = std::getenv("INBREED_PRINTER"); environment && *environment) return environment;
  return "PRINTER.TXT";
}

namespace {
void DumpScreen(const Screen& screen, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int line = 1; line <= Screen::Lines; ++line) out << screen.LineText(line) << '\n';
  if (!out) std::cerr << "inbreed: cannot write the screen to " << path << "\n";
}
}  // namespace

int RunInteractive(const StartupOptions& options, const MenuRoutines& routines) {
  std::string dumpPath = options.dumpScreen.empty() ? "" : std::filesystem::absolute(options.dumpScreen).string();
  if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) {
    std::cerr << "inbreed: cannot work in " << options.directory << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  SignalWatch signals;
  std::unique_ptr<Terminal> terminal;
  if (options.lineMode || !::isatty(STDIN_FILENO)) {
    terminal = std::make_unique<LineTerminal>(STDIN_FILENO, STDOUT_FILENO, &signals);
  } else {
    try {
      terminal = std::make_unique<CursesTerminal>(&signals);
    } catch (const TerminalTooSmall& error) {
      std::cerr << error.what() << "\n";
      return 1;
    }
  }
  Console console(*terminal);
  DevicePrinterSink printerSink(PrinterDestination(options.printer));
  Printer printer(printerSink);
  PosixFileSystem fileSystem;
  RecordFiles files(fileSystem);
  Program program(console, printer, files);

  int status = 0;
  bool inputEnded = false;
  std::string report;
  try {
    MainMenu(program, routines);
  } catch (const ProgramEnd& end) {
    status = end.status;
    report = end.report;
  } catch (const InputEnded&) {
    status = 3;
    inputEnded = true;
  }
  try {
    files.CloseAllFiles();
  } catch (const ServiceError&) {
    // The files are closed as far as the system lets them be; the run is over either way.
  }
  console.Show();
  bool fullScreen = dynamic_cast<CursesTerminal*>(terminal.get()) != nullptr;
  terminal.reset();  // restores a real terminal
  // A restored terminal no longer shows the program's screen: the report is written again after it.
  if (fullScreen && !report.empty()) std::cerr << report << "\n";
  if (!dumpPath.empty()) DumpScreen(console.screen(), dumpPath);
  if (inputEnded) std::cerr << "inbreed: input ended\n";
  return status;
}

}  // namespace inbreed
