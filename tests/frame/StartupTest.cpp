// Where printer output goes: the option, else the INBREED_PRINTER environment variable, else PRINTER.TXT.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "frame/Startup.h"

namespace inbreed::testing {
namespace {

// Sets INBREED_PRINTER for the life of the object and puts the old value back afterwards.
class PrinterVariable {
 public:
  explicit PrinterVariable(const char* value) {
    if (const char* old = std::getenv("INBREED_PRINTER")) old_ = old;
    if (value) ::setenv("INBREED_PRINTER", value, 1);
    else ::unsetenv("INBREED_PRINTER");
  }
  ~PrinterVariable() {
    if (old_) ::setenv("INBREED_PRINTER", old_->c_str(), 1);
    else ::unsetenv("INBREED_PRINTER");
  }

 private:
  std::optional<std::string> old_;
};

TEST(StartupTest, PrinterDestinationFromTheOptionTheEnvironmentOrTheDefault) {
  struct Case {
    const char* variable;  // nullptr: not set
    const char* option;
    const char* destination;
  } cases[] = {
      {nullptr, "", "PRINTER.TXT"},       {"", "", "PRINTER.TXT"},
      {"|lp -d office", "", "|lp -d office"}, {"/dev/full", "copy.txt", "copy.txt"},
      {nullptr, "|lp", "|lp"},
  };
  for (const Case& c : cases) {
    PrinterVariable variable(c.variable);
    EXPECT_EQ(PrinterDestination(c.option), c.destination) << (c.variable ? c.variable : "(unset)") << " " << c.option;
  }
}

}  // namespace
}  // namespace inbreed::testing
