// `inbreed draw` and `mate --draw` read back by a real headless browser: on a table of small
// pedigrees (and of matings, whose offspring is drawn), every expected box is there once for
// each appearance, repeated ancestors are marked, no two boxes overlap, no text leaves its box,
// and the lines to shared ancestors are highlighted exactly for the inbred animals.
#include <map>
#include <sstream>

#include "support/BatchTest.h"
#include "support/HeadlessBrowser.h"

namespace inbreed::batch::testing {
namespace {

class Draw : public BatchTest {};

// Lists the boxes as "animal repeated" lines, then the problems found and the number of
// highlighted edges, in the page.
constexpr const char* DrawingCheck = R"(<script>
(function () {
  const lines = [], problems = [];
  const boxes = [...document.querySelectorAll('g.box')];
  const rects = boxes.map(b => b.querySelector('rect').getBoundingClientRect());
  boxes.forEach((b, i) => {
    lines.push(b.dataset.animal + ' ' + (b.classList.contains('repeated') ? 'repeated' : 'once'));
    for (const t of b.querySelectorAll('text')) {
      const r = t.getBoundingClientRect(), box = rects[i];
      if (r.left < box.left || r.right > box.right || r.top < box.top || r.bottom > box.bottom)
        problems.push('text outside its box: ' + t.textContent);
    }
    for (let k = 0; k < i; ++k) {
      const a = rects[k], c = rects[i];
      if (a.left < c.right && c.left < a.right && a.top < c.bottom && c.top < a.bottom)
        problems.push('boxes overlap: ' + boxes[k].dataset.animal + ', ' + b.dataset.animal);
    }
  });
  const out = document.createElement('pre');
  out.id = 'drawing-check';
  out.textContent = lines.sort().join('\n') + '\n--\n' + problems.join('\n') + '\n--\n' +
                    document.querySelectorAll('path.inbreeding-path').length;
  document.body.appendChild(out);
})();
</script>)";

struct DrawCase {
  const char* name;
  std::string csv;  // id,sire,dam
  std::string animal;  // or, for `mate --draw`, the pair SIRE,DAM whose offspring is drawn
  bool inbred;
  bool mating = false;
};

// The appearances of each ancestor of `animal` up to `generations` back, counted from the
// lines of the CSV.
std::map<std::string, int> Appearances(const std::string& csv, const std::string& animal, int generations) {
  std::map<std::string, std::pair<std::string, std::string>> parents;
  const CsvTable lines = CsvTables(csv)[0];
  for (std::size_t i = 1; i < lines.size(); ++i) parents[lines[i][0]] = {lines[i][1], lines[i][2]};
  std::map<std::string, int> count;
  std::vector<std::pair<std::string, int>> todo = {{animal, 0}};
  while (!todo.empty()) {
    const auto [name, generation] = todo.back();
    todo.pop_back();
    ++count[name];
    if (generation == generations) continue;
    for (const std::string& parent : {parents[name].first, parents[name].second})
      if (!parent.empty()) todo.push_back({parent, generation + 1});
  }
  return count;
}

std::string SixGenerations() {
  // A complete tree: animal 1 is the drawn one, animal k's parents 2k and 2k + 1, up to 127;
  // the oldest have long names.
  std::string csv = "id,sire,dam\n";
  auto name = [](int k) { return k >= 64 ? "Founder-of-a-long-herdbook-line-" + std::to_string(k) : "N" + std::to_string(k); };
  for (int k = 127; k >= 1; --k)
    csv += name(k) + "," + (k < 64 ? name(2 * k) + "," + name(2 * k + 1) : std::string(",")) + "\n";
  return csv;
}

TEST_F(Draw, BrowserShowsEveryAppearanceAndTheInbreedingPaths) {
  const std::string browser = Browser();
  if (browser.empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps installs it)";
  const std::string fullSibs = "id,sire,dam\nA,,\nB,,\nC,A,B\nD,A,B\nE,C,D\n";
  const std::vector<DrawCase> cases = {
      {"a founder", "id,sire,dam\nA,,\n", "A", false},
      {"full sibs mated", fullSibs, "E", true},
      {"a repeated ancestor on both sides", "id,sire,dam\nS,,\nP,,\nQ,,\nX,S,P\nY,S,Q\nZ,X,Y\n", "Z", true},
      {"a repeated ancestor on one side only", fullSibs + "U,,\nK,E,U\n", "K", false},
      {"parent and offspring mated", "id,sire,dam\nS,,\nD,,\nT,S,D\nO,S,T\n", "O", true},
      {"six generations complete", SixGenerations(), "N1", false},
      {"missing parents", "id,sire,dam\nA,,\nB,A,\nC,,B\nD,C,\n", "D", false},
      {"the offspring of full sibs, by mate", fullSibs, "C,D", true, true},
      {"the offspring of half sibs, by mate", "id,sire,dam\nS,,\nP,,\nQ,,\nX,S,P\nY,S,Q\n", "X,Y", true, true},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pedigree = Write("herd.csv", c.csv);
    const CommandResult drawn =
        c.mating ? Run({"mate", pedigree, "--draw", c.animal, "--generations", "6", "-o", Path("drawing.html")})
                 : Run({"draw", pedigree, c.animal, "--generations", "6", "-o", Path("drawing.html")});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    std::string page = Read(Path("drawing.html"));
    page.insert(page.rfind("</body>"), DrawingCheck);
    Write("checked.html", page);
    const auto shown =
        RunBrowser(browser, Path("profile"), {"--window-size=1200,900", "--dump-dom", "file://" + Path("checked.html")});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(PageErrors(shown.err), std::vector<std::string>{});
    const std::string report = Between(shown.out, "id=\"drawing-check\"", ">", "</pre>");
    ASSERT_NE(report, "") << "the check did not run";
    const std::size_t first = report.find("\n--\n"), second = report.rfind("\n--\n");
    // Boxes: one line per appearance, marked repeated exactly when there are several.
    std::string expected;
    std::vector<std::string> lines;
    // The offspring of a mating is an animal of the pedigree with the pair as parents.
    const std::string pair = c.animal.substr(0, c.animal.find(',')) + " \u00d7 " + c.animal.substr(c.animal.find(',') + 1);
    const auto appearances = c.mating ? Appearances(c.csv + pair + "," + c.animal + "\n", pair, 6)
                                      : Appearances(c.csv, c.animal, 6);
    for (const auto& [animal, count] : appearances)
      for (int k = 0; k < count; ++k) lines.push_back(animal + (count > 1 ? " repeated" : " once"));
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) expected += (expected.empty() ? "" : "\n") + line;
    EXPECT_EQ(report.substr(0, first), expected);
    EXPECT_EQ(report.substr(first + 4, second - first - 4), "") << "layout problems";
    const int highlighted = std::stoi(report.substr(second + 4));
    if (c.inbred) EXPECT_GT(highlighted, 0);
    else EXPECT_EQ(highlighted, 0);
  }
}

TEST_F(Draw, NamesAreEscapedAndTheOutputNamesItsForm) {
  const std::string pedigree = Write("herd.csv", "id,sire,dam\n<b>&x,,\nY,<b>&x,\n");
  ASSERT_EQ(Run({"draw", pedigree, "Y", "-o", Path("y.svg")}).status, 0);
  const std::string svg = Read(Path("y.svg"));
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
  EXPECT_NE(svg.find("data-animal=\"&lt;b&gt;&amp;x\""), std::string::npos) << svg;
  EXPECT_EQ(svg.substr(0, 5), "<?xml");
  const CommandResult wrong = Run({"draw", pedigree, "Y", "-o", Path("y.png")});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("FILE.svg or FILE.html"), std::string::npos) << wrong.err;
  const CommandResult missing = Run({"draw", pedigree, "Q", "-o", Path("q.svg")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("animal Q is not in"), std::string::npos) << missing.err;
}

// A candidate mating drawn as its offspring: the pair's pedigree behind a box whose F is the
// mating's (full sibs C and D: half their relationship of 1/2), and the mating's errors.
TEST_F(Draw, MateDrawsTheOffspringOfAMating) {
  const std::string pedigree =
      Write("herd.csv", "id,sire,dam,sex\nA,,,M\nB,,,F\nC,A,B,M\nD,A,B,F\nE,,,F\nF,A,E,M\n");
  const CommandResult drawn = Run({"mate", pedigree, "--draw", "C,D", "--sex", "sex", "-o", Path("mating.svg")});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  const std::string svg = Read(Path("mating.svg"));
  const std::string offspring = "data-animal=\"C \u00d7 D\" data-generation=\"0\"";
  ASSERT_NE(svg.find(offspring), std::string::npos) << svg;
  EXPECT_NE(Between(svg, offspring, "F ", "</text>").find("0.2500"), std::string::npos);
  EXPECT_EQ(Count(svg, "data-animal=\"A\""), 2u);
  EXPECT_EQ(Count(svg, "class=\"box repeated shared male\" data-animal=\"A\""), 2u);
  EXPECT_GT(Count(svg, "inbreeding-path"), 0u);
  // An unrelated pair has an offspring with F 0 and nothing highlighted.
  ASSERT_EQ(Run({"mate", pedigree, "--draw", "C,E", "-o", Path("unrelated.html")}).status, 0);
  const std::string page = Read(Path("unrelated.html"));
  EXPECT_NE(page.find("offspring of C \u00d7 E (F 0.0000)"), std::string::npos);
  EXPECT_EQ(Count(page, "inbreeding-path\" d="), 0u);

  const struct {
    std::vector<std::string> words;
    const char* message;
  } refused[] = {
      {{"--draw", "C,Q"}, "--draw C,Q: dam Q is not in"},
      {{"--draw", "Q,D"}, "--draw Q,D: sire Q is not in"},
      {{"--draw", "CD"}, "--draw names a mating as SIRE,DAM"},
      {{"--draw", "D,C", "--sex", "sex"}, "--draw: sire D is recorded as female"},
      {{"--draw", "C,F", "--sex", "sex"}, "--draw: dam F is recorded as male"},
      {{"--draw", "C,D", "--sires", pedigree}, "--draw draws one mating"},
  };
  for (const auto& r : refused) {
    std::vector<std::string> words = {"mate", pedigree, "-o", Path("x.svg")};
    words.insert(words.end(), r.words.begin(), r.words.end());
    const CommandResult result = Run(words);
    EXPECT_EQ(result.status, 2) << r.message;
    EXPECT_NE(result.err.find(r.message), std::string::npos) << result.err;
  }
  const CommandResult png = Run({"mate", pedigree, "--draw", "C,D", "-o", Path("x.png")});
  EXPECT_EQ(png.status, 2);
  EXPECT_NE(png.err.find("FILE.svg or FILE.html"), std::string::npos) << png.err;
}

}  // namespace
}  // namespace inbreed::batch::testing
