// The pedigree file format: 70-byte records of a number field and the animal, sire and dam names.
// This module is the one place that knows the layout; everything else goes through it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "services/RecordFiles.h"

namespace inbreed {

struct PedigreeRecord {
  static constexpr int Length = 70;
  static constexpr int NameWidth = 20;
  static constexpr std::array<int, 4> FieldWidths{8, 20, 20, 20};  // number, animal, sire, dam

  std::string animal;  // each exactly NameWidth characters, blank-padded
  std::string sire;
  std::string dam;
  double number = 0;  // the position the writing routine gave the record
  std::array<unsigned char, 2> spare{0, 0};  // the two bytes no field covers
};

// A name as its field stores it: cut to 20 characters or filled with blanks.
std::string PedigreeName(std::string_view name);

// The 70 bytes of a record written at `position`; the two spare bytes are zero.
std::string EncodePedigreeRecord(float position, std::string_view animal, std::string_view sire,
                                 std::string_view dam);
// A record read from up to 70 bytes; missing bytes read as zero bytes.
PedigreeRecord DecodePedigreeRecord(std::string_view bytes);

// The four field views of a pedigree record in an open record-file slot.
struct PedigreeFields {
  FieldView number, animal, sire, dam;
};
PedigreeFields MapPedigreeFields(RecordFiles& files, int file);

// Sets the three names and the number field (the record's position) in the slot's buffer and
// writes the record at that position. The two spare bytes keep what the buffer holds: zero
// bytes in a buffer never read into, the bytes of the record read last otherwise.
void WritePedigreeRecord(RecordFiles& files, const PedigreeFields& fields, float position,
                         std::string_view animal, std::string_view sire, std::string_view dam);

// File names and file numbers of the pedigree file and the work file used in a rebuild.
constexpr std::string_view PedigreeExtension = ".INB";
constexpr std::string_view WorkFileName = "TEMP";
constexpr int PedigreeFile = 1;
constexpr int WorkFile = 2;

}  // namespace inbreed
