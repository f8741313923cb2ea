// RelationshipCoefficients: the coefficient question, then either the chosen-animal screens or the
// whole matrix converted for the table once more.
#include "frame/Program.h"
#include "inbreeding/Answers.h"
#include "inbreeding/InbreedingStages.h"

namespace inbreed {

AfterCoefficients RelationshipCoefficients(Program& program) {
  return AtPlace("RelationshipCoefficients", [&] {
    Console& console = program.console;
    program.state.coefficientAnswer = console.AskText("DO YOU WANT THE COEFFICIENT OF RELATIONSHIP TABLE");
    if (IsNo(program.state.coefficientAnswer)) return AfterCoefficients::AskAnotherPedigree;
    if (IsYes(console.AskText("DO YOU WANT TO GET SPECIFIC INDIVIDUALS OUT OF THE TABLE (Y/N)"))) {
      while (std::optional<int> chosen = AnimalListScreen(program))
        if (!ChosenAnimalScreen(program, *chosen)) break;
      return AfterCoefficients::AskAnotherPedigree;
    }
    ConvertToCoefficients(program.state.animals, program.state.matrix);
    return AfterCoefficients::TableAgain;
  });
}

}  // namespace inbreed
