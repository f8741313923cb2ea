// AskAnotherPedigree: the closing question of the inbreeding calculation.
#include "frame/Program.h"
#include "inbreeding/Answers.h"
#include "inbreeding/InbreedingStages.h"

namespace inbreed {

bool AskAnotherPedigree(Program& program) {
  return AtPlace("AskAnotherPedigree",
                 [&] { return IsYes(program.console.AskText("DO YOU WANT TO ENTER ANOTHER PEDIGREE (Y/N)")); });
}

}  // namespace inbreed
