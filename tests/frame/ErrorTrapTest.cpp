// The error trap: its three resume points, the printer-not-ready screen, and the error report.
#include <gtest/gtest.h>

#include "frame/ErrorTrap.h"
#include "services/Console.h"
#include "support/ScriptedTerminal.h"

namespace inbreed::testing {
namespace {

class ErrorTrapTest : public ::testing::Test {
 protected:
  ErrorTrapTest() { trap.Install(); }
  // Takes the error; returns the exit status when the trap ended the program, -1 when it resumed.
  int Take(int number, TrapPlace place, const char* where = "FileDeletion") {
    try {
      trap.Take(ServiceError(number, where), place, console);
    } catch (const ProgramEnd& end) {
      return end.status;
    }
    return -1;
  }
  std::string Line(int line) const { return console.screen().LineText(line); }

  ScriptedTerminal terminal;
  Console console{terminal};
  ErrorTrap trap;
};

TEST_F(ErrorTrapTest, AMissingFileToDeleteIsReportedAndResumed) {
  console.PrintText("? Y");
  console.NewLine();
  EXPECT_EQ(Take(Error::FileNotFound, TrapPlace::DeleteDataFile), -1);
  EXPECT_EQ(Line(2), "THIS FILE IS NOT THERE.");
  EXPECT_EQ(console.screen().line, 2);
  // The trap stays in force for the next pass.
  EXPECT_EQ(Take(Error::FileNotFound, TrapPlace::DeleteDataFile), -1);
  EXPECT_EQ(Line(3), "THIS FILE IS NOT THERE.");
}

TEST_F(ErrorTrapTest, NoPedigreeFilesIsReportedAndResumed) {
  console.NewLine();
  console.NewLine();
  EXPECT_EQ(Take(Error::FileNotFound, TrapPlace::ListPedigreeFiles), -1);
  EXPECT_EQ(Line(3), "NO FILES ARE LISTED");
}

TEST_F(ErrorTrapTest, OtherFailuresEndWithTheErrorReport) {
  console.PrintText("WORKING");
  console.SetTextColors(0, 7);
  EXPECT_EQ(Take(Error::FileNotFound, TrapPlace::None, "FileCorrection"), 1);
  EXPECT_EQ(Line(1), "WORKING");
  EXPECT_EQ(Line(2), "Error 53 in FileCorrection");
  EXPECT_EQ(console.screen().At(1, 0), (Cell{'E', 7, 0}));
}

TEST_F(ErrorTrapTest, AnIOErrorOfThePrinterIsReportedAtOnce) {
  EXPECT_EQ(Take(Error::DeviceIOError, TrapPlace::TablePrinterStart, "RelationshipTableReport"), 1);
  EXPECT_EQ(Line(2), "Error 57 in RelationshipTableReport");
  EXPECT_EQ(terminal.beeps, 0);
}

TEST_F(ErrorTrapTest, APrinterNotReadyAtTheTableStartShowsTheMessageAndResumes) {
  for (int number : {Error::DeviceTimeout, Error::DeviceFault, Error::OutOfPaper}) {
    int beeps = terminal.beeps;
    std::size_t questions = terminal.questions.size();
    console.PrintText("TABLE");
    terminal.Type("");
    EXPECT_EQ(Take(number, TrapPlace::TablePrinterStart), -1) << number;
    ASSERT_EQ(terminal.questions.size(), questions + 1);
    const Screen& message = terminal.questions.back();
    EXPECT_EQ(message.LineText(1), "YOUR PRINTER IS NOT READY.");
    EXPECT_EQ(message.LineText(2), "PRESS ENTER TO CONTINUE. ?");
    EXPECT_EQ(terminal.beeps, beeps + 2);
    // Afterwards the screen is clear and the cursor at the top.
    EXPECT_EQ(Line(1), "");
    EXPECT_EQ(console.screen().line, 0);
  }
}

TEST_F(ErrorTrapTest, APrinterNotReadyElsewhereShowsTheMessageThenEnds) {
  terminal.Type("");
  EXPECT_EQ(Take(Error::OutOfPaper, TrapPlace::None, "InbreedingReport"), 1);
  EXPECT_EQ(terminal.questions.back().LineText(1), "YOUR PRINTER IS NOT READY.");
  EXPECT_EQ(Line(1), "");
  EXPECT_EQ(Line(2), "Error 27 in InbreedingReport");
}

TEST_F(ErrorTrapTest, BeforeInstallationEveryFailureIsReported) {
  ErrorTrap fresh;
  try {
    fresh.Take(ServiceError(Error::FileNotFound), TrapPlace::DeleteDataFile, console);
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_EQ(Line(2), "Error 53");
}

}  // namespace
}  // namespace inbreed::testing
