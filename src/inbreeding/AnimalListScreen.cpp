// AnimalListScreen: the numbered animals and the choice of one, refused with a beep outside 1 to N.
#include "frame/Program.h"
#include "inbreeding/InbreedingStages.h"
#include "services/Format.h"
#include "services/Numbers.h"

namespace inbreed {

std::optional<int> AnimalListScreen(Program& program) {
  return AtPlace("AnimalListScreen", [&]() -> std::optional<int> {
    Console& console = program.console;
    const AnimalTable& animals = program.state.animals;
    const int count = animals.Animals();
    for (;;) {
      console.ClearScreen();
      console.PrintText("THIS IS A LIST OF THE ANIMALS IN THE PEDIGREE");
      console.NewLine();
      for (int i = 1; i <= count; ++i) {
        FormatCursor line("### \\                  \\");
        console.PrintText(line.FormatNumber(static_cast<float>(i)));
        console.PrintText(line.FormatText(animals.name[i]));
        console.NewLine();
      }
      console.NewLine();
      const float number =
          console.AskNumber("ENTER THE NUMBER BESIDE THE ANIMAL YOU WANT THE COEFFICIENTS OF RELATIONSHIPS   FOR ");
      // Compared as typed, before the rounding.
      if (number >= 1 && number <= count) return static_cast<int>(RoundHalfEven(number));
      console.Beep();
      console.AskText("YOU HAVE ENTERED AN INCORRECT NUMBER.  PRESS ENTER TO CONTINUE ");
      // With no animals there is nothing to choose: the closing question follows the refusal.
      if (count == 0) return std::nullopt;
    }
  });
}

}  // namespace inbreed
