// FileAddition (menu choice 4): further animals written after the last record of a pedigree file.
#include "frame/Program.h"
#include "pedigree_files/MaintenanceRoutines.h"
#include "pedigree_files/OpenPedigreeFile.h"
#include "services/Numbers.h"

namespace inbreed {

void FileAddition(Program& program) {
  Console& console = program.console;
  console.ClearScreen();
  console.TabTo(15);
  console.PrintText("F I L E   A D D I T I O N   R O U T I N E ");
  console.NewLine();
  console.NewLine();
  PedigreeFields fields = OpenPedigreeFile(program, PedigreeUse::Changing);

  // The position after the last record. A file whose length is not a multiple of 70 gets its first
  // new record where that position rounds to, and every later one right behind it: counting on from
  // the unrounded position would put the second record of a file of 35 bytes (1.5, then 2.5) on
  // the first, since both round to 2.
  float position = static_cast<float>(RoundHalfEven(static_cast<float>(program.files.FileLength(PedigreeFile)) /
                                                        static_cast<float>(PedigreeRecord::Length) + 1));
  for (;; position += 1) {
    std::string animal = console.AskText("ENTER THE INDIVIDUAL (PRESS ENTER TO STOP)");
    if (animal.empty()) break;
    std::string sire = console.AskText("ENTER THE SIRE ");
    std::string dam = console.AskText("ENTER THE DAM  ");
    // Written at once, so that every animal answered so far is in the file.
    WritePedigreeRecord(program.files, fields, position, animal, sire, dam);
  }
  program.files.CloseFile(PedigreeFile);
}

}  // namespace inbreed
