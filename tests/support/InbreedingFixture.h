// A whole program with a pedigree file written straight from records, and the screens found by their question.
#pragma once

#include <string>
#include <vector>

#include "support/Pedigrees.h"
#include "support/ProgramFixture.h"

namespace inbreed::testing {

// Whether the screen stood at the question `prompt` (its "? " just written, the prompt perhaps wrapped).
inline bool AsksFor(const Screen& screen, const std::string& prompt) {
  std::string text = (screen.line > 0 ? screen.LineCodes(screen.line) : "") +
                     screen.LineCodes(screen.line + 1).substr(0, static_cast<std::size_t>(screen.column));
  std::string asked = prompt + "? ";
  return text.size() >= asked.size() && text.compare(text.size() - asked.size(), asked.size(), asked) == 0;
}

class InbreedingFixture : public ProgramFixture {
 protected:
  void WritePedigree(const std::string& name, const std::vector<Animal>& animals) {
    WriteFile(name + ".INB", HerdBytes(animals));
  }
  // Choice 1 and the file name; the known-inbreeding question follows.
  void StartCalculation(const std::string& name) { terminal.TypeLines({"1", name}); }
  // Choice 1 on `name` without known inbreeding and with `hardcopy` as the hardcopy answer.
  void StartReports(const std::string& name, const std::string& hardcopy) {
    StartCalculation(name);
    terminal.TypeLines({"N", hardcopy});
  }
  // After the inbreeding lines: no coefficients, no other pedigree, and the menu's choice 9.
  void FinishAfterInbreedingReport() { terminal.TypeLines({"n", "N", "9"}); }
  // The screen at the n-th (from 0) asking of `prompt`; fails the test when there is none.
  const Screen& ScreenAt(const std::string& prompt, int n = 0) {
    for (const Screen& screen : terminal.questions)
      if (AsksFor(screen, prompt) && n-- == 0) return screen;
    ADD_FAILURE() << "never asked: " << prompt;
    static const Screen none;
    return none;
  }
  int TimesAsked(const std::string& prompt) const {
    int times = 0;
    for (const Screen& screen : terminal.questions) times += AsksFor(screen, prompt);
    return times;
  }
  // The prompts of every question in order, each as the line it ends (for checking the dialogue's sequence).
  std::vector<std::string> QuestionLines() const {
    std::vector<std::string> lines;
    for (const Screen& screen : terminal.questions) lines.push_back(screen.LineText(screen.line + 1));
    return lines;
  }
  // The teletype lines written after the last screen clearing before the n-th asking of `prompt`.
  std::vector<std::string> TranscriptLinesBefore(const std::string& prompt, int n = 0) const {
    std::size_t end = std::string::npos;
    for (std::size_t at = terminal.transcript.find(prompt); at != std::string::npos;
         at = terminal.transcript.find(prompt, at + 1))
      if (n-- == 0) {
        end = at;
        break;
      }
    if (end == std::string::npos) return {};
    std::size_t start = terminal.transcript.rfind('\f', end) + 1;
    std::vector<std::string> lines;
    for (std::size_t at = start, next; (next = terminal.transcript.find('\n', at)) < end; at = next + 1)
      lines.push_back(terminal.transcript.substr(at, next - at));
    return lines;
  }
};

}  // namespace inbreed::testing
