// Sorting and formatting findings.
#include "batch/Findings.h"

#include <algorithm>

#include "batch/Outcome.h"

namespace inbreed::batch {

bool IsError(Problem problem) {
  switch (problem) {
    case Problem::UnreadableLine:
    case Problem::DuplicateAnimal:
    case Problem::OwnParent:
    case Problem::SireIsDam:
    case Problem::Loop:
    case Problem::BadBaseInbreeding:
    case Problem::BadAnimalList:
      return true;
    case Problem::SireAndDam:
    case Problem::ParentWithoutLine:
    case Problem::OffspringBeforeParent:
    case Problem::LaterParent:
    case Problem::UnknownParentCode:
    case Problem::PartialRecord:
    case Problem::UnreadableTrait:
    case Problem::SireRecordedFemale:
    case Problem::DamRecordedMale:
    case Problem::ParentNotOlder:
    case Problem::ParentTooOld:
      return false;
  }
  return true;
}

void Findings::Append(const Findings& later) {
  std::array<std::size_t, ProblemKinds> taken{};
  for (const Finding& finding : later.kept_) {
    const auto kind = static_cast<std::size_t>(finding.problem);
    if (keep_ != 0 && counts_[kind] + taken[kind] >= keep_) continue;
    kept_.push_back(finding);
    ++taken[kind];
  }
  for (std::size_t kind = 0; kind < ProblemKinds; ++kind) {
    counts_[kind] += later.counts_[kind];
    lines_[kind] += later.lines_[kind];
  }
}

bool Findings::HasErrors() const {
  for (std::size_t kind = 0; kind < ProblemKinds; ++kind)
    if (counts_[kind] != 0 && IsError(static_cast<Problem>(kind))) return true;
  return false;
}

namespace {
// How the summaries name a kind of finding: one of it, and several.
struct KindNames {
  std::string_view one, several;
};

KindNames KindName(Problem problem) {
  switch (problem) {
    case Problem::UnreadableLine: return {"unreadable line", "unreadable lines"};
    case Problem::DuplicateAnimal: return {"duplicate animal", "duplicate animals"};
    case Problem::OwnParent: return {"animal that is its own parent", "animals that are their own parent"};
    case Problem::SireIsDam: return {"animal whose sire is its dam", "animals whose sire is their dam"};
    case Problem::Loop: return {"loop", "loops"};
    case Problem::BadBaseInbreeding: return {"known-inbreeding error", "known-inbreeding errors"};
    case Problem::BadAnimalList: return {"animal not in the pedigree", "animals not in the pedigree"};
    case Problem::SireAndDam: return {"animal used as sire and as dam", "animals used as sire and as dam"};
    case Problem::ParentWithoutLine: return {"parent without a line of its own", "parents without a line of their own"};
    case Problem::OffspringBeforeParent: return {"offspring listed before a parent", "offspring listed before a parent"};
    case Problem::LaterParent: return {"parent whose record comes later", "parents whose record comes later"};
    case Problem::UnknownParentCode:
      return {"parent name that looks like an unknown-parent code", "parent names that look like unknown-parent codes"};
    case Problem::PartialRecord: return {"partial record", "partial records"};
    case Problem::UnreadableTrait: return {"unreadable birth year or sex code", "unreadable birth years or sex codes"};
    case Problem::SireRecordedFemale: return {"sire recorded as female", "sires recorded as female"};
    case Problem::DamRecordedMale: return {"dam recorded as male", "dams recorded as male"};
    case Problem::ParentNotOlder: return {"parent not born before its offspring", "parents not born before their offspring"};
    case Problem::ParentTooOld: return {"parent much older than its offspring", "parents much older than their offspring"};
  }
  return {"finding", "findings"};
}

}  // namespace

std::string_view ProblemName(Problem problem) { return KindName(problem).one; }

namespace {
// The name of `count` findings of a kind: "loop" for 1, "loops" for 3.
std::string NameOf(std::size_t count, Problem problem) {
  const KindNames names = KindName(problem);
  return std::string(count == 1 ? names.one : names.several);
}
}  // namespace

std::string Findings::Text(std::string_view source, std::string_view lineWord, bool warnings) const {
  std::vector<const Finding*> shown;
  for (const Finding& finding : kept_)
    if (warnings || IsError(finding.problem)) shown.push_back(&finding);
  std::stable_sort(shown.begin(), shown.end(), [](const Finding* a, const Finding* b) { return a->line < b->line; });
  std::string text;
  const std::string place = Escaped(source) + ", " + std::string(lineWord) + " ";
  for (const Finding* finding : shown) {
    text += place;
    text += std::to_string(finding->line);
    text += IsError(finding->problem) ? ": error: " : ": warning: ";
    text += Escaped(finding->message);
    text += '\n';
  }
  for (std::size_t kind = 0; kind < ProblemKinds; ++kind) {
    const auto problem = static_cast<Problem>(kind);
    if (!warnings && !IsError(problem)) continue;
    if (keep_ != 0 && counts_[kind] > keep_)
      text += Escaped(source) + ": " + std::to_string(counts_[kind] - keep_) + " more " +
              NameOf(counts_[kind] - keep_, problem) + " not shown\n";
  }
  return text;
}

std::string Findings::Counted(Problem problem) const {
  const auto kind = static_cast<std::size_t>(problem);
  std::string text = std::to_string(counts_[kind]) + " " + NameOf(counts_[kind], problem);
  if (lines_[kind] != 0) text += " on " + std::to_string(counts_[kind] + lines_[kind]) + " lines";
  return text;
}

std::string Findings::WarningSummary(std::string_view source) const {
  std::size_t total = 0;
  std::string kinds;
  for (std::size_t kind = 0; kind < ProblemKinds; ++kind) {
    const auto problem = static_cast<Problem>(kind);
    if (IsError(problem) || counts_[kind] == 0) continue;
    total += counts_[kind];
    kinds += (kinds.empty() ? "" : ", ") + Counted(problem);
  }
  if (total == 0) return {};
  return Escaped(source) + ": " + std::to_string(total) + (total == 1 ? " warning (" : " warnings (") + kinds +
         "); --quiet hides them\n";
}

}  // namespace inbreed::batch
