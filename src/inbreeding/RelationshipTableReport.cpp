// RelationshipTableReport: the hardcopy question, then one row per animal with its relationship to
// every animal, on the screen and, for a hardcopy answer of "Y" or "y", on the printer.
#include "frame/Program.h"
#include "inbreeding/Answers.h"
#include "inbreeding/InbreedingStages.h"
#include "inbreeding/NumberPiece.h"

namespace inbreed {

namespace {

// Asks until the answer is settled: no hardcopy, or a hardcopy whose first printer output went out.
// A printer that is not ready there gets the trap's message, and the question comes again.
bool AskHardcopy(Program& program) {
  Console& console = program.console;
  for (;;) {
    console.NewLine();
    program.state.hardcopyAnswer = console.AskText("DO YOU WANT A HARDCOPY (Y/N)");
    const bool printing = IsYes(program.state.hardcopyAnswer);
    console.ClearScreen();
    if (!printing) return false;
    try {
      AtPlace("RelationshipTableReport", [&] {
        program.printer.PrinterText(" ");
        program.printer.PrinterNewLine();
      });
      return true;
    } catch (const ServiceError& error) {
      program.trap.Take(error, TrapPlace::TablePrinterStart, console);
    }
  }
}

}  // namespace

AfterTable RelationshipTableReport(Program& program) {
  return AtPlace("RelationshipTableReport", [&] {
    Console& console = program.console;
    Printer& printer = program.printer;
    const AnimalTable& animals = program.state.animals;
    const RelationshipMatrix& matrix = program.state.matrix;
    const bool printing = AskHardcopy(program);
    console.PrintText(" NO    NAME");
    console.NewLine();
    if (printing) {
      printer.PrinterText("NO        NAME           ADDITIVE RELATIONSHIP TABLE");
      printer.PrinterNewLine();
    }
    for (int i = 1; i <= animals.Animals(); ++i) {
      console.PrintText(FormatCursor("###").FormatNumber(static_cast<float>(i)));
      if (printing) printer.PrinterText(FormatCursor("### ").FormatNumber(static_cast<float>(i)));
      console.PrintText(FormatCursor("\\              \\").FormatText(animals.name[i]));
      if (printing) printer.PrinterText(FormatCursor("\\            \\").FormatText(animals.name[i]));
      for (int j = 1; j <= animals.Animals(); ++j) {
        FormatCursor entry("##.####");
        const std::string piece = NumberPiece(entry, matrix(j, i));
        console.PrintText(piece);
        if (printing) printer.PrinterText(piece);
      }
      console.NewLine();
      if (printing) {
        printer.PrinterText(" ");
        printer.PrinterNewLine();
      }
    }
    if (printing) {
      printer.PrinterNewLine();
      printer.PrinterNewLine();
    }
    // Any answer that asked for the coefficient table has now had it: the closing question follows.
    return IsNo(program.state.coefficientAnswer) ? AfterTable::InbreedingReport : AfterTable::AskAnotherPedigree;
  });
}

}  // namespace inbreed
