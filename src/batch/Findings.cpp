// Sorting and printing findings.
#include "batch/Findings.h"

#include <algorithm>

namespace inbreed::batch {

bool IsError(Problem problem) {
  switch (problem) {
    case Problem::UnreadableLine:
    case Problem::DuplicateAnimal:
    case Problem::OwnParent:
    case Problem::Loop:
    case Problem::BadBaseInbreeding:
      return true;
    case Problem::SireAndDam:
    case Problem::ParentWithoutLine:
    case Problem::OffspringBeforeParent:
      return false;
  }
  return true;
}

bool Findings::HasErrors() const {
  for (std::size_t kind = 0; kind < ProblemKinds; ++kind)
    if (counts_[kind] != 0 && IsError(static_cast<Problem>(kind))) return true;
  return false;
}

namespace {
std::string_view KindName(Problem problem) {
  switch (problem) {
    case Problem::UnreadableLine: return "unreadable lines";
    case Problem::DuplicateAnimal: return "duplicate animals";
    case Problem::OwnParent: return "animals that are their own parent";
    case Problem::Loop: return "loops";
    case Problem::BadBaseInbreeding: return "known-inbreeding errors";
    case Problem::SireAndDam: return "animals used as sire and as dam";
    case Problem::ParentWithoutLine: return "parents without a line of their own";
    case Problem::OffspringBeforeParent: return "offspring listed before a parent";
  }
  return "findings";
}
}  // namespace

void Findings::Print(std::FILE* out, std::string_view source, std::string_view lineWord, bool warnings) const {
  std::vector<const Finding*> shown;
  for (const Finding& finding : kept_)
    if (warnings || IsError(finding.problem)) shown.push_back(&finding);
  std::stable_sort(shown.begin(), shown.end(),
                   [](const Finding* a, const Finding* b) { return a->line < b->line; });
  for (const Finding* finding : shown)
    std::fprintf(out, "%.*s, %.*s %u: %s: %s\n", static_cast<int>(source.size()), source.data(),
                 static_cast<int>(lineWord.size()), lineWord.data(), finding->line,
                 IsError(finding->problem) ? "error" : "warning", finding->message.c_str());
  for (std::size_t kind = 0; kind < ProblemKinds; ++kind) {
    const auto problem = static_cast<Problem>(kind);
    if (!warnings && !IsError(problem)) continue;
    if (keep_ != 0 && counts_[kind] > keep_) {
      const std::string_view name = KindName(problem);
      std::fprintf(out, "%.*s: %zu more %.*s not shown\n", static_cast<int>(source.size()), source.data(),
                   counts_[kind] - keep_, static_cast<int>(name.size()), name.data());
    }
  }
}

}  // namespace inbreed::batch
