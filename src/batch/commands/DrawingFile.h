// What a command that draws pedigrees writes: the boxes' texts from the table, and the file,
// one SVG image with the drawings one under the other or an HTML page with a heading for each
// and a legend. `draw`, `mate --draw` and the report share them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch/AnimalTraits.h"
#include "batch/PedigreeSvg.h"
#include "batch/PedigreeTable.h"

namespace inbreed::batch {

// The name, F and, when the traits have them, the birth year and sex of `animal`.
BoxText AnimalBox(const PedigreeTable& table, const std::vector<double>& inbreeding, const AnimalTraits& traits,
                  AnimalNumber animal);

struct DrawnPedigree {
  std::string title;  // plain text, escaped on the page
  double inbreeding = 0;
  PedigreeDrawing layout;
  std::string svg;  // PedigreeSvg of `layout`
};

// Whether `output` names an SVG file; otherwise the drawings go into an HTML page.
bool NamesSvgFile(std::string_view output);

// The drawings as an SVG image (`svg`) or as a page whose legend tells the sexes apart when
// `withSexes` and ends with `note` (HTML) when it is given.
std::string DrawingFile(const std::vector<DrawnPedigree>& drawings, bool svg, bool withSexes,
                        std::string_view note = {});

}  // namespace inbreed::batch
