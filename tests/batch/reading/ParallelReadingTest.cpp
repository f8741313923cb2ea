// Reading on several threads, the text cut into many small pieces, gives the very table and
// findings that reading it whole on one thread gives: names numbered as they first appear,
// the same line numbers, the same first twenty messages of each kind, also where a quoted
// field holds a line end at a cut and where the name index must grow.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "batch/PedigreeReader.h"
#include "batch/SharedNameIndex.h"
#include "support/Pools.h"

namespace inbreed::batch::testing {
namespace {

struct Reading {
  Outcome outcome = Outcome::Done();
  std::vector<std::string> names, kept;
  std::vector<AnimalNumber> sire, dam, inputOrder;
  std::vector<std::uint32_t> line;
  std::vector<std::uint8_t> flags;
  std::string findings;
};

Reading Read(const std::string& text, unsigned threads, std::size_t pieceBytes, std::vector<std::string> keep = {}) {
  ReadOptions options;
  options.pool = inbreed::testing::PoolOf(threads);
  options.pieceBytes = pieceBytes;
  options.keptColumns = std::move(keep);
  PedigreeTable table;
  Findings findings(20);
  Reading reading;
  reading.outcome = ReadPedigreeText("herd.csv", text, options, table, findings);
  for (std::string_view name : table.name) reading.names.emplace_back(name);
  for (const auto& column : table.kept)
    for (std::string_view field : column) reading.kept.emplace_back(field);
  reading.sire = table.parents.sire;
  reading.dam = table.parents.dam;
  reading.inputOrder = table.inputOrder;
  reading.line = table.line;
  reading.flags = table.flags;
  reading.findings = findings.Text("herd.csv", "line", true) + findings.WarningSummary("herd.csv");
  return reading;
}

void ExpectSameReading(const Reading& whole, const Reading& pieces, const std::string& what) {
  EXPECT_EQ(pieces.outcome.message, whole.outcome.message) << what;
  EXPECT_EQ(pieces.names, whole.names) << what;
  EXPECT_EQ(pieces.sire, whole.sire) << what;
  EXPECT_EQ(pieces.dam, whole.dam) << what;
  EXPECT_EQ(pieces.inputOrder, whole.inputOrder) << what;
  EXPECT_EQ(pieces.line, whole.line) << what;
  EXPECT_EQ(pieces.flags, whole.flags) << what;
  EXPECT_EQ(pieces.kept, whole.kept) << what;
  EXPECT_EQ(pieces.findings, whole.findings) << what;
}

// Lines "aN,sN,dN" where every tenth is unreadable, some animals come again, some are their
// own parent, some parents serve in both roles or come before their own line.
std::string Troubled(std::size_t lines, const std::string& end) {
  std::string text = "# exported 2026-12-01" + end + "animal,sire,dam,born" + end;
  for (std::size_t i = 1; i <= lines; ++i) {
    const std::string a = "a" + std::to_string(i);
    const std::string sire = i > 3 ? "a" + std::to_string(i / 2) : "0";
    const std::string dam = i % 7 == 0 ? "a" + std::to_string(i + 5) : i > 3 ? "a" + std::to_string(i - 1) : "";
    if (i % 10 == 0) text += a + end;                                   // too few fields
    else if (i % 13 == 0) text += a + "," + a + "," + dam + ",2001" + end;  // its own sire
    else if (i % 17 == 0) text += "a3," + sire + "," + dam + end;        // a3 again
    else text += a + "," + sire + "," + dam + "," + std::to_string(1990 + i % 20) + end;
    if (i % 29 == 0) text += end + "# a comment" + end;
  }
  return text;
}

TEST(ParallelReading, PiecesGiveTheTableAndFindingsOfOneReading) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> keep;
  };
  std::string notes = "\"id\",\"sire\",\"dam\",\"note\"\r\n";
  for (int i = 1; i <= 60; ++i)
    notes += "x" + std::to_string(i) + "," + (i > 2 ? "x" + std::to_string(i / 2) : "") + ",," +
             (i % 3 == 0 ? "\"bought\r\nfrom \"\"Smith\"\"\r\n\r\n\"" : "plain") + "\r\n";
  std::string crOnly = Troubled(200, "\r");
  const std::vector<Case> cases = {
      {"troubled lines, LF", Troubled(300, "\n"), {"born"}},
      {"troubled lines, CR LF, no line end at the end", Troubled(150, "\r\n") + "z,a1,a2", {}},
      {"troubled lines, CR alone", crOnly, {"born"}},
      {"notes of several lines in quotes", notes, {"note"}},
      {"a header line alone", "animal,sire,dam\n", {}},
      {"one line without a header, no line end", "A1,B1,C1", {}},
  };
  for (const Case& c : cases) {
    const Reading whole = Read(c.text, 1, std::size_t{1} << 30, c.keep);
    ASSERT_TRUE(whole.outcome.IsDone()) << c.name;
    for (const std::size_t pieceBytes : {1, 5, 16, 37, 200})
      for (const unsigned threads : {1u, 2u, 3u})
        ExpectSameReading(whole, Read(c.text, threads, pieceBytes, c.keep),
                          std::string(c.name) + ", pieces of " + std::to_string(pieceBytes) + " bytes, " +
                              std::to_string(threads) + " threads");
  }
}

TEST(ParallelReading, FindingsOfEveryPieceAreCountedAndTheFirstTwentyKept) {
  const Reading whole = Read(Troubled(600, "\n"), 1, std::size_t{1} << 30);
  // 60 lines with too few fields: twenty messages, the first twenty, then the rest counted.
  EXPECT_NE(whole.findings.find("herd.csv, line 12: error: expected 3 fields, found 1"), std::string::npos);
  EXPECT_NE(whole.findings.find("40 more"), std::string::npos) << whole.findings;
  ExpectSameReading(whole, Read(Troubled(600, "\n"), 3, 64), "pieces of 64 bytes");
}

TEST(ParallelReading, AnIndexThatFillsGrowsAndKeepsTheOrderOfNames) {
  // Two thousand lines whose parents have no line of their own: three names a line, more
  // than the room made for the lines.
  std::string text = "id,sire,dam\n";
  for (int i = 0; i < 2000; ++i)
    text += "c" + std::to_string(i) + ",s" + std::to_string(i) + ",d" + std::to_string(i % 1500) + "\n";
  const Reading whole = Read(text, 1, std::size_t{1} << 30);
  ASSERT_EQ(whole.names.size(), 1u + 2000 + 2000 + 1500);
  EXPECT_EQ(whole.names[1], "c0");
  EXPECT_EQ(whole.names[2], "s0");
  EXPECT_EQ(whole.names[3], "d0");
  for (const unsigned threads : {1u, 4u}) ExpectSameReading(whole, Read(text, threads, 100), "4 threads");
}

TEST(ParallelReading, TheNameIndexHoldsEveryNameOnceAtAnySizeAndAfterGrowing) {
  // Sizes whose slot counts are no power of two, small enough that names' first slots near
  // the end of the index run on from its start.
  for (const std::size_t names : {1, 5, 16, 100, 1000, 5000}) {
    std::vector<std::string> text(2 * names);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = "n" + std::to_string(i);
    SharedNameIndex index(names);
    WorkerPool& pool = *inbreed::testing::PoolOf(4);
    std::vector<std::uint32_t> slot(text.size()), again(names);
    std::atomic<std::size_t> claimed{0};
    // Each of the first names is claimed twice, on any two threads: it keeps one slot.
    pool.Run(0, 2 * names, [&](std::size_t k, unsigned) {
      const std::string& name = text[k % names];
      std::size_t mine = 0;
      (k < names ? slot[k] : again[k - names]) = index.Claim(name, NameIndex::Hash(name), mine);
      claimed += mine;
    });
    index.CountClaims(claimed);
    ASSERT_FALSE(index.Full()) << names;
    ASSERT_EQ(claimed, names);
    for (std::size_t i = 0; i < names; ++i) {
      ASSERT_EQ(slot[i], again[i]) << text[i];
      ASSERT_EQ(index.Name(slot[i]), text[i]);
      index.Number(slot[i]) = static_cast<AnimalNumber>(i + 1);
    }
    // As many names again fill it: they are refused once counted, and kept when it grows.
    std::size_t more = 0;
    for (std::size_t i = names; i < text.size(); ++i) slot[i] = index.Claim(text[i], NameIndex::Hash(text[i]), more);
    index.CountClaims(more);
    EXPECT_TRUE(index.Full()) << names;
    index.Grow();
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::size_t unused = 0;
      const std::uint32_t now = index.Claim(text[i], NameIndex::Hash(text[i]), unused);
      ASSERT_NE(now, SharedNameIndex::NoSlot) << text[i];
      EXPECT_EQ(index.Name(now), text[i]);
      EXPECT_EQ(unused, i < names || slot[i] != SharedNameIndex::NoSlot ? 0u : 1u) << text[i];
      EXPECT_EQ(index.NumberOf(text[i]), i < names ? i + 1 : 0) << text[i];
    }
    EXPECT_EQ(index.NumberOf("absent"), 0u);
  }
}

// `animals` animals in shuffled order (many a line before its parents' lines), sires from
// a few males, some parents without a line of their own, and the kept column "born"; `fault`
// changes a few lines far apart, so that most waves of lines hold none.
std::string Shuffled(const std::function<void(std::vector<std::string>&)>& fault, int animals = 400) {
  std::vector<std::string> lines;
  for (int i = 1; i <= animals; ++i) {
    const std::string sire = i <= 20 ? "" : "m" + std::to_string(1 + i % 20);
    const std::string dam = i <= 20 ? "0" : i % 9 == 0 ? "base" + std::to_string(i % 5) : "f" + std::to_string(i / 2);
    lines.push_back((i <= 20 ? "m" : "f") + std::to_string(i) + "," + sire + "," + dam + "," + std::to_string(1990 + i % 30));
  }
  std::mt19937 random(25);
  std::shuffle(lines.begin(), lines.end(), random);
  fault(lines);
  std::string text = "animal,sire,dam,born\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(ParallelReading, WavesAddedOnThreadsGiveTheNumbersAndMessagesOfOneReading) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::string>&)> fault;
  };
  const std::vector<Case> cases = {
      {"no fault", [](std::vector<std::string>&) {}},
      {"an animal again, far after its line", [](auto& lines) { lines[380] = lines[5]; }},
      {"an animal again, next to its line", [](auto& lines) { lines[201] = lines[200]; }},
      {"a parent first named, then two lines of its own",
       [](auto& lines) { lines[100] = "c1,m3,q1"; lines[102] = "q1,,"; lines[104] = "q1,m4,"; }},
      {"a sire used as a dam far after", [](auto& lines) { lines[390] = "c2,m5,m7"; }},
      {"a dam used as a sire in the same wave", [](auto& lines) { lines[40] = "c3,q2,"; lines[41] = "c4,m2,q2"; }},
      {"an animal its own dam, sire and dam one animal",
       [](auto& lines) { lines[150] = "c5,m1,c5"; lines[300] = "c6,m8,m8"; }},
  };
  for (const Case& c : cases) {
    const std::string text = Shuffled(c.fault);
    const Reading whole = Read(text, 1, std::size_t{1} << 30, {"born"});
    ASSERT_TRUE(whole.outcome.IsDone()) << c.name;
    for (const std::size_t pieceBytes : {1, 40, 300})
      for (const unsigned threads : {2u, 3u, 7u, 15u})
        ExpectSameReading(whole, Read(text, threads, pieceBytes, {"born"}),
                          std::string(c.name) + ", pieces of " + std::to_string(pieceBytes) + " bytes, " +
                              std::to_string(threads) + " threads");
  }
  // Pieces of many thousand lines, each added by several threads in stretches.
  for (const Case& c : {cases[0], cases[1], cases[4]}) {
    const std::string text = Shuffled(c.fault, 40000);
    ExpectSameReading(Read(text, 1, std::size_t{1} << 30, {"born"}), Read(text, 3, std::size_t{1} << 18, {"born"}),
                      std::string(c.name) + ", 40000 animals");
  }
  // The messages the shuffled order makes, as one reading gives them.
  const Reading clean = Read(Shuffled([](auto&) {}), 1, std::size_t{1} << 30);
  EXPECT_NE(clean.findings.find("comes before its dam"), std::string::npos) << clean.findings;
  EXPECT_NE(clean.findings.find("counts as a base animal"), std::string::npos) << clean.findings;
}

// A generated pedigree text of troubles a file may hold: quoted names with doubled quotes and
// line ends of every kind, lines ends of the file's own kind and others, blank and comment
// lines, too few fields, NUL bytes, repeated animals and parents before their lines.
std::string TroubledText(std::mt19937& random) {
  static const std::vector<std::string> Ends = {"\n", "\r\n", "\r"};
  static const std::vector<std::string> Odd = {"\"", "\"\"", "\n", "\r", "\r\n", ",", ";", "\t", " ",
                                               std::string(1, '\0'), "#", "0", "NA"};
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::string end = Ends[pick(Ends.size())];
  const char delimiter = ",;\t"[pick(3)];
  const std::size_t lines = 1 + pick(30);
  auto name = [&](std::size_t number) {
    std::string text = "n" + std::to_string(number);
    if (pick(6) == 0) {  // a quoted name holding a quote, a delimiter or a line end
      text = "\"" + text + (pick(2) == 0 ? "\"\"" : std::string(1, delimiter)) + Ends[pick(Ends.size())] + "x\"";
    }
    return text;
  };
  std::string text = pick(2) == 0 ? std::string("animal") + delimiter + "sire" + delimiter + "dam" + end : "";
  for (std::size_t i = 1; i <= lines; ++i) {
    auto parent = [&]() -> std::string {
      if (pick(4) == 0) return pick(2) == 0 ? "" : "0";
      return name(1 + pick(lines + 3));  // sometimes later, sometimes without a line, sometimes itself
    };
    text += name(pick(8) == 0 ? 1 + pick(i) : i) + delimiter + parent();
    if (pick(12) != 0) text += delimiter + parent();
    if (pick(5) == 0) text += std::string(1, delimiter) + "\"note" + Ends[pick(Ends.size())] + "of two lines\"";
    text += pick(10) == 0 ? Ends[pick(Ends.size())] : end;
    if (pick(15) == 0) text += pick(2) == 0 ? end : "# a comment" + end;
  }
  // Mutations: bytes that matter to the reader put in, taken out or changed, and the text cut.
  for (std::size_t m = pick(4); m > 0 && !text.empty(); --m) {
    const std::size_t at = pick(text.size());
    switch (pick(3)) {
      case 0: text.insert(at, Odd[pick(Odd.size())]); break;
      case 1: text.erase(at, 1 + pick(3)); break;
      default: text[at] = Odd[pick(Odd.size())][0];
    }
  }
  if (pick(4) == 0) text.resize(pick(text.size() + 1));
  return text;
}

// Thousands of such texts read alike on one thread and on several in small pieces (run under
// ThreadSanitizer by bench/thread-sanitizer.sh).
TEST(ParallelReading, GeneratedAndMutatedTextsReadAlikeOnAnyNumberOfThreads) {
  std::mt19937 random(2612);
  for (int trial = 0; trial < 2000; ++trial) {
    const std::string text = TroubledText(random);
    const Reading whole = Read(text, 1, std::size_t{1} << 30);
    const std::size_t pieceBytes = 1 + random() % 24;
    const unsigned threads = std::array<unsigned, 4>{2, 3, 7, 15}[random() % 4];
    ExpectSameReading(whole, Read(text, threads, pieceBytes), "on " + std::to_string(threads) + " threads");
    ExpectSameReading(whole, Read(text, 1, pieceBytes), "on one thread");
    if (::testing::Test::HasFailure()) {  // one text shown is enough
      ADD_FAILURE() << "text " << trial << ", \"" << Escaped(text) << "\", in pieces of " << pieceBytes << " bytes";
      break;
    }
  }
}

}  // namespace
}  // namespace inbreed::batch::testing
