// Choosing a pedigree file: the listing of the *.INB files, the name question, and opening it as file 1.
#pragma once

#include <cstdint>
#include <string>

#include "pedigree_files/PedigreeFields.h"

namespace inbreed {

struct Program;

// How a routine uses the pedigree file it opens, and so how the file is locked against other
// copies of the program: reading takes a shared lock, changing an exclusive one, and a rebuild
// also takes the work file TEMP, opened empty as file 2, for the routine `rebuilding` names.
enum class PedigreeUse { Reading, Changing, Rebuilding };

// The most records a pedigree file may hold: every position, and one more, is a whole number that
// a single-precision record number holds exactly (2^24 - 1).
constexpr std::int64_t MaxPedigreeRecords = (std::int64_t{1} << 24) - 1;
// What a routine says of a file that has reached that limit.
constexpr const char* TooManyRecords = "THIS FILE HAS MORE RECORDS THAN THE 16777215 A FILE CAN HOLD.";

// Lists the pedigree files, asks for a name, opens that file (created empty when missing) as file 1
// with its four fields mapped, and sets the pedigree file name of the program state. A file that
// another copy of the program holds, or one of more than MaxPedigreeRecords records, is refused
// with a beep and a message, and the name is asked again.
PedigreeFields OpenPedigreeFile(Program& program, PedigreeUse use, const char* rebuilding = nullptr);

// A typed file name without the blanks after it: "HERD " names HERD, not a second file "HERD .INB"
// that a listing would show just like it.
std::string TypedFileName(std::string answer);

}  // namespace inbreed
