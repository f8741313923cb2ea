// Encoding and decoding the 70-byte pedigree record.
#include "pedigree_files/PedigreeRecord.h"

#include <cstdint>
#include <cstring>

#include "services/Numbers.h"

namespace inbreed {

namespace {
constexpr std::size_t NumberOffset = 0, AnimalOffset = 8, SireOffset = 28, DamOffset = 48, SpareOffset = 68;
}

std::string PedigreeName(std::string_view name) {
  std::string field(name.substr(0, PedigreeRecord::NameWidth));
  field.resize(PedigreeRecord::NameWidth, ' ');
  return field;
}

std::string EncodePedigreeRecord(float position, std::string_view animal, std::string_view sire,
                                 std::string_view dam) {
  std::string bytes(PedigreeRecord::Length, '\0');
  bytes.replace(NumberOffset, 8, PackNumber8(position));
  bytes.replace(AnimalOffset, PedigreeRecord::NameWidth, PedigreeName(animal));
  bytes.replace(SireOffset, PedigreeRecord::NameWidth, PedigreeName(sire));
  bytes.replace(DamOffset, PedigreeRecord::NameWidth, PedigreeName(dam));
  return bytes;
}

PedigreeFields MapPedigreeFields(RecordFiles& files, int file) {
  std::vector<FieldView> views =
      files.MapFields(file, std::vector<int>(PedigreeRecord::FieldWidths.begin(), PedigreeRecord::FieldWidths.end()));
  return PedigreeFields{views[0], views[1], views[2], views[3]};
}

void WritePedigreeRecord(RecordFiles& files, const PedigreeFields& fields, float position,
                         std::string_view animal, std::string_view sire, std::string_view dam) {
  files.SetField(fields.animal, animal);
  files.SetField(fields.sire, sire);
  files.SetField(fields.dam, dam);
  files.SetField(fields.number, PackNumber8(position));
  files.WriteRecord(fields.number.file, position);
}

PedigreeRecord DecodePedigreeRecord(std::string_view bytes) {
  std::string full(bytes.substr(0, PedigreeRecord::Length));
  full.resize(PedigreeRecord::Length, '\0');
  PedigreeRecord record;
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(full[NumberOffset + i]);
  std::memcpy(&record.number, &bits, 8);
  record.animal = full.substr(AnimalOffset, PedigreeRecord::NameWidth);
  record.sire = full.substr(SireOffset, PedigreeRecord::NameWidth);
  record.dam = full.substr(DamOffset, PedigreeRecord::NameWidth);
  record.spare = {static_cast<unsigned char>(full[SpareOffset]), static_cast<unsigned char>(full[SpareOffset + 1])};
  return record;
}

}  // namespace inbreed
