// What reading and checking a pedigree found: errors that stop a calculation and warnings a
// breeder should know about, each tied to a line of the input. Every finding is counted;
// only the first few of each kind are given their message, so a file with a million
// warnings costs a million counts, not a million texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace inbreed::batch {

enum class Problem : std::uint8_t {
  // Errors.
  UnreadableLine,
  DuplicateAnimal,
  OwnParent,
  SireIsDam,
  Loop,
  BadBaseInbreeding,
  BadAnimalList,
  // Warnings.
  SireAndDam,
  ParentWithoutLine,
  OffspringBeforeParent,
  LaterParent,
  UnknownParentCode,
  PartialRecord,
  UnreadableTrait,
  SireRecordedFemale,
  DamRecordedMale,
  ParentNotOlder,
  ParentTooOld,
};
constexpr std::size_t ProblemKinds = 18;

bool IsError(Problem problem);

// Messages of each kind of finding that are shown; the rest are counted.
constexpr std::size_t MessagesPerProblem = 20;

// How messages name one finding of a kind: "duplicate animal", "loop", ...
std::string_view ProblemName(Problem problem);

struct Finding {
  Problem problem;
  std::uint32_t line;
  std::string message;
};

class Findings {
 public:
  // Keeps the messages of the first `keepPerProblem` findings of each kind (0: all of them);
  // the others are only counted.
  explicit Findings(std::size_t keepPerProblem) : keep_(keepPerProblem) {}

  // `makeMessage` is called only when the message is kept.
  template <typename MakeMessage>
  void Add(Problem problem, std::uint32_t line, MakeMessage&& makeMessage) {
    const auto kind = static_cast<std::size_t>(problem);
    if (keep_ == 0 || counts_[kind] < keep_) kept_.push_back({problem, line, makeMessage()});
    ++counts_[kind];
  }

  // Says that the last finding of `problem` (one about an animal, such as a sire recorded as
  // female) stands for `lines` lines, which the summary gives beside the count of animals.
  void CoverLines(Problem problem, std::size_t lines) { lines_[static_cast<std::size_t>(problem)] += lines - 1; }

  // Adds the findings of `later`, which come after all of these (a later piece of a file).
  void Append(const Findings& later);

  std::size_t KeptPerProblem() const { return keep_; }
  bool HasErrors() const;
  // The findings whose messages are kept, in the order they were added.
  const std::vector<Finding>& Kept() const { return kept_; }
  std::size_t Count(Problem problem) const { return counts_[static_cast<std::size_t>(problem)]; }
  // "3 loops", "1 sire recorded as female on 19 lines".
  std::string Counted(Problem problem) const;

  // The kept findings in line order as "SOURCE, line N: error: message" lines (warnings only
  // when `warnings`), then for each kind with more findings than were kept how many more
  // there are. Control characters of the messages are shown escaped.
  std::string Text(std::string_view source, std::string_view lineWord, bool warnings) const;

  // "SOURCE: 3 warnings (2 parents without a line of their own, 1 sire recorded as female on 19
  // lines ...)" and a line end; empty when there are no warnings.
  std::string WarningSummary(std::string_view source) const;

 private:
  std::size_t keep_;
  std::array<std::size_t, ProblemKinds> counts_{};
  std::array<std::size_t, ProblemKinds> lines_{};  // lines beyond one a finding, of CoverLines
  std::vector<Finding> kept_;
};

}  // namespace inbreed::batch
