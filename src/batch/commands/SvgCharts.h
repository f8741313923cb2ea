// Charts drawn as inline SVG for the HTML report: line charts over cohorts and a bar chart.
// Every chart scales with the page (a view box and no fixed size) and draws its text inside
// the view box, so it prints as it shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace inbreed::batch {

// Text with &, <, >, " and ' written as HTML entities.
std::string HtmlEscape(std::string_view text);

struct ChartSeries {
  std::string label;
  std::vector<double> values;  // one per x position; NaN or infinity: no point there
  std::vector<double> errors;  // empty, or for each value the half-width of its error bar
  // Empty, or for each value whether it is drawn grey (a point of class "point greyed", on
  // the top edge when above the scale): such values set neither the scale nor the fitted line.
  std::vector<bool> greyed;
  bool fitted = false;  // with a dashed straight line (class "fit") fitted by least squares
};

// One line per series over the labelled x positions, a point (an SVG circle of class "point")
// at every finite value, an error bar (a path of class "error-bar") where one is given; a
// legend when there is more than one series.
std::string LineChart(std::string_view id, std::string_view title, std::string_view yTitle,
                      const std::vector<std::string>& xLabels, const std::vector<ChartSeries>& series);

// One bar (an SVG rect of class "bar") per count, labelled below by `labels`.
std::string BarChart(std::string_view id, std::string_view title, std::string_view xTitle, std::string_view yTitle,
                     const std::vector<std::string>& labels, const std::vector<double>& counts);

}  // namespace inbreed::batch
