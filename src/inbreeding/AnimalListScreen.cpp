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
      // Compared as typed with the count, a trailing partial record's fraction included; a number
      // that rounds past the last whole record names no animal and is refused as well.
      if (number >= 1 && number <= animals.count) {
        const std::int64_t chosen = RoundHalfEven(number);
        if (chosen <= count) return static_cast<int>(chosen);
      }
      console.Beep();
      console.AskText("YOU HAVE ENTERED AN INCORRECT NUMBER.  PRESS ENTER TO CONTINUE ");
      // With no animals there is nothing to choose: the closing question follows the refusal.
      if (count == 0) return std::nullopt;
    }
  });
}

}  // namespace inbreed
