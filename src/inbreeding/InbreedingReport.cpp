// InbreedingReport: each animal with its sire, its dam and F = R(i, i) - 1, on the screen and, unless
// the hardcopy answer was "N" or "n", on the printer.
#include "frame/Program.h"
#include "inbreeding/Answers.h"
#include "inbreeding/InbreedingStages.h"
#include "inbreeding/NumberPiece.h"

namespace inbreed {

namespace {

// One report line: the three names in `nameFormat`, the joining texts, and F.
template <typename Write>
void ReportLine(Write write, const AnimalTable& animals, int animal, float inbreeding, const char* nameFormat) {
  write(FormatCursor(nameFormat).FormatText(animals.name[animal]));
  write(" BY ");
  write(FormatCursor(nameFormat).FormatText(animals.name[static_cast<int>(animals.sire[animal])]));
  write(" OUT OF ");
  write(FormatCursor(nameFormat).FormatText(animals.name[static_cast<int>(animals.dam[animal])]));
  FormatCursor coefficient(" HAS AN F OF #.####");
  write(NumberPiece(coefficient, inbreeding));
}

}  // namespace

void InbreedingReport(Program& program) {
  AtPlace("InbreedingReport", [&] {
    Console& console = program.console;
    Printer& printer = program.printer;
    const AnimalTable& animals = program.state.animals;
    const bool printing = !IsNo(program.state.hardcopyAnswer);
    for (int i = 1; i <= animals.Animals(); ++i) {
      const float inbreeding = program.state.matrix(i, i) - 1.0f;
      ReportLine([&](const std::string& item) { console.PrintText(item); }, animals, i, inbreeding,
                 "\\          \\");
      console.NewLine();
      if (!printing) continue;
      ReportLine([&](const std::string& item) { printer.PrinterText(item); }, animals, i, inbreeding,
                 "\\             \\");
      printer.PrinterNewLine();
    }
  });
}

}  // namespace inbreed
