// `inbreed report`: its figures are those of `stats` (its CSV links decode to the files
// `stats` writes, and R and pandas read them alike), its text is escaped, a pedigree with
// errors gets a page of its errors and of the figures of the rest, and a real headless
// browser (Debian's chromium) draws every chart, keeps every element inside the window or a
// box that scrolls, breaks no word at 400 pixels, and prints the key figures on A4 page 1.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "batch/SvgCharts.h"
#include "support/BatchTest.h"
#include "support/ChildProcess.h"
#include "support/GeneratedPedigree.h"
#include "support/HeadlessBrowser.h"

namespace inbreed::batch::testing {
namespace {

// The cells of each row of the table in the section `id`.
std::vector<std::vector<std::string>> TableRows(const std::string& html, const std::string& id) {
  const std::string body = Between(html, "<section id=\"" + id + "\"", "<tbody>", "</tbody>");
  std::vector<std::vector<std::string>> rows;
  const std::regex row("<tr>(.*?)</tr>"), cell("<td[^>]*>(.*?)</td>");
  for (auto r = std::sregex_iterator(body.begin(), body.end(), row); r != std::sregex_iterator(); ++r) {
    const std::string cells = (*r)[1];
    rows.emplace_back();
    for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c)
      rows.back().push_back((*c)[1]);
  }
  return rows;
}

// The CSV behind the link `csv-NAME` of the page, percent-decoded.
std::string Download(const std::string& html, const std::string& name) {
  const std::string prefix = "data:text/csv;charset=utf-8,";
  const std::string encoded = Between(html, "id=\"csv-" + name + "\"", "href=\"" + prefix, "\"");
  std::string text;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      text += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      text += encoded[i];
    }
  }
  return text;
}

// A figure shown with three significant digits: within half a unit of its third digit of the
// full figure, and written with no more than four.
void ExpectShownAs(const std::string& shown, const std::string& full) {
  if (full.empty()) {
    EXPECT_EQ(shown, "\u2013");
    return;
  }
  if (full == "inf") {
    EXPECT_EQ(shown, "no bound");
    return;
  }
  const double value = std::stod(full);
  EXPECT_NEAR(std::stod(shown), value, 0.005 * std::fabs(value) + 1e-12) << shown << " for " << full;
  std::size_t digits = 0;
  bool leading = true;
  for (char c : shown) {
    if (c == '.' || c == '-') continue;
    if (c != '0') leading = false;
    if (!leading) ++digits;
  }
  EXPECT_LE(digits, 4u) << shown;
}

// The generated herd of twelve yearly cohorts of 400, and five calves of a thirteenth year:
// too few animals for their ΔF and Ne to be relied on.
std::string HerdWithASmallCohort() {
  std::string csv = Generate(12, 400, 11).csv;
  for (int k = 0; k < 5; ++k)
    csv += "Late" + std::to_string(k) + ",A11_" + std::to_string(2 * k) + ",A11_" + std::to_string(2 * k + 1) +
           ",2012," + (k % 2 ? "F" : "M") + "\n";
  return csv;
}

class Report : public BatchTest {
 protected:
  // A report and the stats of the same pedigree and options, with as many digits.
  void Make() {
    pedigree_ = Write("herd.csv", HerdWithASmallCohort());
    const CommandResult made =
        Run({"report", pedigree_, "--born", "born", "--sex", "sex", "-o", Path("report.html")});
    ASSERT_EQ(made.status, 0) << made.err;
    html_ = Read(Path("report.html"));
    const CommandResult counted =
        Run({"stats", pedigree_, "--born", "born", "--sex", "sex", "--digits", "10", "-o", Path("stats.csv")});
    ASSERT_EQ(counted.status, 0) << counted.err;
    stats_ = {CsvTables(Read(Path("stats.csv"))).at(0), CsvTables(Read(Path("stats-origin.csv"))).at(0)};
  }

  std::string pedigree_, html_;
  std::vector<CsvTable> stats_;
};

// Each table the page has in common with `stats`, by the name of its link and the suffix of
// the stats file.
const std::pair<const char*, const char*> StatsTables[] = {
    {"cohorts", ""}, {"origin", "-origin"}, {"coancestry", "-coancestry"},
    {"generation-intervals", "-generation-intervals"}, {"inbreeding-rate", "-inbreeding-rate"}};

TEST_F(Report, FiguresAreThoseOfStats) {
  Make();
  // The downloads are the files of stats, byte for byte.
  for (const auto& [link, suffix] : StatsTables)
    EXPECT_EQ(Download(html_, link), Read(Path(std::string("stats") + suffix + ".csv"))) << link;
  // The page shows them with three significant digits.
  const auto cohorts = TableRows(html_, "cohorts");
  const auto& statsCohorts = stats_[0];
  ASSERT_EQ(cohorts.size() + 1, statsCohorts.size());
  for (std::size_t i = 0; i < cohorts.size(); ++i) {
    const auto& s = statsCohorts[i + 1];
    ASSERT_EQ(cohorts[i].size(), 8u);
    // cohort, animals, mean F, mean t, mean increase, its animals, Ne, its error
    EXPECT_EQ(cohorts[i][0], s[0]);
    EXPECT_EQ(cohorts[i][1], s[1]);
    EXPECT_EQ(cohorts[i][5], s[5]);
    for (const auto& [shown, full] : {std::pair{2, 2}, {3, 3}, {4, 4}, {6, 6}, {7, 7}})
      ExpectShownAs(cohorts[i][shown], s[full]);
  }
  const auto founders = TableRows(html_, "founders");
  ASSERT_EQ(founders.size(), 1u);
  const auto& r = stats_[1][1];
  EXPECT_EQ(founders[0][0], r[0]);
  for (std::size_t k = 1; k < 7; ++k) ExpectShownAs(founders[0][k], r[k]);
  // The histogram's classes by breeders' thresholds, counted from `inbreeding`'s output.
  const CommandResult f = Run({"inbreeding", pedigree_, "--digits", "9"});
  ASSERT_EQ(f.status, 0) << f.err;
  const CsvTable rows = CsvTables(f.out)[0];
  std::vector<int> classes(6, 0);
  std::map<std::string, double> inbreeding;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const double value = std::stod(rows[i][3]);
    inbreeding[rows[i][0]] = value;
    int k = 0;
    for (double bound : {0.0, 0.03125, 0.0625, 0.125, 0.25}) k += value > bound + 1e-10;
    ++classes[static_cast<std::size_t>(k)];
  }
  const char* labels[] = {"0", "\u2264 3.125 %", "\u2264 6.25 %", "\u2264 12.5 %", "\u2264 25 %", "> 25 %"};
  const CsvTable histogram = CsvTables(Download(html_, "histogram"))[0];
  ASSERT_EQ(histogram.size(), 7u);
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_NE(html_.find("<title>" + HtmlEscape(labels[k]) + ": " + std::to_string(classes[k]) + "</title>"),
              std::string::npos)
        << labels[k] << " " << classes[k];
    EXPECT_EQ(histogram[k + 1], (std::vector<std::string>{labels[k], std::to_string(classes[k])}));
  }
  // The key figures, first on the page, with three significant digits: fg as stats has it.
  const std::size_t key = html_.find("<section id=\"key-figures\">");
  ASSERT_NE(key, std::string::npos);
  EXPECT_LT(key, html_.find("<section id=\"distribution\">"));
  char fg[32];
  std::snprintf(fg, sizeof fg, "%.3g", std::stod(r[9]));
  EXPECT_NE(Between(html_, "<section id=\"key-figures\">", "f<sub>g</sub></dt><dd>", "</dd>").find(std::string(" / ") + fg),
            std::string::npos)
      << fg;

  // Twenty rows each, the most inbred first, their download with the F of `inbreeding`.
  const auto inbred = TableRows(html_, "most-inbred");
  ASSERT_EQ(inbred.size(), 20u);
  for (std::size_t i = 1; i < inbred.size(); ++i) EXPECT_GE(std::stod(inbred[i - 1][4]), std::stod(inbred[i][4]));
  const CsvTable inbredCsv = CsvTables(Download(html_, "most-inbred"))[0];
  ASSERT_EQ(inbredCsv.size(), 21u);
  for (std::size_t i = 0; i < inbred.size(); ++i) {
    EXPECT_EQ(inbredCsv[i + 1][0], inbred[i][0]);
    EXPECT_NEAR(std::stod(inbredCsv[i + 1][4]), inbreeding.at(inbred[i][0]), 1e-9);
  }
  const auto sires = TableRows(html_, "sires");
  ASSERT_EQ(sires.size(), 20u);
  for (std::size_t i = 1; i < sires.size(); ++i) EXPECT_GE(std::stoi(sires[i - 1][1]), std::stoi(sires[i][1]));
  EXPECT_EQ(CsvTables(Download(html_, "sires"))[0].size(), 21u);
  // The check comes last, its summary as check writes it.
  const CommandResult check = Run({"check", pedigree_, "--born", "born", "--sex", "sex"});
  const std::string summary = check.out.substr(check.out.rfind("summary:"));
  EXPECT_NE(html_.find(summary.substr(0, summary.size() - 1) + "\n</pre>"), std::string::npos);
  EXPECT_GT(html_.find("<section id=\"findings\">"), html_.find("<section id=\"sires\">"));
  // The five calves of 2012 are grey in the charts of ΔF and Ne, and in the table.
  ASSERT_EQ(statsCohorts.back()[0], "2012");
  ASSERT_EQ(statsCohorts.back()[5], "5");
  for (const char* chart : {"increase", "effective-size"})
    EXPECT_EQ(Count(Between(html_, "<svg id=\"" + std::string(chart) + "\"", ">", "</svg>"), "class=\"point greyed\""), 1u)
        << chart;
  EXPECT_NE(Between(html_, "<section id=\"cohorts\"", "<td>2012</td>", "</tr>").find("<td class=\"n few\">"),
            std::string::npos);
  // Each of the most inbred animals has its pedigree drawing, opened on click.
  EXPECT_EQ(Count(html_, "<details><summary>"), inbred.size());
  EXPECT_NE(html_.find("<summary>" + inbred[0][0] + " ("), std::string::npos);
  EXPECT_NE(html_.find("data-animal=\"" + inbred[0][0] + "\" data-generation=\"0\""), std::string::npos);
  // Nothing is fetched from elsewhere and nothing runs.
  EXPECT_EQ(html_.find("<script"), std::string::npos);
  EXPECT_EQ(html_.find("http"), std::string::npos);
}

// The downloads as their users read them: R's read.csv and pandas' read_csv read each as the
// stats file it stands for, number for number.
TEST_F(Report, RAndPandasReadTheDownloadsAsTheStatsFiles) {
  const bool r = inbreed::testing::RunCommand({"Rscript", "--version"}, "").status == 0;
  const bool pandas = inbreed::testing::RunCommand({"python3", "-c", "import pandas"}, "").status == 0;
  if (!r && !pandas) GTEST_SKIP() << "neither R nor pandas is installed (scripts/install-deps installs them)";
  Make();
  std::vector<std::string> pairs;
  for (const auto& [link, suffix] : StatsTables) {
    pairs.push_back(Write(std::string("download-") + link + ".csv", Download(html_, link)));
    pairs.push_back(Path(std::string("stats") + suffix + ".csv"));
  }
  if (r) {
    std::vector<std::string> words = {
        "Rscript", "-e",
        "f <- commandArgs(TRUE); for (i in seq(1, length(f), 2)) { a <- read.csv(f[i]); b <- read.csv(f[i + 1]); "
        "cat(basename(f[i]), nrow(a), isTRUE(all.equal(a, b, tolerance = 0)), "
        "sum(sapply(a, is.numeric)), '\\n') }"};
    words.insert(words.end(), pairs.begin(), pairs.end());
    const auto read = inbreed::testing::RunCommand(words, "");
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(Count(read.out, " TRUE "), std::size(StatsTables)) << read.out;
    EXPECT_NE(read.out.find("download-cohorts.csv 13 TRUE 19"), std::string::npos) << read.out;
  }
  if (pandas) {
    std::vector<std::string> words = {
        "python3", "-c",
        "import sys, pandas\nf = sys.argv[1:]\nfor i in range(0, len(f), 2):\n"
        "    a, b = pandas.read_csv(f[i]), pandas.read_csv(f[i + 1])\n"
        "    print(f[i].rsplit('/', 1)[1], len(a), a.equals(b), sum(a[c].dtype.kind in 'if' for c in a))\n"};
    words.insert(words.end(), pairs.begin(), pairs.end());
    const auto read = inbreed::testing::RunCommand(words, "");
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(Count(read.out, " True "), std::size(StatsTables)) << read.out;
    EXPECT_NE(read.out.find("download-cohorts.csv 13 True 19"), std::string::npos) << read.out;
  }
}

// A pedigree with errors still gets its page: the errors first, what the figures leave out
// and why, and then the figures of the rest, which are those `stats` gives for the pedigree
// without the faulty lines. A serious warning (a sire recorded as female) is named first too,
// and comes first among the findings at the end; the figures are then of the whole pedigree.
TEST_F(Report, APedigreeWithErrorsGetsThemFirstAndTheFiguresOfTheRest) {
  const struct {
    const char* name;
    std::string csv, rest;  // the pedigree, and the lines the figures are of
    std::vector<std::string> options;
    int status;
    std::size_t animals;  // of the rest
    std::string first;    // the first kind named at the top, and its first message
    std::string leftOut;  // what the page says is left out
  } cases[] = {
      {"a loop", "animal,sire,dam\nA,B,\nB,A,\nC,A,B\nD,,\nE,D,\nF,E,D\n",
       "animal,sire,dam\nD,,\nE,D,\nF,E,D\n", {}, 1, 3,
       "1 loop</h3><pre>line 2: A is its own ancestor: B (line 3) is sire of A (line 2)",
       "3 animals in a loop or descended from one: their ancestors have no order (lines 2, 3, 4)"},
      {"an animal its own parent", "animal,sire,dam\nA,,\nB,B,A\nC,B,A\nD,A,\n", "animal,sire,dam\nA,,\nD,A,\n",
       {}, 1, 2, "1 animal that is its own parent</h3><pre>line 3: animal B is its own sire",
       "1 animal named as their own parent (line 3)</li><li>1 animal descended from an animal left out, whose "
       "inbreeding rests on it (line 4)"},
      {"every animal in a loop", "animal,sire,dam\nA,B,\nB,A,\n", "", {}, 1, 0,
       "1 loop</h3><pre>line 2: A is its own ancestor",
       "No figure can be shown, since no animal is left to compute them for: left out are</p><ul id=\"left-out\"><li>2 "
       "animals in a loop or descended from one: their ancestors have no order (lines 2, 3)"},
      {"a sire recorded as female", "animal,sire,dam,sex\nS,,,F\nD,,,F\nX,S,D,M\nY,S,D,F\nZ,X,Q,M\n",
       "animal,sire,dam,sex\nS,,,F\nD,,,F\nX,S,D,M\nY,S,D,F\nZ,X,Q,M\n", {"--sex", "sex"}, 0, 6,
       "To check first</h2><p>The check found 1 sire recorded as female on 2 lines", ""},
  };
  std::string page;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path("herd.html"));
    std::vector<std::string> words = {"report", Write("herd.csv", c.csv), "-o", Path("herd.html")};
    words.insert(words.end(), c.options.begin(), c.options.end());
    const CommandResult result = Run(words);
    EXPECT_EQ(result.status, c.status) << result.err;
    ASSERT_TRUE(std::filesystem::exists(Path("herd.html"))) << result.err;
    page = Read(Path("herd.html"));
    const std::size_t first = page.find("<section id=\"errors-first\">");
    ASSERT_NE(first, std::string::npos);
    if (c.animals == 0) {
      EXPECT_EQ(page.find("<section id=\"key-figures\">"), std::string::npos);
      EXPECT_NE(page.find(c.leftOut), std::string::npos) << page.substr(first, 1500);
      EXPECT_NE(page.find("<section id=\"findings\">"), std::string::npos);
      continue;
    }
    EXPECT_LT(first, page.find("<section id=\"key-figures\">"));
    EXPECT_NE(page.find(c.first, first), std::string::npos) << page.substr(first, 800);
    if (!c.leftOut.empty()) {
      EXPECT_NE(page.find(c.leftOut), std::string::npos) << page.substr(first, 1500);
    }
    // The figures of the rest: the page's table of cohorts is the one stats writes for it.
    words = {"stats", Write("rest.csv", c.rest), "--digits", "10", "-o", Path("rest-stats.csv")};
    words.insert(words.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Run(words).status, 0);
    EXPECT_EQ(Download(page, "cohorts"), Read(Path("rest-stats.csv")));
    EXPECT_EQ(Between(page, "<section id=\"key-figures\">", "animals</dt><dd>", "</dd>"),
              std::to_string(c.animals));
  }
  // Among the findings at the end of the last page the serious ones come first.
  const std::string findings = page.substr(page.find("<section id=\"findings\">"));
  EXPECT_LT(findings.find("1 sire recorded as female on 2 lines</h3>"),
            findings.find("1 parent without a line of its own</h3>"));
}

TEST_F(Report, NamesFromThePedigreeAreEscaped) {
  const std::string pedigree =
      Write("odd.csv", "animal,sire,dam\n<b>S</b>,,\nD&D,,\n\"X\"\"<script>\",<b>S</b>,D&D\n");
  const CommandResult made = Run({"report", pedigree, "-o", Path("odd.html")});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string html = Read(Path("odd.html"));
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("&lt;b&gt;S&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(html.find("D&amp;D"), std::string::npos);
  EXPECT_NE(html.find("X&quot;&lt;script&gt;"), std::string::npos);
}

ChartSeries Series(const std::string& label, std::vector<double> values) {
  ChartSeries s;
  s.label = label;
  s.values = std::move(values);
  return s;
}

TEST(ReportCharts, AxisNumbersAreWrittenInFull) {
  // Counts of a large pedigree and an Ne in the thousands, beside fractions.
  const std::string bars = BarChart("histogram", "F", "F", "animals", {"0", "0.1"}, {73000, 15});
  for (const char* tick : {">80000</text>", ">20000</text>", ">0</text>"})
    EXPECT_NE(bars.find(tick), std::string::npos) << tick << " in " << bars;
  const std::string lines = LineChart("ne", "Ne", "Ne", {"1990", "1991"}, {Series("Ne", {0.004, 23000})});
  EXPECT_NE(lines.find(">25000</text>"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("e+"), std::string::npos) << lines;
  EXPECT_EQ(bars.find("e+"), std::string::npos);
}

// In a chart's 640 x 300 view box the y axis runs from y = 242 (0) to y = 34 (its top value),
// and four cohorts stand at x = 139.25, 277.75, 416.25 and 554.75.
TEST(ReportCharts, GreyPointsSetNoScaleErrorBarsDoAndTheFittedLineIsLeastSquares) {
  ChartSeries ne = Series("Ne", {10, 20, 30, 4000});
  ne.errors = {5, 5, 10, 3000};
  ne.greyed = {false, false, false, true};
  ne.fitted = true;
  const std::string svg = LineChart("ne", "Ne", "Ne", {"a", "b", "c", "d"}, {ne});
  // The top is 40, from 30 + 10: the grey 4000 sits on the top edge.
  EXPECT_NE(svg.find(">40</text>"), std::string::npos) << svg;
  EXPECT_EQ(svg.find(">4000</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("<circle class=\"point greyed\" cx=\"554.8\" cy=\"34.0\""), std::string::npos) << svg;
  EXPECT_EQ(Count(svg, "<circle class=\"point\""), 3u);
  EXPECT_EQ(Count(svg, "<path class=\"error-bar\""), 4u);
  // The bar of 30 +- 10: from 20 (y 138) to 40 (y 34).
  EXPECT_NE(svg.find("d=\"M416.2 138.0V34.0"), std::string::npos) << svg;
  // Through 10, 20, 30 exactly: slope 10 a cohort, from the first point to the third.
  EXPECT_NE(svg.find("<line class=\"fit\" stroke=\"#1f5f99\" x1=\"139.2\" y1=\"190.0\" x2=\"416.2\" y2=\"86.0\">"),
            std::string::npos)
      << svg;
}

// Measures the laid-out page: anything outside the window's width that is not inside a box
// that scrolls sideways, a word (of any text but the charts') broken over two lines, chart
// text outside its chart, and axis labels that overlap. The findings go into the page.
constexpr const char* LayoutCheck = R"(<script>
(function () {
  const problems = [];
  const width = document.documentElement.clientWidth;
  if (document.documentElement.scrollWidth > width) problems.push('page wider than the window');
  const name = e => e.tagName + (e.id ? '#' + e.id : '') + ' ' + e.textContent.slice(0, 30);
  const scrolls = e => ['auto', 'scroll'].includes(getComputedStyle(e).overflowX);
  const inScrollingBox = e => {
    for (let p = e.parentElement; p; p = p.parentElement) if (scrolls(p)) return true;
    return false;
  };
  for (const e of document.querySelectorAll('body *')) {
    const r = e.getBoundingClientRect();
    if (r.width > 0 && (r.left < -0.5 || r.right > width + 0.5) && !inScrollingBox(e))
      problems.push('outside the window: ' + name(e));
  }
  const texts = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node; (node = texts.nextNode());) {
    if (node.parentElement.closest('svg, script')) continue;
    for (const word of node.textContent.matchAll(/\S+/g)) {
      const range = document.createRange();
      range.setStart(node, word.index);
      range.setEnd(node, word.index + word[0].length);
      const tops = [...range.getClientRects()].filter(r => r.width > 0).map(r => r.top);
      if (tops.length > 1 && Math.max(...tops) - Math.min(...tops) > 2) problems.push('word broken: ' + word[0]);
    }
  }
  for (const svg of document.querySelectorAll('svg')) {
    const box = svg.getBoundingClientRect();
    const texts = [...svg.querySelectorAll('text')];
    for (const t of texts) {
      const r = t.getBoundingClientRect();
      if (r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5)
        problems.push('text outside chart ' + svg.id + ': ' + t.textContent);
    }
    const ticks = texts.filter(t => t.getAttribute('class') === 'tick' && t.getAttribute('text-anchor') === 'middle')
                       .map(t => t.getBoundingClientRect()).sort((a, b) => a.left - b.left);
    for (let i = 1; i < ticks.length; ++i)
      if (ticks[i].left < ticks[i - 1].right) problems.push('overlapping labels in chart ' + svg.id);
  }
  const scrolling = [...document.querySelectorAll('div.scroll')].filter(d => d.scrollWidth > d.clientWidth).length;
  const out = document.createElement('pre');
  out.id = 'layout-problems';
  out.dataset.scrolling = scrolling;
  out.textContent = problems.join('\n');
  document.body.appendChild(out);
})();
</script>)";

// The page with the layout check at each width, with every drawing of the most inbred animals
// opened, as a click opens it: no problem at any width; how many tables scroll at each.
std::vector<std::size_t> ExpectLaidOut(const std::string& browser, const std::string& html, const std::string& folder,
                                       std::initializer_list<int> widths) {
  std::string checked = std::regex_replace(html, std::regex("<details>"), "<details open>");
  checked.insert(checked.rfind("</body>"), LayoutCheck);
  inbreed::testing::WriteFile(folder + "/checked.html", checked);
  std::vector<std::size_t> scrolling;
  for (int width : widths) {
    SCOPED_TRACE(width);
    const auto shown = RunBrowser(browser, folder + "/profile",
                                  {"--window-size=" + std::to_string(width) + ",3000", "--dump-dom",
                                   "file://" + folder + "/checked.html"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(PageErrors(shown.err), std::vector<std::string>{});
    const std::string& dom = shown.out;
    EXPECT_NE(dom.find("<pre id=\"layout-problems\""), std::string::npos) << "the layout check did not run";
    EXPECT_EQ(Between(dom, "id=\"layout-problems\"", ">", "</pre>"), "");
    scrolling.push_back(std::stoul("0" + Between(dom, "id=\"layout-problems\"", "data-scrolling=\"", "\"")));
  }
  return scrolling;
}

TEST_F(Report, BrowserDrawsEveryChartInsideThePage) {
  const std::string browser = Browser();
  if (browser.empty())
    GTEST_SKIP() << "chromium is not installed (scripts/install-deps installs it): the report was not rendered";
  Make();
  const auto& statsCohorts = stats_[0];
  const std::size_t cohorts = statsCohorts.size() - 1;
  std::size_t finiteNe = 0, greyNe = 0;
  for (std::size_t i = 1; i < statsCohorts.size(); ++i)
    if (!statsCohorts[i][6].empty() && statsCohorts[i][6] != "inf") ++(std::stoul(statsCohorts[i][5]) < 20 ? greyNe : finiteNe);
  ASSERT_GT(finiteNe, 3u);
  ASSERT_EQ(greyNe, 1u);

  // The page as it is, to a PNG: the browser must take it without a word against it.
  const std::string page = "file://" + Path("report.html");
  const std::string png = Path("report.png");
  const auto shot = RunBrowser(browser, Path("profile"), {"--window-size=900,3720", "--screenshot=" + png, page});
  ASSERT_EQ(shot.status, 0) << shot.err;
  EXPECT_EQ(PageErrors(shot.err), std::vector<std::string>{});
  EXPECT_EQ(Read(png).substr(1, 3), "PNG");
  if (const char* keep = std::getenv("INBREED_SCREENSHOT"))
    std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);

  // Printed to A4 (the page's own @page size) without a word against it, on a few pages.
  const auto printed = RunBrowser(browser, Path("profile"), {"--print-to-pdf=" + Path("report.pdf"), page});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(PageErrors(printed.err), std::vector<std::string>{});
  const std::string pdf = Read(Path("report.pdf"));
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  const std::size_t count = pdf.find("/Count ");
  ASSERT_NE(count, std::string::npos);
  const int pages = std::atoi(pdf.c_str() + count + 7);
  EXPECT_GE(pages, 3);
  EXPECT_LE(pages, 10);
  // The key figures fit the first screen of a window 1000 pixels wide.
  std::string first = html_;
  first.insert(first.rfind("</body>"),
               "<script>const e = document.createElement('pre'); e.id = 'key-bottom'; e.textContent = "
               "document.getElementById('key-figures').getBoundingClientRect().bottom <= window.innerHeight ? 'yes' : "
               "'no'; document.body.appendChild(e);</script>");
  Write("first.html", first);
  const auto screen = RunBrowser(browser, Path("profile"), {"--window-size=1000,800", "--dump-dom", "file://" + Path("first.html")});
  ASSERT_EQ(screen.status, 0) << screen.err;
  EXPECT_EQ(Between(screen.out, "id=\"key-bottom\"", ">", "</pre>"), "yes");

  // Laid out at a desktop's width, A4's and a telephone's: at 400 pixels tables scroll.
  const std::vector<std::size_t> scrolling = ExpectLaidOut(browser, html_, Path("."), {1000, 700, 400});
  EXPECT_GT(scrolling.back(), 0u);

  // Every chart with its points: grey for the small cohort of 2012, and a fitted line for
  // the trends.
  const auto chart = [&](const std::string& id) { return Between(html_, "<svg id=\"" + id + "\"", ">", "</svg>"); };
  EXPECT_EQ(Count(chart("histogram"), "<rect class=\"bar\""), 6u);
  EXPECT_EQ(Count(chart("mean-inbreeding"), "<circle class=\"point\""), cohorts);
  EXPECT_EQ(Count(chart("mean-inbreeding"), "<polyline class=\"line\""), 1u);
  EXPECT_EQ(Count(chart("effective-size"), "<circle class=\"point\""), finiteNe);
  EXPECT_EQ(Count(chart("effective-size"), "<circle class=\"point greyed\""), greyNe);
  EXPECT_EQ(Count(chart("effective-size"), "<path class=\"error-bar\""), finiteNe + greyNe);
  EXPECT_EQ(Count(chart("completeness-chart"), "<circle class=\"point\""), 5 * cohorts);
  EXPECT_EQ(Count(chart("completeness-chart"), "<polyline class=\"line\""), 5u);
  for (const char* trend : {"mean-inbreeding", "increase", "completeness-chart"})
    EXPECT_EQ(Count(chart(trend), "<line class=\"fit\""), std::string(trend) == "completeness-chart" ? 5u : 1u)
        << trend;
  // Page 1 of the print holds every key figure, as pdftotext reads it.
  if (inbreed::testing::RunCommand({"pdftotext", "-v"}, "").status != 0)
    GTEST_SKIP() << "pdftotext is not installed (scripts/install-deps installs poppler-utils): page 1 was not read";
  const auto pageOne = inbreed::testing::RunCommand({"pdftotext", "-f", "1", "-l", "1", Path("report.pdf"), "-"}, "");
  ASSERT_EQ(pageOne.status, 0) << pageOne.err;
  EXPECT_NE(pageOne.out.find("Key figures"), std::string::npos);
  const std::string key = Between(html_, "<section id=\"key-figures\">", "<dl>", "</dl>");
  const std::regex value("<dd>(.*?)</dd>");
  std::size_t values = 0;
  for (auto v = std::sregex_iterator(key.begin(), key.end(), value); v != std::sregex_iterator(); ++v, ++values)
    EXPECT_NE(pageOne.out.find((*v)[1].str()), std::string::npos) << (*v)[1] << " not on page 1:\n" << pageOne.out;
  EXPECT_GE(values, 8u);
}

TEST_F(Report, LongNamesStayWholeAndTheirTablesScroll) {
  const std::string browser = Browser();
  if (browser.empty())
    GTEST_SKIP() << "chromium is not installed (scripts/install-deps installs it): the report was not rendered";
  // Herd-book names of sixty characters without a blank beside years and headings.
  const std::string longName(60, 'W');
  std::string csv = "animal,sire,dam,born\nS" + longName + ",,,2000\nD" + longName + ",,,2000\n";
  for (int k = 0; k < 4; ++k)
    csv += "C" + std::to_string(k) + longName + ",S" + longName + ",D" + longName + ",2001\n";
  csv += "G" + longName + ",C0" + longName + ",C1" + longName + ",2002\n";
  // And eighty herds of long hyphenated names as cohorts: their labels crowd the charts' x axes.
  std::string herds = "animal,sire,dam,herd\nS,,,first\nD,,,first\n";
  for (int k = 0; k < 160; ++k)
    herds += "H" + std::to_string(k) + ",S,D,Herdbook-region-of-the-north-" + std::to_string(100 + k / 2) + "\n";
  const std::vector<std::vector<std::string>> reports = {
      {"report", Write("long.csv", csv), "--born", "born", "-o", Path("long.html")},
      {"report", Write("herds.csv", herds), "--by", "herd", "-o", Path("long.html")}};
  for (const auto& words : reports) {
    SCOPED_TRACE(words[1]);
    ASSERT_EQ(Run(words).status, 0);
    const std::vector<std::size_t> scrolling = ExpectLaidOut(browser, Read(Path("long.html")), Path("."), {700, 400});
    EXPECT_GT(scrolling.back(), 0u);
  }
}

}  // namespace
}  // namespace inbreed::batch::testing
