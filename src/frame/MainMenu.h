// The main menu: reset, draw, read the choice, run the chosen routine, and again, until choice 9.
#pragma once

namespace inbreed {

struct Program;

// Runs the menu loop; leaves only by ProgramEnd (choice 9, the error report, a signal) or InputEnded.
[[noreturn]] void MainMenu(Program& program);

// Clears the screen and draws the menu, leaving the cursor at the start of line 15.
void DrawMainMenu(Program& program);

}  // namespace inbreed
