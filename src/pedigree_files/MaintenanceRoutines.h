// The menu's routines that keep pedigree files: creating, correcting, adding, inserting, deleting
// and listing. Each returns when the menu's reset step is next.
#pragma once

namespace inbreed {

struct Program;

void FileCreation(Program& program);     // 2
void FileCorrection(Program& program);   // 3
void FileAddition(Program& program);     // 4
void FileExpansion(Program& program);    // 5, record insertion
void FileCompression(Program& program);  // 6, record deletion
void FileDeletion(Program& program);     // 7
void FileHardcopy(Program& program);     // 8, listing of a file

}  // namespace inbreed
