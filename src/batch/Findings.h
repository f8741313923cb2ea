// What reading and checking a pedigree found: errors that stop a calculation and warnings a
// breeder should know about, each tied to a line of the input.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace inbreed::batch {

enum class Problem : std::uint8_t {
  // Errors.
  UnreadableLine,
  DuplicateAnimal,
  OwnParent,
  Loop,
  BadBaseInbreeding,
  // Warnings.
  SireAndDam,
  ParentWithoutLine,
  OffspringBeforeParent,
};
constexpr std::size_t ProblemKinds = 8;

bool IsError(Problem problem);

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

  bool HasErrors() const;

  // Writes the kept findings in line order as "SOURCE, line N: error: message", then, for
  // each kind with more findings than were kept, how many more there are.
  void Print(std::FILE* out, std::string_view source, std::string_view lineWord, bool warnings) const;

 private:
  std::size_t keep_;
  std::array<std::size_t, ProblemKinds> counts_{};
  std::vector<Finding> kept_;
};

}  // namespace inbreed::batch
