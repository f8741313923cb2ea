// The batch commands run in-process: exact output of each command, the input formats they
// accept, the errors they refuse, and the exit statuses.
#include <algorithm>
#include <map>
#include <random>

#include "support/BatchTest.h"
#include "support/TabularReference.h"
#include "pedigree_format/PedigreeRecord.h"

namespace inbreed::batch::testing {
namespace {

// Founders A, B; full sibs C, D; E = C x D (F 0.25); F = A x ?; G = A x F (F 0.25); H = G x ?.
constexpr const char* Family =
    "animal,sire,dam\n"
    "A,,\nB,,\nC,A,B\nD,A,B\nE,C,D\nF,A,\nG,A,F\nH,G,\n";
constexpr const char* FamilyInbreeding =
    "animal,sire,dam,F\n"
    "A,,,0.000000\nB,,,0.000000\nC,A,B,0.000000\nD,A,B,0.000000\nE,C,D,0.250000\n"
    "F,A,,0.000000\nG,A,F,0.250000\nH,G,,0.000000\n";

// animal -> F from an inbreeding output.
std::map<std::string, double> InbreedingByAnimal(const std::string& csv) {
  std::map<std::string, double> result;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    const std::size_t last = line.rfind(',');
    result[line.substr(0, line.find(','))] = std::stod(line.substr(last + 1));
  }
  return result;
}

// The name of animal `number` of a random pedigree; empty for an unknown parent.
std::string AnimalName(std::uint32_t number) {
  std::string name;
  if (number != 0) name.append("X").append(std::to_string(number));
  return name;
}

std::string PedigreeCsv(const SmallPedigree& p, const std::vector<std::uint32_t>& lineOrder) {
  std::string csv = "animal,sire,dam\n";
  for (std::uint32_t animal : lineOrder)
    csv += AnimalName(animal) + "," + AnimalName(p.sire[animal]) + "," + AnimalName(p.dam[animal]) + "\n";
  return csv;
}

class BatchCommands : public BatchTest {};

TEST_F(BatchCommands, InbreedingWritesEveryLineInInputOrder) {
  const std::string pedigree = Write("family.csv", Family);
  const CommandResult result = Run({"inbreeding", pedigree, "--output", Path("out.csv")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Read(Path("out.csv")), FamilyInbreeding);
  // Without --output the same text goes to standard output.
  EXPECT_EQ(Run({"inbreeding", pedigree}).out, FamilyInbreeding);
}

// Inbreeding read from CSV in file order, from the same CSV shuffled, and from a pedigree
// file of records agree with the tabular matrix over the animals in file order.
TEST_F(BatchCommands, SortedShuffledAndRecordInputAgreeWithTabularMatrix) {
  std::mt19937 random(99);
  for (int trial = 0; trial < 20; ++trial) {
    const SmallPedigree p = RandomPedigree(random, 10 + random() % 51, false);
    const auto reference = TabularMatrix(p);
    std::vector<std::uint32_t> order(p.Count());
    for (std::uint32_t i = 0; i < p.Count(); ++i) order[i] = i + 1;
    std::vector<std::uint32_t> shuffled = order;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::string records;
    for (std::uint32_t i = 1; i <= p.Count(); ++i)
      records += EncodePedigreeRecord(static_cast<float>(i), AnimalName(i), AnimalName(p.sire[i]), AnimalName(p.dam[i]));
    for (const std::string& input : {Write("sorted.csv", PedigreeCsv(p, order)),
                                     Write("shuffled.csv", PedigreeCsv(p, shuffled)), Write("P.INB", records)}) {
      const CommandResult result = Run({"inbreeding", input, "--allow-selfing"});
      ASSERT_EQ(result.status, 0) << result.err;
      const auto inbreeding = InbreedingByAnimal(result.out);
      ASSERT_EQ(inbreeding.size(), p.Count());
      for (std::uint32_t i = 1; i <= p.Count(); ++i)
        ASSERT_NEAR(1.0 + inbreeding.at(AnimalName(i)), reference[i][i], 1e-5)
            << input << " trial " << trial << " animal " << i;
    }
  }
}

TEST_F(BatchCommands, AcceptsTheCommonTextLayouts) {
  struct Layout {
    const char* name;
    std::string text;
    std::vector<std::string> options;
  };
  const std::vector<Layout> layouts = {
      {"tabs", "A\t\t\nB\t\t\nC\tA\tB\nD\tA\tB\nE\tC\tD\nF\tA\t\nG\tA\tF\nH\tG\t\n", {}},
      {"semicolons and markers", "id;sire;dam\nA;0;0\nB;NA;NA\nC;A;B\nD;A;B\nE;C;D\nF;A;.\nG;A;F\nH;G;0\n", {}},
      {"blanks, comment, blank line", "# herd 7\nA 0 0\nB 0 0\n\nC A B\nD  A  B\nE C D\nF A 0\nG A F\nH G 0\n", {}},
      {"CRLF, byte-order mark, quotes", "\xEF\xBB\xBF" "animal,sire,dam\r\n\"A\",,\r\nB,,\r\nC,\"A\",B\r\n"
                                         "D,A,B\r\nE, C , D\r\nF,A,\r\nG,A,F\r\nH,G,\r\n", {}},
      {"named columns in another order", "dam,year,calf,father\n,1990,A,\n,1990,B,\nB,1991,C,A\nB,1991,D,A\n"
                                         "D,1992,E,C\n,1991,F,A\nF,1992,G,A\n,1993,H,G\n",
       {"--columns", "calf,father,dam"}},
      {"numbered columns", "x,A,,\nx,B,,\nx,C,A,B\nx,D,A,B\nx,E,C,D\nx,F,A,\nx,G,A,F\nx,H,G,\n",
       {"--columns", "2,3,4"}},
  };
  for (const Layout& layout : layouts) {
    std::vector<std::string> words = {"inbreeding", Write("layout.txt", layout.text)};
    words.insert(words.end(), layout.options.begin(), layout.options.end());
    const CommandResult result = Run(words);
    EXPECT_EQ(result.status, 0) << layout.name << ": " << result.err;
    EXPECT_EQ(result.out, FamilyInbreeding) << layout.name;
  }
}

TEST_F(BatchCommands, NamesNeedingQuotesAreQuoted) {
  const CommandResult result = Run({"inbreeding", Write("q.csv", "\"Big, Red\",,\n\"Say \"\"Hi\"\"\",\"Big, Red\",\n")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "animal,sire,dam,F\n\"Big, Red\",,,0.000000\n\"Say \"\"Hi\"\"\",\"Big, Red\",,0.000000\n");
}

TEST_F(BatchCommands, CheckReportsEveryProblemWithItsLine) {
  const std::string pedigree = Write("fix.csv",
                                     "animal,sire,dam\n"
                                     "K,A,B\n"     // 2: listed before its parents
                                     "A,,\n"       // 3
                                     "B,,\n"       // 4
                                     "C,A,B\n"     // 5
                                     "A,C,\n"      // 6: A again
                                     "D,D,B\n"     // 7: its own sire
                                     "E,F,C\n"     // 8: E and F each other's sire; C used as a dam
                                     "F,E,B\n"     // 9
                                     "G,C,X\n"     // 10: X has no line
                                     "H,G,A\n"     // 11: A used as a dam
                                     "L,M\n"       // 12: a field missing
                                     "\"N,,\n");   // 13: a quote not closed
  const CommandResult result = Run({"check", pedigree});
  EXPECT_EQ(result.status, 1);
  const std::string p = pedigree + ", line ";
  EXPECT_EQ(result.out,
            p + "2: warning: K comes before its sire A (line 3)\n" +
            p + "2: warning: K comes before its dam B (line 4)\n" +
            p + "6: error: animal A appears again; its first line is 3\n" +
            p + "7: error: animal D is its own sire\n" +
            p + "8: warning: E comes before its sire F (line 9)\n" +
            p + "8: error: E is its own ancestor: F (line 9) is sire of E (line 8), E (line 8) is sire of F (line 9)\n" +
            p + "10: warning: C is sire of G and is also used as a dam\n" +
            p + "10: warning: dam X of G has no line of its own and counts as a base animal\n" +
            p + "11: warning: A is dam of H and is also used as a sire\n" +
            p + "12: error: expected 3 fields, found 2\n" +
            p + "13: error: a quoted field is not closed\n" + pedigree +
            ": 6 warnings (2 animals used as sire and as dam, 1 parent without a line of its own, 3 offspring "
            "listed before a parent); --quiet hides them\n"
            "summary: 10 animals (1 without a line of their own), 3 base animals, generations unknown (loops), "
            "inbreeding not computed until the errors are fixed\n");
}

TEST_F(BatchCommands, CheckSummarisesACleanPedigree) {
  const CommandResult result = Run({"check", Write("family.csv", Family)});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "summary: 8 animals (0 without a line of their own), 2 base animals, 4 generations, 2 inbred animals, "
            "mean F 0.062500, maximum F 0.250000\n");
}

TEST_F(BatchCommands, CalculationsRefuseAPedigreeWithErrors) {
  const std::string loop = Write("loop.csv", "A,C,\nB,A,\nC,B,\n");
  for (const std::string command : {"inbreeding", "matrix", "import"}) {
    std::vector<std::string> words = {command, loop};
    if (command == "import") words.push_back(Path("LOOP"));
    else words.insert(words.end(), {"--output", Path("out.csv")});
    const CommandResult result = Run(words);
    EXPECT_EQ(result.status, 1) << command;
    EXPECT_NE(result.err.find("line 1: error: A is its own ancestor: C (line 3) is sire of A (line 1), "
                              "B (line 2) is sire of C (line 3), A (line 1) is sire of B (line 2)"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.csv")) || std::filesystem::exists(Path("LOOP.INB"))) << command;
  }
  const CommandResult duplicate = Run({"inbreeding", Write("dup.csv", "A,,\nB,,\nA,B,\n")});
  EXPECT_EQ(duplicate.status, 1);
  EXPECT_NE(duplicate.err.find("line 3: error: animal A appears again; its first line is 1"), std::string::npos);
}

TEST_F(BatchCommands, RelationshipRowsAndPairs) {
  const std::string pedigree = Write("family.csv", Family);
  CommandResult result = Run({"relationship", pedigree, "E", "H"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "animal,other,a,r\n"
            "E,A,0.500000,0.447214\nE,B,0.500000,0.447214\nE,C,0.750000,0.670820\nE,D,0.750000,0.670820\n"
            "E,E,1.250000,1.000000\nE,F,0.250000,0.223607\nE,G,0.375000,0.300000\nE,H,0.187500,0.167705\n"
            "H,A,0.375000,0.375000\nH,B,0.000000,0.000000\nH,C,0.187500,0.187500\nH,D,0.187500,0.187500\n"
            "H,E,0.187500,0.167705\nH,F,0.375000,0.375000\nH,G,0.625000,0.559017\nH,H,1.000000,1.000000\n");
  result = Run({"relationship", pedigree, "--pairs", Write("pairs.csv", "first,second\nE,C\nA,G\nE,H\nB,B\n")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "animal,other,a,r\nE,C,0.750000,0.670820\nA,G,0.750000,0.670820\nE,H,0.187500,0.167705\n"
            "B,B,1.000000,1.000000\n");

  result = Run({"relationship", pedigree, "Z"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("animal Z is not in"), std::string::npos);
  result = Run({"relationship", pedigree, "--pairs", Write("bad.csv", "E,C\nE,Q\n")});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("line 2: error: animal Q is not in the pedigree"), std::string::npos) << result.err;
}

// 8 cohorts of 1200 where a fifth of the males of the two cohorts before are used: about
// 240 sires a cohort, so the rounds have many batches to share among the threads.
std::string ManySiresCsv() {
  std::mt19937 random(17);
  const std::uint32_t cohorts = 8, cohortSize = 1200;
  std::string csv = "id,sire,dam\n";
  for (std::uint32_t i = 1; i <= cohorts * cohortSize; ++i) {
    const std::uint32_t cohort = (i - 1) / cohortSize;
    std::uint32_t sire = 0, dam = 0;
    if (cohort >= 2) {
      const std::uint32_t from = (cohort - 2) * cohortSize + 1;  // males at even places from here
      sire = from + 10 * static_cast<std::uint32_t>(random() % (cohortSize / 5));
      dam = from + 1 + 2 * static_cast<std::uint32_t>(random() % cohortSize);
    }
    csv += AnimalName(i) + "," + AnimalName(sire) + "," + AnimalName(dam) + "\n";
  }
  return csv;
}

TEST_F(BatchCommands, ResultsAreTheSameOnAnyNumberOfThreads) {
  const std::string pedigree = Write("many-sires.csv", ManySiresCsv());
  const CommandResult one = Run({"inbreeding", pedigree, "--threads", "1", "--digits", "17"});
  ASSERT_EQ(one.status, 0) << one.err;
  const auto inbreeding = InbreedingByAnimal(one.out);
  EXPECT_GT(std::count_if(inbreeding.begin(), inbreeding.end(), [](const auto& f) { return f.second > 0; }), 200);
  const CommandResult check = Run({"check", pedigree, "--threads", "1"});
  for (const char* threads : {"2", "7"}) {
    EXPECT_EQ(Run({"inbreeding", pedigree, "--threads", threads, "--digits", "17"}).out, one.out) << threads;
    EXPECT_EQ(Run({"check", pedigree, "--threads", threads}).out, check.out) << threads;
  }
  // And with the default, the idle cores.
  EXPECT_EQ(Run({"inbreeding", pedigree, "--digits", "17"}).out, one.out);
}

// Many families of a full-sib mating, more lines than are written in one block or one round
// of blocks: every line in input order, whatever the number of threads.
TEST_F(BatchCommands, InbreedingLinesKeepInputOrderOnAnyNumberOfThreads) {
  std::string csv = "animal,sire,dam\n", expected = "animal,sire,dam,F\n";
  for (int family = 0; family < 14000; ++family) {
    const std::string f = "f" + std::to_string(family);
    const std::string lines[5][3] = {
        {f + "A", "", ""}, {f + "B", "", ""}, {f + "C", f + "A", f + "B"}, {f + "D", f + "A", f + "B"}, {f + "E", f + "C", f + "D"}};
    for (int k = 0; k < 5; ++k) {
      csv += lines[k][0] + "," + lines[k][1] + "," + lines[k][2] + "\n";
      expected += lines[k][0] + "," + lines[k][1] + "," + lines[k][2] + (k == 4 ? ",0.250000\n" : ",0.000000\n");
    }
  }
  const std::string pedigree = Write("families.csv", csv);
  for (const char* threads : {"1", "2", "7"}) {
    const CommandResult result = Run({"inbreeding", pedigree, "--threads", threads});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == expected) << threads;  // 70,000 lines: no listing of the difference
  }
}

// The many-sire pedigree with its lines shuffled, large enough for its order to be searched
// on the threads: the same bytes on any number of threads, for the inbreeding and for the
// numbering (the codes of `ainverse` are the animals in it), the same values as in
// parents-first order, and with a loop added the same messages.
TEST_F(BatchCommands, ShuffledLinesGiveTheSameBytesOnAnyNumberOfThreads) {
  const std::string sortedCsv = ManySiresCsv();
  std::istringstream text(sortedCsv);
  std::string header, line;
  std::getline(text, header);
  std::vector<std::string> lines;
  while (std::getline(text, line)) lines.push_back(line + "\n");
  std::mt19937 random(25);
  std::shuffle(lines.begin(), lines.end(), random);
  std::string shuffledCsv = header + "\n";
  for (const std::string& l : lines) shuffledCsv += l;
  const std::string shuffled = Write("shuffled.csv", shuffledCsv);
  const std::string looped = Write("looped.csv", shuffledCsv + "L1,L3,X5\nL2,L1,\nL3,L2,X7\nL4,L3,L1\n");

  const CommandResult inbreeding = Run({"inbreeding", shuffled, "--threads", "1", "--digits", "17"});
  ASSERT_EQ(inbreeding.status, 0) << inbreeding.err;
  const CommandResult inverse = Run({"ainverse", shuffled, "--threads", "1", "-o", Path("ainv1.txt")});
  ASSERT_EQ(inverse.status, 0) << inverse.err;
  const CommandResult refused = Run({"inbreeding", looped, "--threads", "1"});
  ASSERT_EQ(refused.status, 1);
  ASSERT_NE(refused.err.find("is its own ancestor"), std::string::npos) << refused.err;
  for (const char* threads : {"2", "7"}) {
    const CommandResult again = Run({"inbreeding", shuffled, "--threads", threads, "--digits", "17"});
    EXPECT_TRUE(again.out == inbreeding.out) << threads;  // 9,600 lines: no listing of the difference
    EXPECT_EQ(again.err, inbreeding.err) << threads;
    const std::string ainv = Path(std::string("ainv") + threads + ".txt");
    EXPECT_EQ(Run({"ainverse", shuffled, "--threads", threads, "-o", ainv}).err, inverse.err);
    EXPECT_TRUE(Read(ainv + ".codes") == Read(Path("ainv1.txt.codes"))) << threads;
    EXPECT_TRUE(Read(ainv) == Read(Path("ainv1.txt"))) << threads;
    const CommandResult loop = Run({"inbreeding", looped, "--threads", threads});
    EXPECT_EQ(loop.status, 1);
    EXPECT_EQ(loop.err, refused.err) << threads;
  }
  const auto inOrder =
      InbreedingByAnimal(Run({"inbreeding", Write("sorted.csv", sortedCsv), "--digits", "17"}).out);
  const auto fromShuffled = InbreedingByAnimal(inbreeding.out);
  ASSERT_EQ(fromShuffled.size(), inOrder.size());
  for (const auto& [animal, f] : inOrder) EXPECT_NEAR(fromShuffled.at(animal), f, 1e-12) << animal;
}

TEST_F(BatchCommands, MatrixIsWrittenOrRefusedWithItsSize) {
  const std::string pedigree = Write("trio.csv", "A,,\nB,,\nC,A,B\nD,C,B\n");
  CommandResult result = Run({"matrix", pedigree});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "animal,A,B,C,D\n"
            "A,1.000000,0.000000,0.500000,0.250000\n"
            "B,0.000000,1.000000,0.500000,0.750000\n"
            "C,0.500000,0.500000,1.000000,0.750000\n"
            "D,0.250000,0.750000,0.750000,1.250000\n");
  result = Run({"matrix", pedigree, "--max-size", "100"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("the relationship matrix of 4 animals takes at least 144 bytes, more than --max-size 100"),
            std::string::npos)
      << result.err;
}

TEST_F(BatchCommands, KnownInbreedingOfAnimalsWithAnUnknownParent) {
  const std::string pedigree = Write("trio.csv", "A,,\nB,,\nC,A,B\nD,C,B\nE,A,\n");
  const CommandResult result =
      Run({"relationship", pedigree, "A", "--base-inbreeding", Write("f.csv", "animal,F\nA,0.5\nE,0.25\n")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("A,A,1.500000,1.000000\n"), std::string::npos);
  EXPECT_NE(result.out.find("A,C,0.750000,0.612372\n"), std::string::npos);
  EXPECT_NE(result.out.find("A,E,0.750000,0.547723\n"), std::string::npos);
  EXPECT_EQ(InbreedingByAnimal(Run({"inbreeding", pedigree, "--base-inbreeding", Path("f.csv")}).out)["E"], 0.25);

  const CommandResult refused =
      Run({"inbreeding", pedigree, "--base-inbreeding", Write("bad.csv", "C,0.1\nQ,0.1\nB,1.5\nA,x\n")});
  EXPECT_EQ(refused.status, 1);
  const std::string f = Path("bad.csv") + ", line ";
  EXPECT_EQ(refused.err,
            f + "1: error: animal C has both parents known, so its inbreeding follows from the pedigree\n" +
            f + "2: error: animal Q is not in the pedigree\n" +
            f + "3: error: the inbreeding of B must be from 0 to 1, not 1.5\n" +
            f + "4: error: expected an animal and its inbreeding coefficient\n" + "inbreed inbreeding: " +
            Path("bad.csv") + " has errors\n");
}

TEST_F(BatchCommands, ImportWritesRecordsOldestFirstAndExportGivesThemBack) {
  // Unsorted, with a sire (S) that has no line of its own.
  const std::string csv = Write("herd.csv", "animal,sire,dam\nCALF 1,S,COW\nCOW,,\nCALF 2,S,CALF 1\n");
  CommandResult result = Run({"import", csv, Path("HERD")});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string bytes = Read(Path("HERD.INB"));
  ASSERT_EQ(bytes.size(), 4u * PedigreeRecord::Length);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < 4; ++i) {
    const PedigreeRecord record = DecodePedigreeRecord(std::string_view(bytes).substr(i * 70, 70));
    EXPECT_EQ(record.number, static_cast<double>(i + 1));
    names.push_back(record.animal + "|" + record.sire + "|" + record.dam);
  }
  const std::string blank(20, ' ');
  EXPECT_EQ(names, (std::vector<std::string>{
                       PedigreeName("S") + "|" + blank + "|" + blank,
                       PedigreeName("COW") + "|" + blank + "|" + blank,
                       PedigreeName("CALF 1") + "|" + PedigreeName("S") + "|" + PedigreeName("COW"),
                       PedigreeName("CALF 2") + "|" + PedigreeName("S") + "|" + PedigreeName("CALF 1"),
                   }));

  result = Run({"export", Path("HERD.INB")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "animal,sire,dam\nS,,\nCOW,,\nCALF 1,S,COW\nCALF 2,S,CALF 1\n");
  // The exported text reads back to the same animals with the same inbreeding; the sire
  // without a line now has one.
  auto back = InbreedingByAnimal(Run({"inbreeding", Write("back.csv", result.out)}).out);
  EXPECT_EQ(back.erase("S"), 1u);
  EXPECT_EQ(back, InbreedingByAnimal(Run({"inbreeding", csv}).out));

  result = Run({"import", csv, Path("HERD")});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("exists already"), std::string::npos);
  EXPECT_EQ(Run({"import", csv, Path("HERD"), "--force"}).status, 0);
}

TEST_F(BatchCommands, ImportRefusesNamesThePedigreeFileCannotHold) {
  const std::string csv = Write("long.csv",
                                "A,,\n"
                                "ABCDEFGHIJKLMNOPQRSTU,,\n"      // 21 characters
                                "ABCDEFGHIJKLMNOPQRST,A,\n");    // the same first 20
  const CommandResult result = Run({"import", csv, Path("LONG")});
  EXPECT_EQ(result.status, 1);
  const std::string f = csv + ", line ";
  EXPECT_EQ(result.err, f + "2: error: the name ABCDEFGHIJKLMNOPQRSTU is longer than 20 characters\n" + f +
                            "3: error: the names ABCDEFGHIJKLMNOPQRSTU (line 2) and ABCDEFGHIJKLMNOPQRST (line 3) "
                            "are the same in their first 20 characters\n" +
                            "inbreed import: " + csv + " has names a pedigree file cannot hold\n");
  EXPECT_FALSE(std::filesystem::exists(Path("LONG.INB")));
}

TEST_F(BatchCommands, PedigreeFileNamesAreCodePage437TextInEveryOutput) {
  // Every code from 128 to 255 in some name: 0x84 is ä, 0x9A Ü, 0xAB ½, 0xFF a no-break space.
  std::string records = EncodePedigreeRecord(1, "B\x84rbel", "", "") + EncodePedigreeRecord(2, "\x9A" "BER", "", "");
  for (int code = 128, record = 3; code < 256; code += 16, ++record) {
    std::string name = "N";
    for (int c = code; c < code + 16; ++c) name += static_cast<char>(c);
    records += EncodePedigreeRecord(static_cast<float>(record), name, "\x9A" "BER", "B\x84rbel");
  }
  const std::string inb = Write("HIGH.INB", records);

  CommandResult result = Run({"export", inb});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.rfind("animal,sire,dam\nBärbel,,\nÜBER,,\nN\u00C7\u00FC\u00E9", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("N\u2591\u2592\u2593"), std::string::npos);  // 0xB0 to 0xB2
  EXPECT_NE(result.out.find("\u25A0\u00A0,ÜBER,Bärbel\n"), std::string::npos);  // 0xFE, 0xFF

  // The exported text imports to the same bytes.
  ASSERT_EQ(Run({"import", Write("high.csv", result.out), Path("BACK")}).status, 0);
  EXPECT_EQ(Read(Path("BACK.INB")), records);

  // The other commands show the same characters.
  result = Run({"inbreeding", inb});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("\nBärbel,"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\nÜBER,"), std::string::npos);
  // A parent found in no record is named in the message as the program shows it.
  result = Run({"check", Write("ORPHAN.INB", EncodePedigreeRecord(1, "CALF", "\x8E" "MIL\x1b", ""))});
  EXPECT_NE(result.out.find("sire ÄMIL\\x1b of CALF has no record of its own"), std::string::npos)
      << result.out << result.err;
}

TEST_F(BatchCommands, ImportCountsCodePage437CharactersAndRefusesOthers) {
  const std::string twenty = "ÄÖÜäöüßÄÖÜäöüßÄÖÜäöü";  // 20 characters, 40 bytes of UTF-8
  const std::string csv = Write("names.csv", "animal,sire,dam\n" + twenty + ",,\n" +
                                                 twenty + "ß,,\n"      // 21 characters
                                                 "B\xE4rbel,,\n"       // Latin-1, not UTF-8
                                                 "5 €,,\n"             // no such character
                                                 "TAB\tBED,,\n");
  CommandResult result = Run({"import", csv, Path("NAMES")});
  EXPECT_EQ(result.status, 1);
  const std::string f = csv + ", line ";
  const std::string lost = " holds characters a pedigree file cannot keep";
  EXPECT_EQ(result.err,
            f + "3: error: the name " + twenty + "ß is longer than 20 characters\n" +
                f + "3: error: the names " + twenty + " (line 2) and " + twenty + "ß (line 3) are the same in their first 20 characters\n" +
                f + "4: error: the name B\xE4" "rbel" + lost + " (code page 437 has no such character, or the text is no valid UTF-8)\n" +
                f + "5: error: the name 5 €" + lost + " (code page 437 has no such character, or the text is no valid UTF-8)\n" +
                f + "6: error: the name TAB\\tBED" + lost + "\n" +
                "inbreed import: " + csv + " has names a pedigree file cannot hold\n");
  EXPECT_FALSE(std::filesystem::exists(Path("NAMES.INB")));

  ASSERT_EQ(Run({"import", Write("ok.csv", twenty + ",,\nBärbel," + twenty + ",\n"), Path("OK")}).status, 0);
  EXPECT_EQ(Read(Path("OK.INB")),
            EncodePedigreeRecord(1, "\x8E\x99\x9A\x84\x94\x81\xE1\x8E\x99\x9A\x84\x94\x81\xE1\x8E\x99\x9A\x84\x94\x81", "", "") +
                EncodePedigreeRecord(2, "B\x84rbel", "\x8E\x99\x9A\x84\x94\x81\xE1\x8E\x99\x9A\x84\x94\x81\xE1\x8E\x99\x9A\x84\x94\x81", ""));
}

TEST_F(BatchCommands, UsageErrorsAndHelp) {
  const std::string pedigree = Write("family.csv", Family);
  struct Case {
    std::vector<std::string> words;
    int status;
  };
  const std::vector<Case> cases = {
      {{"inbreeding"}, 2},
      {{"inbreeding", Path("missing.csv")}, 4},
      {{"inbreeding", pedigree, "--no-such-option"}, 2},
      {{"inbreeding", pedigree, "--columns", "animal,sire"}, 2},
      {{"inbreeding", pedigree, "--columns", "animal,father,dam"}, 2},
      {{"inbreeding", pedigree, "--delimiter", "ab"}, 2},
      {{"relationship", pedigree}, 2},
      {{"matrix", pedigree, "--max-size", "lots"}, 2},
      {{"inbreeding", pedigree, "--threads", "0"}, 2},
      {{"check", pedigree, "--threads", "many"}, 2},
      {{"inbreeding", pedigree, "--output", pedigree}, 2},
      {{"inbreeding", "--help"}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.words).status, c.status) << c.words.back();
  EXPECT_EQ(Read(pedigree), Family);  // not overwritten by its own output
}

}  // namespace
}  // namespace inbreed::batch::testing
