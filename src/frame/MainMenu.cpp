// The menu screen and the dispatch of the typed choice.
#include "frame/MainMenu.h"

#include <cassert>

#include "frame/Program.h"
#include "services/Numbers.h"

namespace inbreed {

namespace {

constexpr const char* MenuItems[] = {
    "1  INBREEDING CALCULATED USING DATA FILES",
    "2  CREATING NEW FILES",
    "3  CORRECTING EXISTING FILES",
    "4  ADDING TO EXISTING FILES",
    "5  INSERTING RECORDS INTO EXISTING FILES",
    "6  DELETE A RECORD FROM A FILE",
    "7  DELETE A DATA FILE (FROM THE DISK)",
    "8  LISTING OF YOUR DATA SET",
    "9  RETURN TO SYSTEM",
};

}  // namespace

void DrawMainMenu(Program& program) {
  Console& console = program.console;
  console.ClearScreen();
  console.TabTo(60);
  console.PrintText("UPDATED 08/25/1987");
  console.NewLine();
  console.TabTo(10);
  console.SetTextColors(0, 7);
  console.PrintText("I N B R E E D I N G   C A L A C U L A T I O N S ");
  console.NewLine();
  console.SetTextColors(7, 0);
  for (int i = 0; i < 3; ++i) console.NewLine();
  for (const char* item : MenuItems) {
    console.TabTo(10);
    console.PrintText(item);
    console.NewLine();
  }
}

void MainMenu(Program& program, const MenuRoutines& routines) {
  for (;;) {
    // Every failure on the way, a file that will not close at the reset included, reaches the trap.
    try {
      AtPlace("MainMenu", [&] { program.ResetAll(); });
      program.trap.Install();
      float choice;
      do {
        DrawMainMenu(program);
        program.console.NewLine();
        choice = program.console.AskNumber("ENTER THE NUMBER BESIDE THE ROUTINE YOU WISH TO USE ");
      } while (choice < 1 || choice > 9);  // tested before the rounding
      std::int64_t routine = RoundHalfEven(choice);
      if (routine == 9) {
        program.console.ClearScreen();
        AtPlace("MainMenu", [&] { program.EndProgram(); });
      }
      assert(routine >= 1 && routine <= static_cast<std::int64_t>(routines.size()));
      const MenuRoutine& chosen = routines[routine - 1];
      AtPlace(chosen.name, [&] { chosen.run(program); });
    } catch (const ServiceError& error) {
      program.trap.Take(error, TrapPlace::None, program.console);
    }
  }
}

}  // namespace inbreed
