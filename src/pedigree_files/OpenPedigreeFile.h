// Choosing a pedigree file: the listing of the *.INB files, the name question, and opening it as file 1.
#pragma once

#include "pedigree_files/PedigreeFields.h"

namespace inbreed {

struct Program;

// Lists the pedigree files, asks for a name, opens that file (created empty when missing) as file 1
// with its four fields mapped, and sets the pedigree file name of the program state.
PedigreeFields OpenPedigreeFile(Program& program);

}  // namespace inbreed
