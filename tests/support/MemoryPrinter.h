// A printer sink for tests: keeps what is printed, and can fail with a chosen error at a chosen character.
#pragma once

#include <string>

#include "services/Printer.h"
#include "services/ServiceError.h"

namespace inbreed::testing {

class MemoryPrinterSink : public PrinterSink {
 public:
  void Send(char character) override {
    if (failAt >= 0 && static_cast<long>(output.size()) >= failAt) throw ServiceError(failWith);
    output += character;
  }
  // From the character with this index on (0 for the first), Send raises `failWith`.
  void FailFrom(long index, int error) {
    failAt = index;
    failWith = error;
  }

  std::string output;
  long failAt = -1;
  int failWith = Error::DeviceTimeout;
};

}  // namespace inbreed::testing
