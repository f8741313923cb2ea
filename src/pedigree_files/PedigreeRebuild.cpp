// The safe rebuild of a pedigree file through TEMP: empty TEMP, copy, flush, close, atomic rename.
// The pedigree file itself is never deleted or written; only the rename replaces it, and it renames
// onto the one opened name, so a wildcard in that name cannot reach any other file.
#include "pedigree_files/PedigreeRebuild.h"

#include "frame/Program.h"
#include "services/ServiceError.h"

namespace inbreed {

template <typename Step>
void PedigreeRebuild::At(const std::string& step, Step&& run) {
  std::string place = routine_ + " " + step;
  AtPlace(place.c_str(), run);
}

PedigreeRebuild::PedigreeRebuild(Program& program, const PedigreeFields& pedigree, std::string routine)
    : program_(program), pedigree_(pedigree), routine_(std::move(routine)) {
  const std::string workName(WorkFileName);
  At("removing the old " + workName, [&] {
    // A TEMP left by a run that ended early must not lend its records to the new file.
    try {
      program_.files.fileSystem().Remove(workName);
    } catch (const ServiceError& error) {
      if (error.number != Error::FileNotFound) throw;
    }
  });
  At("opening " + workName, [&] {
    program_.files.OpenRecordFile(WorkFile, workName, PedigreeRecord::Length);
    work_ = MapPedigreeFields(program_.files, WorkFile);
  });
}

std::int64_t PedigreeRebuild::RecordLimit() {
  std::int64_t limit = 0;
  At("reading " + program_.state.pedigreeFileName, [&] {
    limit = static_cast<std::int64_t>(program_.files.FileLength(PedigreeFile) / PedigreeRecord::Length);
  });
  return limit;
}

void PedigreeRebuild::ReadPedigreeRecord(std::int64_t position) {
  At("reading " + program_.state.pedigreeFileName,
     [&] { program_.files.ReadRecord(PedigreeFile, static_cast<float>(position)); });
}

void PedigreeRebuild::WriteRecord(std::string_view animal, std::string_view sire, std::string_view dam) {
  outputCount_ += 1;
  At("writing " + std::string(WorkFileName),
     [&] { WritePedigreeRecord(program_.files, work_, outputCount_, animal, sire, dam); });
}

void PedigreeRebuild::CopyPedigreeRecord() {
  RecordFiles& files = program_.files;
  WriteRecord(files.FieldText(pedigree_.animal), files.FieldText(pedigree_.sire), files.FieldText(pedigree_.dam));
}

void PedigreeRebuild::ReplacePedigreeFile() {
  RecordFiles& files = program_.files;
  const std::string workName(WorkFileName);
  At("flushing " + workName, [&] { files.FlushFile(WorkFile); });
  At("closing the files", [&] { files.CloseAllFiles(); });
  At("replacing " + program_.state.pedigreeFileName + " by " + workName,
     [&] { files.ReplaceFile(workName, program_.state.pedigreeFileName); });
}

}  // namespace inbreed
