// BuildRelationshipMatrix: the known-inbreeding question, then the tabular method with a prompt for
// each animal that has an unknown parent when the user accepted the question.
#include "frame/Program.h"
#include "inbreeding/Answers.h"
#include "inbreeding/ComputeRelationshipMatrix.h"
#include "inbreeding/InbreedingStages.h"

namespace inbreed {

void BuildRelationshipMatrix(Program& program) {
  AtPlace("BuildRelationshipMatrix", [&] {
    Console& console = program.console;
    const AnimalTable& animals = program.state.animals;
    console.NewLine();
    const bool known = !IsNo(console.AskText("DO YOU WANT TO ENTER KNOWN INBREEDING (Y/N)"));
    KnownInbreeding ask;
    if (known) {
      ask = [&](int animal) {
        console.PrintText("ENTER INBREEDING OF " + animals.name[animal]);
        console.NewLine();
        return console.AskNumber("INBREEDING =");
      };
    }
    ComputeRelationshipMatrix(animals, program.state.matrix, ask);
    program.state.coefficientAnswer = "N";
  });
}

}  // namespace inbreed
