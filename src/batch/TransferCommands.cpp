// `inbreed import` writes a pedigree file for the interactive program from delimited text,
// oldest animals first; `inbreed export` writes a pedigree file's records as CSV.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "batch/Commands.h"
#include "batch/CsvWriter.h"
#include "batch/MappedFile.h"
#include "batch/NameIndex.h"
#include "batch/PedigreeJob.h"
#include "pedigree_format/PedigreeRecord.h"

namespace inbreed::batch {

namespace {

std::string PedigreeFileName(const std::string& name) {
  const std::size_t size = PedigreeExtension.size();
  if (name.size() >= size) {
    std::string ending = name.substr(name.size() - size);
    for (char& c : ending) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ending == PedigreeExtension) return name;
  }
  return name + std::string(PedigreeExtension);
}

bool Printable(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return false;
  return true;
}

// Names the pedigree file cannot hold: longer than a name field, not plain printable
// characters, or equal to another name in the characters a field keeps.
bool CheckNamesFit(const PedigreeTable& table, Findings& findings) {
  std::vector<std::string_view> cut{std::string_view{}};
  cut.reserve(table.Count() + 1);
  for (AnimalNumber a = 1; a <= table.Count(); ++a)
    cut.push_back(table.name[a].substr(0, PedigreeRecord::NameWidth));
  NameIndex index(table.Count());
  std::vector<std::string_view> seen{std::string_view{}};
  std::vector<AnimalNumber> firstOf{0};
  for (AnimalNumber a = 1; a <= table.Count(); ++a) {
    const std::string_view name = table.name[a];
    if (name.size() > static_cast<std::size_t>(PedigreeRecord::NameWidth)) {
      findings.Add(Problem::UnreadableLine, table.line[a], [&] {
        return "the name " + std::string(name) + " is longer than " + std::to_string(PedigreeRecord::NameWidth) +
               " characters";
      });
    } else if (!Printable(name)) {
      findings.Add(Problem::UnreadableLine, table.line[a],
                   [&] { return "the name " + std::string(name) + " holds characters a pedigree file cannot keep"; });
    }
    bool added = false;
    const AnimalNumber first = index.FindOrAdd(cut[a], NameIndex::Hash(cut[a]), seen, added);
    if (added) {
      firstOf.push_back(a);
    } else {
      const AnimalNumber other = firstOf[first];
      findings.Add(Problem::DuplicateAnimal, std::max(table.line[a], table.line[other]), [&] {
        return "the names " + std::string(table.name[other]) + " (" + std::string(table.lineWord) + " " +
               std::to_string(table.line[other]) + ") and " + std::string(name) + " (" +
               std::string(table.lineWord) + " " + std::to_string(table.line[a]) +
               ") are the same in their first 20 characters";
      });
    }
  }
  return !findings.HasErrors();
}

}  // namespace

int RunImport(const PedigreeOptions& options, const std::string& name, bool overwrite) {
  Progress progress;
  PedigreeTable table;
  if (const int status = LoadPedigree(options, table, progress); status != Success) return status;
  Findings findings(MessagesPerProblem);
  if (!CheckNamesFit(table, findings)) {
    findings.Print(stderr, table.source, table.lineWord, false);
    return PedigreeError;
  }
  const std::string path = PedigreeFileName(name);
  struct stat info {};
  if (!overwrite && stat(path.c_str(), &info) == 0) {
    ReportProblem(path + " exists already; use --force to replace it");
    return UsageError;
  }
  std::string records;
  records.reserve(static_cast<std::size_t>(table.Count()) * PedigreeRecord::Length);
  for (AnimalNumber a = 1; a <= table.Count(); ++a)
    records += EncodePedigreeRecord(static_cast<float>(a), table.name[a], table.name[table.parents.sire[a]],
                                    table.name[table.parents.dam[a]]);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    ReportProblem("cannot create " + path + ": " + std::strerror(errno));
    return UsageError;
  }
  const bool written = std::fwrite(records.data(), 1, records.size(), file) == records.size();
  if (std::fclose(file) != 0 || !written) {
    ReportProblem("cannot write " + path + ": " + std::strerror(errno));
    return UsageError;
  }
  return Success;
}

int RunExport(const std::string& pedigreeFile, const std::string& output) {
  MappedFile file;
  std::string error;
  if (!file.Open(pedigreeFile, error)) {
    ReportProblem(error);
    return UsageError;
  }
  CsvWriter out;
  if (!out.Open(output, error)) {
    ReportProblem(error);
    return UsageError;
  }
  for (std::string_view heading : {"animal", "sire", "dam"}) out.Field(heading);
  out.EndLine();
  const std::string_view bytes = file.Bytes();
  for (std::size_t at = 0; at + PedigreeRecord::Length <= bytes.size(); at += PedigreeRecord::Length) {
    const PedigreeRecord record = DecodePedigreeRecord(bytes.substr(at, PedigreeRecord::Length));
    for (const std::string* field : {&record.animal, &record.sire, &record.dam}) {
      std::string_view name = *field;
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      out.Field(name);
    }
    out.EndLine();
  }
  if (!out.Close(error)) {
    ReportProblem(error);
    return UsageError;
  }
  return Success;
}

}  // namespace inbreed::batch
