// The stages of the inbreeding calculation, which CalculateInbreeding runs in one chain.
#pragma once

#include <optional>

#include "frame/AnimalTable.h"
#include "frame/RelationshipMatrix.h"
#include "pedigree_files/PedigreeFields.h"

namespace inbreed {

struct Program;

// Reads every record of the open pedigree file into the animal table, resolves the parents, zeroes the
// unknown parent's row and column, and closes the file. Returns false, having read nothing, when the
// file holds more animals than the table has room for; the user has then been told so.
bool LoadPedigree(Program& program, const PedigreeFields& fields);

// The known-inbreeding question and the matrix; leaves the coefficient answer at "N".
void BuildRelationshipMatrix(Program& program);

enum class AfterTable { InbreedingReport, AskAnotherPedigree };
// The hardcopy question and the relationship table on the screen and, when asked for, the printer.
AfterTable RelationshipTableReport(Program& program);

// One line per animal with its sire, its dam and its inbreeding coefficient.
void InbreedingReport(Program& program);

enum class AfterCoefficients { TableAgain, AskAnotherPedigree };
// The coefficient question and the question on specific individuals, with the screens that follow.
AfterCoefficients RelationshipCoefficients(Program& program);

// Turns every off-diagonal element among the animals into a coefficient of relationship.
void ConvertToCoefficients(const AnimalTable& animals, RelationshipMatrix& matrix);

// The numbered list and the choice of an animal; no animal when the pedigree has none.
std::optional<int> AnimalListScreen(Program& program);

// The coefficients of every animal to the chosen one; true when the user wants to look at another.
bool ChosenAnimalScreen(Program& program, int chosen);

// True when the user wants another pedigree.
bool AskAnotherPedigree(Program& program);

}  // namespace inbreed
