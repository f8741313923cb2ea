// `inbreed prune`: the pedigree cut down to chosen animals and their ancestors (and, when
// asked, their descendants), in ancestry order, each kept line as it was in the input except
// for parents that were cut off, which become unknown.
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <memory>
#include <unordered_map>

#include "batch/BatchCommands.h"
#include "batch/BlockWriter.h"
#include "batch/HeaderWords.h"
#include "batch/ListFile.h"
#include "batch/PedigreeJob.h"
#include "batch/PedigreeLines.h"
#include "batch/PruneScan.h"
#include "batch/engine/PruneSelection.h"

namespace inbreed::batch {

namespace {

struct PruneOptions {
  PedigreeOptions pedigree;
  std::vector<std::string> keep;  // animals, or one file of animals
  std::uint32_t generations = AllGenerations;
  bool descendants = false;
};

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The animals of a keep file, one a line; a first line that names no animal of the pedigree
// and reads "animal", "id" or "name" is a header.
Outcome ReadKeepFile(const std::string& path, std::vector<std::string>& animals) {
  Findings findings(1);
  if (Outcome read = ReadNameList(path, Problem::BadAnimalList, findings,
                                  [&](std::uint32_t, std::string_view name) { animals.emplace_back(name); });
      !read.IsDone())
    return read;
  if (std::string text = findings.Text(path, "line", false); findings.HasErrors()) {
    text.pop_back();  // the line end: the message of the outcome gets its own
    return Outcome::PedigreeError(text);
  }
  return Outcome::Done();
}

// Refuses the names of `missing` (animals to keep that the pedigree lacks), leaving out the
// first name of a keep file when it is a header word.
Outcome RefuseMissing(const std::string& source, const std::vector<std::string>& names, bool fromFile,
                      const std::vector<std::string>& missing) {
  std::string text;
  std::size_t count = 0;
  for (const std::string& name : missing) {
    if (fromFile && name == names.front() && IsNameListHeader(name)) continue;
    if (++count <= MessagesPerProblem) text += (text.empty() ? "" : ", ") + Escaped(name);
  }
  if (count == 0) return Outcome::Done();
  if (count > MessagesPerProblem) text += " and " + std::to_string(count - MessagesPerProblem) + " more";
  return Outcome::PedigreeError((count == 1 ? "an animal to keep is not in " : "animals to keep are not in ") +
                                source + ": " + text);
}

// The numbers of the animals to keep; animals that are not in the pedigree are refused.
Outcome FindAnimals(const PedigreeTable& table, const std::vector<std::string>& names, bool fromFile,
                    std::vector<AnimalNumber>& found) {
  std::unordered_map<std::string_view, AnimalNumber> wanted;
  for (const std::string& name : names) wanted.emplace(name, UnknownParent);
  for (AnimalNumber animal = 1; animal <= table.Count(); ++animal)
    if (const auto entry = wanted.find(table.name[animal]); entry != wanted.end()) entry->second = animal;
  std::vector<std::string> missing;
  for (const std::string& name : names) {
    if (wanted[name] != UnknownParent) found.push_back(wanted[name]);
    else missing.push_back(name);
  }
  return RefuseMissing(table.source, names, fromFile, missing);
}

Outcome WritePruned(const PedigreeTable& table, const PedigreeOptions& options, const std::vector<bool>& kept,
                    OutputFile& output) {
  const ReadOptions& read = options.read;
  BlockWriter out(output);
  PedigreeLines lines;
  std::string error;
  if (!lines.Open(table, read, error)) return Outcome::UsageError(error);
  // In the order of the lines where parents allow it, the same for the scan's part of the
  // pedigree as for the whole.
  std::vector<bool> hasLine(table.Count() + 1, false);
  for (AnimalNumber animal = 1; animal <= table.Count(); ++animal)
    hasLine[animal] = kept[animal] && table.HasOwnLine(animal);
  const std::vector<AnimalNumber> written = LineOrder(table.parents, table.line, hasLine);
  const std::vector<std::string_view> text = lines.LinesOf(written);
  out.Append(lines.Header());
  for (std::size_t k = 0; k < written.size() && !out.Stopped(); ++k) {
    const AnimalNumber animal = written[k];
    std::array<std::optional<std::string_view>, 3> fields;
    const AnimalNumber parents[] = {table.parents.sire[animal], table.parents.dam[animal]};
    // A parent cut off gets the input's own code, or every unknown parent that of --na.
    const std::string_view code = options.unknownParentText ? *options.unknownParentText : lines.UnknownCode();
    for (int p = 0; p < 2; ++p)
      if (parents[p] == UnknownParent ? options.unknownParentText.has_value() : !kept[parents[p]]) fields[1 + p] = code;
    if (text[k].empty())  // a record of a pedigree file
      lines.AppendNew({table.name[animal], fields[1] ? *fields[1] : table.name[parents[0]],
                       fields[2] ? *fields[2] : table.name[parents[1]]},
                      out.Text());
    else
      lines.AppendRewritten(text[k], fields, out.Text());
    out.EndPiece();
  }
  out.Flush();
  return Outcome::Done();
}

// Without descendants only the kept lines and their ancestors' need reading: they are found
// by a scan of the text, and the table holds them alone. Otherwise (and for a pedigree file of
// records, which the scan leaves alone) the whole pedigree is read and the animals selected.
Outcome RunPrune(const PruneOptions& options) {
  const bool fromFile = options.keep.size() == 1 && IsRegularFile(options.keep.front());
  PedigreeRun run(options.pedigree);
  std::vector<std::string> inputs = options.pedigree.Inputs();
  if (fromFile) inputs.push_back(options.keep.front());
  if (Outcome opened = run.OpenOutputs(inputs); !opened.IsDone()) return opened;
  if (run.outputs.Stopped()) return run.outputs.Abandon();
  std::vector<std::string> names;
  if (!fromFile) names = options.keep;
  else if (Outcome read = ReadKeepFile(options.keep.front(), names); !read.IsDone()) return read;

  std::vector<bool> kept;
  bool records = false;
  if (!options.descendants && CanScanForPruning(options.pedigree)) {
    std::vector<std::string> missing;
    if (Outcome read = ReadPrunedPedigree(options.pedigree, names, options.generations, run.table, missing, records,
                                              run.pool);
        !read.IsDone())
      return read;
    if (!records) {
      if (Outcome refused = RefuseMissing(options.pedigree.path, names, fromFile, missing); !refused.IsDone())
        return refused;
      kept.assign(run.table.Count() + 1, true);
    }
  }
  if (kept.empty()) {
    if (Outcome read = run.ReadAndSort(); !read.IsDone()) return read;
    std::vector<AnimalNumber> chosen;
    if (Outcome found = FindAnimals(run.table, names, fromFile, chosen); !found.IsDone()) return found;
    kept = SelectForPruning(run.table.parents, chosen, options.generations, options.descendants);
  }
  if (Outcome written = WritePruned(run.table, options.pedigree, kept, run.output); !written.IsDone())
    return written;
  return run.Commit();
}

}  // namespace

CommandRun SetUpPrune(CLI::App& app) {
  auto options = std::make_shared<PruneOptions>();
  AddPedigreeOptions(app, options->pedigree, PedigreeOnly);
  app.add_option("--keep", options->keep,
                 "The animals to keep, or one file naming them, one to a line (the first field of each)")
      ->required()
      ->type_name("FILE|ANIMAL...");
  app.add_option("--generations", options->generations, "Keep ancestors up to N generations back (default: all)")
      ->type_name("N");
  app.add_flag("--descendants", options->descendants,
               "Keep the descendants of the animals too (with their ancestors)");
  AddOutputOption(app, options->pedigree.output);
  AddUnknownParentOutputOption(app, options->pedigree, "the input's own code, for a parent cut off");
  return [options] { return RunPrune(*options); };
}

}  // namespace inbreed::batch
