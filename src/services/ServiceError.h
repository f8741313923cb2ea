// The numbered failures that the services raise, and the two ways the program ends.
#pragma once

#include <stdexcept>
#include <string>

namespace inbreed {

// Error numbers, as the error report shows them.
namespace Error {
constexpr int IllegalFunctionCall = 5;
constexpr int OutOfMemory = 7;
constexpr int TypeMismatch = 13;
constexpr int DeviceTimeout = 24;
constexpr int DeviceFault = 25;
constexpr int OutOfPaper = 27;
constexpr int FieldOverflow = 50;
constexpr int InternalError = 51;
constexpr int FileNotFound = 53;
constexpr int FileAlreadyOpen = 55;
constexpr int DeviceIOError = 57;
constexpr int BadRecordNumber = 63;
constexpr int TooManyFiles = 67;
constexpr int RenameAcrossDisks = 74;
constexpr int PathFileAccessError = 75;
constexpr int PathNotFound = 76;
}  // namespace Error

// A service that failed. `place` names the routine (and step) that called it;
// it is filled in on the way out by the routine that owns the step.
struct ServiceError : std::runtime_error {
  ServiceError(int number, std::string place = {});
  int number;
  std::string place;
};

// The error number for an operating-system error code (errno) of a file operation.
int FileErrorNumber(int osError);

// Runs `step` and names `place` in any ServiceError that leaves it without a place yet.
template <typename Step>
decltype(auto) AtPlace(const char* place, Step&& step) {
  try {
    return step();
  } catch (ServiceError& error) {
    if (error.place.empty()) error.place = place;
    throw;
  }
}

// Thrown to end the program with an exit status; caught where the program was started
// (RunInteractive), which closes the files, restores the terminal and returns the status.
struct ProgramEnd {
  int status;
  std::string report = {};  // the error report's line, when the report ended the program
};

// Thrown when standard input ends while a question waits for its answer.
struct InputEnded {};

}  // namespace inbreed
