// The page holds nothing but the drawings and their style; a drawing wider than a narrow
// screen scrolls sideways in its own box.
#include "batch/DrawingFile.h"

#include <algorithm>
#include <cstdio>

#include "batch/SvgCharts.h"

namespace inbreed::batch {

namespace {

std::string Page(const std::vector<DrawnPedigree>& drawings, bool withSexes, std::string_view note) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
      "content=\"width=device-width\"><title>Pedigree drawing</title><style>body{font-family:sans-serif;margin:1em}"
      ".scroll{overflow-x:auto}.legend{font-size:small;color:#444}";
  page += PedigreeStyle;
  page += "</style></head><body>\n";
  for (const DrawnPedigree& d : drawings) {
    char f[32];
    std::snprintf(f, sizeof f, "%.4f", d.inbreeding);
    page += "<section><h2>" + HtmlEscape(d.title) + " (F " + f + ")</h2><div class=\"scroll\">" + d.svg +
            "</div></section>\n";
  }
  page +=
      "<p class=\"legend\">Ancestors to the right (sire above, dam below), descendants to the left. An ancestor "
      "in several boxes is filled in a colour of its own, its boxes joined by a dashed line; red lines lead to "
      "the ancestors that the sire and the dam share, which make the animal inbred.";
  if (withSexes) page += " Males are drawn with square corners in blue, females round in red.";
  page += " A name cut short shows whole on pointing at its box.";
  if (!note.empty()) page += " " + std::string(note);
  page += "</p>\n</body></html>\n";
  return page;
}

std::string Stacked(const std::vector<DrawnPedigree>& drawings) {
  double width = 0, height = 0;
  for (const DrawnPedigree& d : drawings) {
    width = std::max(width, d.layout.width);
    height += d.layout.height + 24;
  }
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(static_cast<long>(width)) + "\" height=\"" + std::to_string(static_cast<long>(height)) +
                    "\"><style>" + PedigreeStyle + "</style>";
  double top = 0;
  for (const DrawnPedigree& d : drawings) {
    svg += "<g transform=\"translate(0 " + std::to_string(static_cast<long>(top)) + ")\">" + d.svg + "</g>";
    top += d.layout.height + 24;
  }
  return svg + "</svg>\n";
}

}  // namespace

BoxText AnimalBox(const PedigreeTable& table, const std::vector<double>& inbreeding, const AnimalTraits& traits,
                  AnimalNumber animal) {
  BoxText t;
  t.name = table.name[animal];
  t.inbreeding = inbreeding[animal];
  if (!traits.born.empty()) t.born = traits.born[animal];
  if (!traits.sex.empty()) t.sex = traits.sex[animal];
  return t;
}

bool NamesSvgFile(std::string_view output) { return output.ends_with(".svg"); }

std::string DrawingFile(const std::vector<DrawnPedigree>& drawings, bool svg, bool withSexes, std::string_view note) {
  return svg ? Stacked(drawings) : Page(drawings, withSexes, note);
}

}  // namespace inbreed::batch
