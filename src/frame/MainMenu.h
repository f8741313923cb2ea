// The main menu: reset, draw, read the choice, run the chosen routine, and again, until choice 9.
#pragma once

#include <array>

namespace inbreed {

struct Program;

// A routine the menu runs: its name, which error reports show, and the routine itself. It
// returns when the menu's reset step is next.
struct MenuRoutine {
  const char* name;
  void (*run)(Program&);
};
// The routines of choices 1 to 8, in menu order. The layer above the routines fills the table,
// so that the frame needs none of them.
using MenuRoutines = std::array<MenuRoutine, 8>;

// Runs the menu loop; leaves only by ProgramEnd (choice 9, the error report, a signal) or InputEnded.
[[noreturn]] void MainMenu(Program& program, const MenuRoutines& routines);

// Clears the screen and draws the menu, leaving the cursor at the start of line 15.
void DrawMainMenu(Program& program);

}  // namespace inbreed
