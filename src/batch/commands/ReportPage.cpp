// The page, section by section. Every text from the pedigree is escaped. Tables keep names
// whole and scroll sideways inside their own box on a narrow screen; figures show three
// significant digits, and each table's CSV link holds them in full.
#include "batch/ReportPage.h"

#include <algorithm>
#include <cmath>

#include "batch/CsvWriter.h"
#include "batch/DiversityTables.h"
#include "batch/Outcome.h"
#include "batch/PedigreeSvg.h"
#include "batch/SignificantDigits.h"
#include "batch/SvgCharts.h"

namespace inbreed::batch {

namespace {

constexpr const char* Style = R"(
*{box-sizing:border-box}
body{margin:0;font:15px/1.45 "DejaVu Sans",Helvetica,Arial,sans-serif;color:#1d1d1d;background:#fff}
main{max-width:720px;margin:0 auto;padding:24px 20px 48px}
h1{font-size:26px;margin:0 0 4px}
h2{font-size:19px;margin:30px 0 8px;border-bottom:1px solid #ccc;padding-bottom:3px}
h3{font-size:15px;margin:16px 0 4px}
p{margin:6px 0}
.source{color:#555;white-space:nowrap;overflow-x:auto}
pre{white-space:pre;overflow-x:auto;background:#f6f6f6;padding:8px 10px;font-size:12px;margin:6px 0}
.scroll{overflow-x:auto;margin:6px 0}
table{border-collapse:collapse;min-width:100%;font-size:13px}
th,td{padding:3px 6px;border-bottom:1px solid #ddd;text-align:left;vertical-align:top}
td{white-space:nowrap}
.name{white-space:nowrap}
td.n,th.n{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
td.few{color:#999}
.download{font-size:12px}
.chart{width:100%;height:auto;display:block}
.chart .grid{stroke:#e3e3e3;stroke-width:1}
.chart .tick{font-size:11px;fill:#444}
.chart .axis-title,.chart .legend-label{font-size:12px;fill:#222}
.chart .bar{fill:#1f5f99}
.chart .line{stroke-width:2}
.chart .fit{stroke-width:1.5;stroke-dasharray:6 4}
.chart .error-bar{stroke-width:1.2}
.chart .greyed{fill:#bbb}
.note{font-size:13px;color:#444}
section,figure{break-inside:avoid;page-break-inside:avoid}
figure{margin:8px 0}
#errors-first{border:2px solid #b3261e;padding:4px 12px 8px;margin-top:16px}
#errors-first h2{margin-top:8px;color:#b3261e}
#key-figures dl{display:grid;grid-template-columns:repeat(auto-fill,minmax(200px,1fr));gap:6px 14px;margin:6px 0}
#key-figures dl div{border-left:3px solid #1f5f99;padding:2px 8px;overflow-x:auto}
#key-figures .note{overflow-x:auto}
#key-figures dt{font-size:12px;color:#444}
#key-figures dd{margin:0;font-size:18px;font-weight:bold;font-variant-numeric:tabular-nums}
.drawing{overflow-x:auto}
summary{white-space:nowrap;overflow-x:auto}
@page{size:A4;margin:14mm}
@media print{main{max-width:none;padding:0}h2{break-after:avoid}body{font-size:12px}.download{display:none}}
)";

std::string Cell(const std::string& text, bool number = false, bool few = false) {
  return std::string(number ? (few ? "<td class=\"n few\">" : "<td class=\"n\">") : "<td>") + HtmlEscape(text) +
         "</td>";
}

std::string Heading(std::initializer_list<std::pair<const char*, bool>> columns) {
  std::string row = "<thead><tr>";
  for (const auto& [title, number] : columns) row += std::string(number ? "<th class=\"n\">" : "<th>") + title + "</th>";
  return row + "</tr></thead>";
}

// A figure with 3 significant digits for people to read; a dash when undefined.
std::string Readable(double value) {
  if (std::isnan(value)) return "\u2013";
  if (std::isinf(value)) return "no bound";
  char text[40];
  *FormatSignificant(text, text + sizeof text - 1, value, 3) = '\0';
  return text;
}

// The bytes of a data: URL: letters, digits and - _ . , as they are, every other byte as %XX.
std::string PercentEncoded(const std::string& text) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 2);
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == ',') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += Hex[c >> 4];
      encoded += Hex[c & 15];
    }
  }
  return encoded;
}

// The pedigree file's name without its extension, in characters any file system takes, to
// name the downloads after.
std::string DownloadStem(const std::string& source) {
  std::string stem = source.substr(0, source.find('.'));
  for (char& c : stem)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) c = '_';
  return stem.empty() ? "pedigree" : stem;
}

// A table of the page and the link that downloads it as CSV.
class Tables {
 public:
  explicit Tables(const ReportContent& content) : stem_(DownloadStem(content.source)), digits_(content.digits) {}

  // The link to the CSV that `write` writes, saved as STEM-name.csv.
  template <typename Write>
  std::string Link(const std::string& name, const std::string& what, Write write) const {
    std::string csv;
    {
      CsvWriter out(csv, digits_);
      write(out);
      out.Flush();
    }
    return "<p class=\"download\"><a download=\"" + stem_ + "-" + name + ".csv\" id=\"csv-" + name +
           "\" href=\"data:text/csv;charset=utf-8," + PercentEncoded(csv) + "\">" + what + " as CSV</a></p>";
  }

 private:
  std::string stem_;
  int digits_;
};

std::string ScrollingTable(const std::string& heading, const std::string& rows) {
  return "<div class=\"scroll\"><table>" + heading + "<tbody>" + rows + "</tbody></table></div>";
}

bool Few(const CohortFigures& f) { return f.increaseAnimals < FewIncreaseAnimals; }

// The figures a breed manager looks at first, in a box of their own at the top of the page.
std::string KeyFigures(const PopulationFigures& figures) {
  const CohortRow* latest = nullptr;
  for (const CohortRow& row : figures.cohorts)
    if (row.known) latest = &row;
  std::size_t animals = 0, cohorts = 0;
  for (const CohortRow& row : figures.cohorts) {
    animals += row.figures.animals;
    if (row.known) ++cohorts;
  }
  std::vector<std::pair<std::string, std::string>> items = {{"animals", std::to_string(animals)},
                                                            {"cohorts", std::to_string(cohorts)}};
  if (latest) {
    const std::string cohort = "<span class=\"name\">" + HtmlEscape(latest->label) + "</span>";  // labels are HTML
    items.push_back({"mean F of cohort " + cohort, Readable(latest->figures.meanInbreeding)});
    double complete = 0;
    for (double share : latest->figures.meanCompleteness) complete += share / CompletenessGenerations;
    items.push_back({"completeness of cohort " + cohort + " (5 generations)", Readable(complete)});
    const CohortFigures& f = latest->figures;
    const std::string few = Few(f) ? ", few animals" : "";
    if (std::isfinite(f.effectiveSize) && std::isfinite(f.effectiveSizeError))
      items.push_back({"Ne of cohort " + cohort + " (from &#916;F<sub>i</sub>, 95 % interval" + few + ")",
                       Readable(f.effectiveSize) + " (" + Readable(f.effectiveSize - 1.96 * f.effectiveSizeError) +
                           " to " + Readable(f.effectiveSize + 1.96 * f.effectiveSizeError) + ")"});
    else if (std::isfinite(f.effectiveSize))
      items.push_back({"Ne of cohort " + cohort + " (from &#916;F<sub>i</sub>" + few + ")", Readable(f.effectiveSize)});
  }
  const InbreedingRate& rate = figures.rate;
  if (rate.animals > 0) {
    items.push_back({"&#916;F per generation", Readable(rate.perGeneration)});
    items.push_back({"generation interval (years)", Readable(rate.interval)});
  }
  items.push_back({"f<sub>e</sub> / f<sub>a</sub> / f<sub>g</sub>", Readable(figures.origin.effectiveFounders) + " / " +
                                                                        Readable(figures.origin.effectiveAncestors) + " / " +
                                                                        Readable(figures.coancestry.founderGenomeEquivalents)});
  std::string box = "<section id=\"key-figures\"><h2>Key figures</h2><dl>";
  for (const auto& [label, value] : items) box += "<div><dt>" + label + "</dt><dd>" + HtmlEscape(value) + "</dd></div>";
  return box + "</dl><p class=\"note\">Of the reference population (<span class=\"name\">" +
         HtmlEscape(figures.reference) + "</span>" +
         "): f<sub>e</sub> founders, f<sub>a</sub> ancestors and f<sub>g</sub> founder genome equivalents. "
         "Full figures in the tables below, their CSV links and <code>inbreed stats</code>.</p></section>\n";
}

// The generation intervals of all animals on each pathway, and the sires and dams used by
// cohort.
std::string Generations(const PopulationFigures& figures, bool withSexes, const Tables& tables) {
  std::string rows;
  for (std::size_t p = 0; p < Pathways; ++p) {
    const Interval& interval = figures.allParents.intervals[p];
    if ((!withSexes && p < SireOffspring) || interval.pairs == 0) continue;
    std::string name = PathwayNames[p];
    std::replace(name.begin(), name.end(), '_', ' ');
    rows += "<tr>" + Cell(name) + Cell(std::to_string(interval.pairs), true) + Cell(Readable(interval.mean), true) +
            Cell(Readable(interval.standardDeviation), true) + "</tr>";
  }
  std::string part =
      "<section id=\"generations\"><h2>Generation intervals and parents used</h2>" +
      ScrollingTable(Heading({{"pathway", false}, {"pairs", true}, {"interval (years)", true}, {"s.d.", true}}), rows) +
      tables.Link("generation-intervals", "The generation intervals of every cohort",
                  [&](CsvWriter& out) { WriteGenerationIntervals(out, figures, withSexes); });
  rows.clear();
  for (const CohortRow& row : figures.cohorts)
    rows += "<tr>" + Cell(row.label) + Cell(std::to_string(row.parents.sires), true) +
            Cell(std::to_string(row.parents.dams), true) + Cell(Readable(row.increase.effectiveSize), true) +
            Cell(Readable(row.increase.effectiveSizeError), true) + "</tr>";
  part += ScrollingTable(Heading({{"cohort", false}, {"sires", true}, {"dams", true}, {"Ne from &#916;C", true},
                                  {"s.e.", true}}),
                         rows) +
          tables.Link("parents", "The parents used and Ne from &#916;C", [&](CsvWriter& out) {
            out.Line({"cohort", "sires", "dams", "mean_delta_C", "delta_C_pairs", "Ne_coancestry",
                      "Ne_coancestry_standard_error"});
            for (const CohortRow& row : figures.cohorts) {
              out.Field(row.label);
              WriteCohortDiversity(out, row);
              out.EndLine();
            }
          });
  return part + "<p class=\"note\">Generation interval: the mean age of the parents when their "
                "offspring are born. Ne from &#916;C: from the increase in coancestry between the cohort's animals "
                "(Cervantes et al. 2011).</p></section>\n";
}

// The page's head and title.
std::string PageStart(const ReportContent& content) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
         "<title>Pedigree report: " + HtmlEscape(content.source) + "</title><style>" + Style + PedigreeStyle +
         ".drawing svg{max-width:100%;height:auto}</style></head><body><main>\n<h1>Pedigree report</h1>"
         "<p class=\"source\">" + HtmlEscape(content.source) + "</p>\n";
}

// The serious warnings: the pedigree's sexes and birth years contradict each other.
constexpr Problem Serious[] = {Problem::SireRecordedFemale, Problem::DamRecordedMale, Problem::ParentNotOlder,
                               Problem::ParentTooOld};

bool IsSerious(Problem problem) { return std::find(std::begin(Serious), std::end(Serious), problem) != std::end(Serious); }

// The kinds of finding in the order the page lists them: errors, the serious warnings, the
// other warnings.
std::vector<Problem> KindsInOrder() {
  std::vector<Problem> kinds;
  for (std::size_t k = 0; k < ProblemKinds; ++k)
    if (IsError(static_cast<Problem>(k))) kinds.push_back(static_cast<Problem>(k));
  kinds.insert(kinds.end(), std::begin(Serious), std::end(Serious));
  for (std::size_t k = 0; k < ProblemKinds; ++k)
    if (!IsError(static_cast<Problem>(k)) && !IsSerious(static_cast<Problem>(k))) kinds.push_back(static_cast<Problem>(k));
  return kinds;
}

// One heading for each kind of finding with its count, then its messages by line.
std::string FindingGroups(const ReportContent& content, bool errors) {
  const Findings& findings = *content.findings;
  std::string part;
  for (Problem kind : KindsInOrder()) {
    if (IsError(kind) != errors || findings.Count(kind) == 0) continue;
    part += std::string("<h3 class=\"finding-kind") + (errors || IsSerious(kind) ? " serious" : "") + "\">" +
            HtmlEscape(findings.Counted(kind)) + "</h3><pre>";
    std::vector<const Finding*> kept;
    for (const Finding& f : findings.Kept())
      if (f.problem == kind) kept.push_back(&f);
    std::stable_sort(kept.begin(), kept.end(), [](const Finding* a, const Finding* b) { return a->line < b->line; });
    for (const Finding* f : kept)
      part += HtmlEscape(std::string(content.lineWord) + " " + std::to_string(f->line) + ": " + Escaped(f->message)) +
              "\n";
    if (kept.size() < findings.Count(kind))
      part += "\u2026 and " + std::to_string(findings.Count(kind) - kept.size()) +
              " more: run \"inbreed check\" for all of them\n";
    part += "</pre>";
  }
  return part;
}

// What the check says, last on the page: the count of each kind (to download too), then the
// findings grouped by kind, the serious ones first, how the file was read and the summary.
// On the page of a pedigree with errors the errors are at the top and not repeated here.
std::string CheckSection(const ReportContent& content, const Tables& tables) {
  const Findings& findings = *content.findings;
  std::string rows;
  for (Problem kind : KindsInOrder())
    if (findings.Count(kind) != 0)
      rows += "<tr>" + Cell(std::string(IsError(kind) ? "error" : IsSerious(kind) ? "serious warning" : "warning")) +
              Cell(findings.Counted(kind)) + "</tr>";
  std::string part = "<section id=\"findings\"><h2>Pedigree check</h2>";
  if (rows.empty()) {
    part += "<p>The check found nothing to fix.</p>";
  } else {
    part += ScrollingTable(Heading({{"kind", false}, {"findings", false}}), rows) +
            tables.Link("findings", "The count of each kind of finding", [&](CsvWriter& out) {
              out.Line({"kind", "severity", "findings"});
              for (Problem kind : KindsInOrder()) {
                if (findings.Count(kind) == 0) continue;
                out.Field(ProblemName(kind));
                out.Field(IsError(kind) ? "error" : IsSerious(kind) ? "serious" : "warning");
                out.Field(std::to_string(findings.Count(kind)));
                out.EndLine();
              }
            });
    if (!content.hasErrors) part += FindingGroups(content, true);
    part += FindingGroups(content, false);
  }
  part += "<pre class=\"summary\">";
  for (const std::string& note : content.notes) part += HtmlEscape(note) + "\n";
  return part + HtmlEscape(content.summary) + "\n</pre></section>\n";
}

// First on the page when the pedigree has errors or serious warnings: what they are, and
// what the figures below are computed without.
std::string FirstNotice(const ReportContent& content) {
  const Findings& findings = *content.findings;
  std::string part = "<section id=\"errors-first\">";
  if (content.hasErrors) {
    part += std::string("<h2>This pedigree has errors</h2><p>Fix the lines named, then make the report again. ") +
            (content.figures ? "The figures below are those of the rest of the pedigree: "
                             : "No figure can be shown, since no animal is left to compute them for: ");
    std::string left;
    for (const LeftOutLines& out : content.leftOut) {
      left += "<li>" + std::to_string(out.animals) + (out.animals == 1 ? " animal " : " animals ") +
              HtmlEscape(out.reason) + " (" + std::string(content.lineWord) + (out.lines.size() == 1 ? " " : "s ");
      for (std::size_t i = 0; i < out.lines.size(); ++i) left += (i ? ", " : "") + std::to_string(out.lines[i]);
      if (out.lines.size() < out.animals) left += " and " + std::to_string(out.animals - out.lines.size()) + " more";
      left += ")</li>";
    }
    part += left.empty() ? "no animal had to be left out.</p>"
                         : "left out are</p><ul id=\"left-out\">" + left + "</ul>";
    if (findings.Count(Problem::UnreadableLine) + findings.Count(Problem::DuplicateAnimal) != 0)
      part += "<p>Lines refused on reading (an unreadable line, the second line of an animal) are not in the "
              "figures; a parent named only on a refused line counts as a base animal, and of an animal with two "
              "lines the first is used.</p>";
    part += FindingGroups(content, true);
  } else {
    part += "<h2>To check first</h2><p>The check found ";
    std::string kinds;
    for (Problem kind : Serious)
      if (findings.Count(kind) != 0) kinds += (kinds.empty() ? "" : ", ") + HtmlEscape(findings.Counted(kind));
    part += kinds + ", listed with the other findings <a href=\"#findings\">at the end</a>: a sex or a birth year "
                    "recorded wrongly, or a parent recorded wrongly.</p>";
  }
  if (findings.Count(Problem::SireRecordedFemale) + findings.Count(Problem::DamRecordedMale) != 0)
    part += "<p>The generation intervals on the four pathways by sex take each animal's sex as recorded.</p>";
  return part + "</section>\n";
}

// The trend charts and the tables of the figures.
std::string Figures(const ReportContent& content, const Tables& tables) {
  const PopulationFigures& figures = *content.figures;
  std::string page = KeyFigures(figures);

  page += "<section id=\"distribution\"><h2>Inbreeding of the animals</h2><figure>";
  page += BarChart("histogram", "Animals by inbreeding coefficient", "inbreeding coefficient F", "animals",
                   content.histogramLabels, content.histogramCounts);
  page += "</figure>" + tables.Link("histogram", "The animals of each class", [&](CsvWriter& out) {
    out.Line({"F_class", "animals"});
    for (std::size_t k = 0; k < content.histogramLabels.size(); ++k) {
      out.Field(content.histogramLabels[k]);
      out.Field(std::to_string(static_cast<std::size_t>(content.histogramCounts[k])));
      out.EndLine();
    }
  });
  page += "</section>\n";

  std::vector<std::string> labels;
  ChartSeries meanF, increase, ne;
  meanF.label = "mean F";
  increase.label = "mean \u0394F";
  ne.label = "Ne";
  meanF.fitted = increase.fitted = true;
  std::vector<ChartSeries> completeness;
  for (int g = 1; g <= CompletenessGenerations; ++g) {
    completeness.emplace_back().label = "generation " + std::to_string(g);
    completeness.back().fitted = true;
  }
  for (const CohortRow& row : figures.cohorts) {
    if (!row.known) continue;
    labels.push_back(row.label);
    const CohortFigures& f = row.figures;
    meanF.values.push_back(f.meanInbreeding);
    increase.values.push_back(f.meanIncrease);
    increase.greyed.push_back(Few(f));
    ne.values.push_back(f.effectiveSize);
    ne.errors.push_back(1.96 * f.effectiveSizeError);
    ne.greyed.push_back(Few(f));
    for (int g = 0; g < CompletenessGenerations; ++g) completeness[g].values.push_back(f.meanCompleteness[g]);
  }
  page += "<section id=\"trend\"><h2>Inbreeding and effective size by cohort</h2>";
  page += "<figure><h3>Mean inbreeding coefficient</h3>" +
          LineChart("mean-inbreeding", "Mean inbreeding coefficient by cohort", "mean F", labels, {meanF}) + "</figure>";
  page += "<figure><h3>Mean individual increase in inbreeding</h3>" +
          LineChart("increase", "Mean individual increase in inbreeding by cohort", "mean \u0394F", labels, {increase}) +
          "</figure>";
  page += "<figure><h3>Realized effective population size</h3>" +
          LineChart("effective-size", "Realized effective population size by cohort", "Ne", labels, {ne}) +
          "</figure>";
  page += "<p class=\"note\">Dashed: the straight line fitted to the points by least squares. Ne = 1 / (2 mean "
          "&#916;F<sub>i</sub>), &#916;F<sub>i</sub> = 1 &#8722; (1 &#8722; F<sub>i</sub>)<sup>1/(t<sub>i</sub> "
          "&#8722; 1)</sup> with t<sub>i</sub> the equivalent complete generations; its bars span the 95 % interval "
          "(1.96 standard errors each way). Animals with t<sub>i</sub> &#8804; 1 have no &#916;F<sub>i</sub> and "
          "are left out of the mean; cohorts with fewer than " +
          std::to_string(FewIncreaseAnimals) +
          " animals with one are grey, drawn at the top when above the scale, and set neither the scale nor the "
          "fitted line. A cohort without any such animal has no Ne, and one whose animals show no increase has no "
          "bound on Ne (neither is drawn).</p>";
  page += "</section>\n";

  page += "<section id=\"completeness\"><h2>Pedigree completeness by cohort</h2><figure>" +
          LineChart("completeness-chart", "Share of known ancestors by generation and cohort", "known ancestors",
                    labels, completeness) +
          "</figure><p class=\"note\">The share of the 2<sup>g</sup> ancestors of generation g back that are known "
          "(parents are generation 1), averaged over the animals of the cohort; dashed, the fitted line of "
          "each.</p></section>\n";

  std::string rows;
  for (const CohortRow& row : figures.cohorts) {
    const CohortFigures& f = row.figures;
    rows += "<tr>" + Cell(row.label) + Cell(std::to_string(f.animals), true) + Cell(Readable(f.meanInbreeding), true) +
            Cell(Readable(f.meanEquivalentGenerations), true) + Cell(Readable(f.meanIncrease), true, Few(f)) +
            Cell(std::to_string(f.increaseAnimals), true) + Cell(Readable(f.effectiveSize), true, Few(f)) +
            Cell(Readable(f.effectiveSizeError), true, Few(f)) + "</tr>";
  }
  page += "<section id=\"cohorts\"><h2>Figures by cohort</h2>" +
          ScrollingTable(Heading({{"cohort", false}, {"animals", true}, {"mean F", true}, {"mean t", true},
                                  {"mean &#916;F", true}, {"with &#916;F", true}, {"Ne", true}, {"s.e. of Ne", true}}),
                         rows) +
          tables.Link("cohorts", "Every figure by cohort (the table of <code>inbreed stats</code>)",
                      [&](CsvWriter& out) { WriteCohorts(out, figures); }) +
          tables.Link("coancestry", "The mean coancestry within and between cohorts",
                      [&](CsvWriter& out) { WriteCoancestry(out, figures); });
  if (content.withBirthYears)
    page += tables.Link("inbreeding-rate", "The rate of inbreeding from the birth years",
                        [&](CsvWriter& out) { WriteInbreedingRate(out, figures); });
  page += "</section>\n";

  if (content.withBirthYears) page += Generations(figures, content.withSexes, tables);

  const GeneOrigin& origin = figures.origin;
  page += "<section id=\"founders\"><h2>Founders and ancestors of the reference population</h2>" +
          ScrollingTable(Heading({{"reference population", false}, {"animals", true}, {"founders", true},
                                  {"f<sub>e</sub>", true}, {"ancestors", true}, {"f<sub>a</sub>", true},
                                  {"share explained", true}}),
                         "<tr>" + Cell(figures.reference) + Cell(std::to_string(origin.referenceAnimals), true) +
                             Cell(std::to_string(origin.founders), true) +
                             Cell(Readable(origin.effectiveFounders), true) + Cell(std::to_string(origin.ancestors), true) +
                             Cell(Readable(origin.effectiveAncestors), true) + Cell(Readable(origin.explained), true) +
                             "</tr>") +
          tables.Link("origin", "The reference population's figures", [&](CsvWriter& out) { WriteOrigin(out, figures); });
  page += "<p id=\"fg\">Founder genome equivalents f<sub>g</sub> " +
          HtmlEscape(Readable(figures.coancestry.founderGenomeEquivalents)) + ", from the mean coancestry " +
          HtmlEscape(Readable(figures.coancestry.referenceCoancestry)) + " of the reference population.</p>";
  page += "<p class=\"note\">f<sub>e</sub>: the effective number of founders, 1 / &#931; p<sub>k</sub><sup>2</sup> over "
          "the founders' expected shares of the reference population's genes; the unknown parent of an animal with one "
          "known parent counts as a founder of its own. f<sub>a</sub>: the effective number of ancestors, from the "
          "marginal contributions of the ancestors chosen one by one, each explaining the most not yet explained. "
          "f<sub>g</sub>: the founder genome equivalents, 1 / (2 &#215; the mean coancestry of the reference "
          "population).";
  if (!origin.ancestorsComplete)
    page += " The choice stopped at the limit of ancestors: f<sub>a</sub> is an upper bound.";
  page += "</p></section>\n";

  rows.clear();
  for (const InbredAnimal& animal : content.mostInbred)
    rows += "<tr>" + Cell(animal.name) + Cell(animal.sire) + Cell(animal.dam) + Cell(animal.cohort) +
            Cell(Readable(animal.inbreeding), true) + "</tr>";
  page += "<section id=\"most-inbred\"><h2>The most inbred animals</h2>" +
          ScrollingTable(Heading({{"animal", false}, {"sire", false}, {"dam", false},
                                  {content.byCohort ? "cohort" : "", false}, {"F", true}}),
                         rows) +
          tables.Link("most-inbred", "The most inbred animals", [&](CsvWriter& out) {
            out.Line({"animal", "sire", "dam", "cohort", "F"});
            for (const InbredAnimal& animal : content.mostInbred) {
              for (const std::string* text : {&animal.name, &animal.sire, &animal.dam, &animal.cohort})
                out.Field(*text);
              out.Number(animal.inbreeding);
              out.EndLine();
            }
          }) +
          "<h3>Their pedigrees</h3>";
  for (const InbredAnimal& animal : content.mostInbred)
    page += "<details><summary>" + HtmlEscape(animal.name) + " (F " + Readable(animal.inbreeding) +
            ")</summary><div class=\"drawing\">" + animal.drawing + "</div></details>";
  page += "<p class=\"note\">Three generations back, as <code>inbreed draw</code> draws them: repeated "
          "ancestors filled in a colour of their own, red lines to the ancestors the sire and the dam "
          "share.</p></section>\n";

  rows.clear();
  for (const UsedSire& sire : content.mostUsedSires)
    rows += "<tr>" + Cell(sire.name) + Cell(std::to_string(sire.offspring), true) +
            Cell(Readable(sire.meanOffspringInbreeding), true) + "</tr>";
  page += "<section id=\"sires\"><h2>The most used sires</h2>" +
          ScrollingTable(Heading({{"sire", false}, {"offspring", true}, {"mean F of the offspring", true}}), rows) +
          tables.Link("sires", "The most used sires", [&](CsvWriter& out) {
            out.Line({"sire", "offspring", "mean_F_offspring"});
            for (const UsedSire& sire : content.mostUsedSires) {
              out.Field(sire.name);
              out.Field(std::to_string(sire.offspring));
              out.Number(sire.meanOffspringInbreeding);
              out.EndLine();
            }
          }) +
          "</section>\n";
  return page;
}

}  // namespace

std::string ReportPage(const ReportContent& content) {
  const Tables tables(content);
  std::string page = PageStart(content);
  const Findings& findings = *content.findings;
  bool serious = false;
  for (Problem kind : Serious) serious = serious || findings.Count(kind) != 0;
  if (content.hasErrors || serious) page += FirstNotice(content);
  if (content.figures) page += Figures(content, tables);
  page += CheckSection(content, tables);
  return page + "</main></body></html>\n";
}

}  // namespace inbreed::batch
