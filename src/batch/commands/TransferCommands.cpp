// `inbreed import` writes a pedigree file for the interactive program from delimited text,
// oldest animals first; `inbreed export` writes a pedigree file's records as CSV. Names are
// UTF-8 in the text and code page 437 in the pedigree file.
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>

#include "batch/BatchCommands.h"
#include "batch/BlockWriter.h"
#include "batch/CsvWriter.h"
#include "batch/InputBytes.h"
#include "batch/NameIndex.h"
#include "batch/PedigreeJob.h"
#include "batch/RecordReading.h"
#include "batch/Progress.h"
#include "pedigree_format/CodePage437.h"
#include "pedigree_format/PedigreeRecord.h"

namespace inbreed::batch {

namespace {

// NAME.INB for NAME, and for a NAME that ends in .inb in any letter case, so that the
// interactive program, which lists and opens *.INB, finds the file.
std::string PedigreeFileName(const std::string& name) {
  const std::size_t size = PedigreeExtension.size();
  if (name.size() >= size) {
    std::string ending = name.substr(name.size() - size);
    for (char& c : ending) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ending == PedigreeExtension) return name.substr(0, name.size() - size) + std::string(PedigreeExtension);
  }
  return name + std::string(PedigreeExtension);
}

bool NamesNoFile(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  return base.empty() || PedigreeFileName(base) == PedigreeExtension;
}

bool HasControlCharacter(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) == 127) return true;
  return false;
}

// The names as the pedigree file stores them, in code page 437. A name that is ASCII is its own
// form; the others are converted once, by CheckNamesFit, and kept.
class StoredNames {
 public:
  // The stored form of `name`, which CheckNamesFit has accepted.
  std::string_view Of(std::string_view name) {
    if (IsAscii(name)) return name;
    [[maybe_unused]] const bool fits = Utf8ToCodePage437(name, scratch_);
    assert(fits);
    return scratch_;
  }

 private:
  std::string scratch_;
};

// Names the pedigree file cannot hold: longer than a name field, with a character that is not
// printable in code page 437 or no valid UTF-8, or equal to another name in the characters a
// field keeps. Lengths count code page 437 characters, one byte each.
bool CheckNamesFit(const PedigreeTable& table, Findings& findings) {
  std::deque<std::string> converted;
  std::vector<std::string_view> cut{std::string_view{}};
  cut.reserve(table.Count() + 1);
  NameIndex index(table.Count());
  std::vector<std::string_view> seen{std::string_view{}};
  std::vector<AnimalNumber> firstOf{0};
  std::string bytes;
  for (AnimalNumber a = 1; a <= table.Count(); ++a) {
    const std::string_view name = table.name[a];
    std::string_view stored = name;
    bool convertible = true;
    if (!IsAscii(name)) {
      convertible = Utf8ToCodePage437(name, bytes);
      if (convertible) {
        stored = converted.emplace_back(bytes);
      } else {
        findings.Add(Problem::UnreadableLine, table.line[a], [&] {
          return "the name " + std::string(name) +
                 " holds characters a pedigree file cannot keep (code page 437 has no such character, or the "
                 "text is no valid UTF-8)";
        });
      }
    }
    if (convertible && stored.size() > static_cast<std::size_t>(PedigreeRecord::NameWidth)) {
      findings.Add(Problem::UnreadableLine, table.line[a], [&] {
        return "the name " + std::string(name) + " is longer than " + std::to_string(PedigreeRecord::NameWidth) +
               " characters";
      });
    } else if (convertible && HasControlCharacter(stored)) {
      findings.Add(Problem::UnreadableLine, table.line[a],
                   [&] { return "the name " + std::string(name) + " holds characters a pedigree file cannot keep"; });
    }
    cut.push_back(stored.substr(0, PedigreeRecord::NameWidth));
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

struct ImportOptions {
  PedigreeOptions options;
  std::string name;
  bool overwrite = false;
};

Outcome RunImport(ImportOptions& job) {
  if (NamesNoFile(job.name)) return Outcome::UsageError("the name of the pedigree file is empty");
  job.options.output = PedigreeFileName(job.name);
  struct stat info {};
  const bool exists = stat(job.options.output.c_str(), &info) == 0;
  if (!job.overwrite && exists)
    return Outcome::UsageError(job.options.output + " exists already; use --force to replace it");
  // The output holds the pedigree file as the interactive program's routines hold it while
  // they change it: an existing file from the start, a new name once the records are written.
  JobSteps steps;
  steps.needsInbreeding = false;
  steps.prepare = [](PedigreeRun& run) {
    Findings findings(MessagesPerProblem);
    if (CheckNamesFit(run.table, findings)) return Outcome::Done();
    WriteMessage(findings.Text(run.table.source, run.table.lineWord, false));
    return Outcome::PedigreeError(run.table.source + " has names a pedigree file cannot hold");
  };
  steps.write = [&job](PedigreeRun& run) {
    const PedigreeTable& table = run.table;
    BlockWriter records(run.output);
    StoredNames animal, sire, dam;
    for (AnimalNumber a = 1; a <= table.Count() && !records.Stopped(); ++a) {
      records.Append(EncodePedigreeRecord(static_cast<float>(a), animal.Of(table.name[a]),
                                          sire.Of(table.name[table.parents.sire[a]]),
                                          dam.Of(table.name[table.parents.dam[a]])));
      records.EndPiece();
    }
    records.Flush();
    if (run.output.Stopped()) return Outcome::Done();
    if (Outcome held = run.output.HoldTarget(); !held.IsDone()) return held;
    if (!run.output.MadeTarget() && !job.overwrite)
      return Outcome::UsageError(job.options.output + " was made by another program while it was imported; use " +
                                 "--force to replace it");
    return Outcome::Done();
  };
  return RunPedigreeJob(job.options, steps);
}

// Parts from the common path at the reading: the records are written as they are, in their
// order, without a table.
Outcome RunExport(const PedigreeOptions& options) {
  PedigreeRun run(options);
  if (Outcome opened = run.OpenOutputs(options.Inputs()); !opened.IsDone()) return opened;
  if (run.outputs.Stopped()) return run.outputs.Abandon();
  InputBytes file;
  if (Outcome opened = file.Open(options.path); !opened.IsDone()) return opened;
  if (!IsPedigreeFile(options.path, file.Bytes()))
    return Outcome::UsageError(options.path + " is not a pedigree file of records; export reads NAME.INB");
  if (!file.Bytes().empty() && !PedigreeRecordsReadable(file.Bytes()))
    return Outcome::PedigreeError(options.path + " is not a pedigree file: its first record does not hold the record number 1");
  if (const std::string partial = PartialRecordMessage(file.Bytes().size()); !partial.empty())
    return Outcome::PedigreeError(options.path + ": " + partial);
  CsvWriter& out = run.csv;
  out.Line({"animal", "sire", "dam"});
  const std::string_view bytes = file.Bytes();
  for (std::size_t at = 0; at + PedigreeRecord::Length <= bytes.size() && !out.Stopped(); at += PedigreeRecord::Length) {
    const PedigreeRecord record = DecodePedigreeRecord(bytes.substr(at, PedigreeRecord::Length));
    for (const std::string* field : {&record.animal, &record.sire, &record.dam}) {
      std::string_view name = *field;
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      if (name.empty() && field != &record.animal && options.unknownParentText) name = *options.unknownParentText;
      if (IsAscii(name))
        out.Field(name);
      else
        out.Field(CodePage437ToUtf8(name));
    }
    out.EndLine();
  }
  return run.Commit();
}

}  // namespace

CommandRun SetUpImport(CLI::App& app) {
  auto job = std::make_shared<ImportOptions>();
  AddPedigreeOptions(app, job->options, PedigreeOnly);
  app.add_option("NAME", job->name, "Name of the pedigree file (.INB is added)")->required();
  app.add_flag("--force", job->overwrite, "Replace NAME.INB if it exists");
  return [job] { return RunImport(*job); };
}

CommandRun SetUpExport(CLI::App& app) {
  auto options = std::make_shared<PedigreeOptions>();
  app.add_option("PEDIGREE", options->path, "Pedigree file NAME.INB")->required();
  AddOutputOption(app, options->output);
  AddThreadsOption(app, options->threads);
  AddUnknownParentOutputOption(app, *options, "an empty field, as the pedigree file has it");
  return [options] { return RunExport(*options); };
}

}  // namespace inbreed::batch
