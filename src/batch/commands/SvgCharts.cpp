// Chart geometry: a 640 x 300 view box, the plot area inside margins that hold the axis
// labels; the y axis runs from 0 to a round number above the largest value.
#include "batch/SvgCharts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace inbreed::batch {

namespace {

constexpr double Width = 640, Height = 300;
constexpr double Left = 70, Right = 16, Top = 34, Bottom = 58;
constexpr double PlotWidth = Width - Left - Right, PlotHeight = Height - Top - Bottom;
constexpr double CharWidth = 6.6;  // of the 11-pixel labels, generously
constexpr std::size_t LongestLabel = 12;
const char* const Palette[] = {"#1f5f99", "#c4551b", "#2e8540", "#7a3e9d", "#8a6d00"};

// Axis numbers as a breeder reads them: whole numbers of any size in full (80000 animals, not
// 8e+04), fractions with four significant digits.
std::string Number(double value) {
  char text[32];
  if (std::fabs(value) >= 1e4 && std::fabs(value) < 1e15)
    std::snprintf(text, sizeof text, "%.0f", value);
  else
    std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

std::string Coordinate(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string ShortLabel(const std::string& label) {
  if (label.size() <= LongestLabel) return HtmlEscape(label);
  return HtmlEscape(label.substr(0, LongestLabel - 1)) + "&#8230;";
}

// The top of the y axis and its step: 1, 2, 2.5 or 5 times a power of ten, 4 to 6 steps.
std::pair<double, double> RoundAxis(double largest) {
  if (!(largest > 0) || !std::isfinite(largest)) return {1.0, 0.25};
  const double rough = largest / 5;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (factor * power >= rough) {
      step = factor * power;
      break;
    }
  return {step * std::ceil(largest / step - 1e-9), step};
}

// The frame of a chart: the svg element, the y axis with its grid and title, the x title.
std::string Frame(std::string_view id, std::string_view title, std::string_view xTitle, std::string_view yTitle,
                  double top, double step) {
  std::string svg = "<svg id=\"" + HtmlEscape(id) + "\" class=\"chart\" viewBox=\"0 0 640 300\" role=\"img\">";
  svg += "<title>" + HtmlEscape(title) + "</title>";
  for (double tick = 0; tick <= top + step / 2; tick += step) {
    const double y = Top + PlotHeight * (1 - tick / top);
    svg += "<line class=\"grid\" x1=\"" + Coordinate(Left) + "\" x2=\"" + Coordinate(Left + PlotWidth) + "\" y1=\"" +
           Coordinate(y) + "\" y2=\"" + Coordinate(y) + "\"/>";
    svg += "<text class=\"tick\" x=\"" + Coordinate(Left - 6) + "\" y=\"" + Coordinate(y + 4) +
           "\" text-anchor=\"end\">" + Number(tick) + "</text>";
  }
  svg += "<text class=\"axis-title\" transform=\"translate(14," + Coordinate(Top + PlotHeight / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">" + HtmlEscape(yTitle) + "</text>";
  svg += "<text class=\"axis-title\" x=\"" + Coordinate(Left + PlotWidth / 2) + "\" y=\"" + Coordinate(Height - 6) +
         "\" text-anchor=\"middle\">" + HtmlEscape(xTitle) + "</text>";
  return svg;
}

// Labels under the x positions, every so many so that none touch; a label that would run
// past the edge of the chart (the last of many narrow slots) is left out.
std::string XLabels(const std::vector<std::string>& labels, double slot) {
  std::size_t longest = 1;
  for (const std::string& label : labels) longest = std::max(longest, std::min(label.size(), LongestLabel));
  const double needed = static_cast<double>(longest) * CharWidth + 8;
  const std::size_t stride = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(needed / slot)));
  std::string svg;
  for (std::size_t i = 0; i < labels.size(); i += stride) {
    const double x = Left + slot * (static_cast<double>(i) + 0.5);
    const double half = static_cast<double>(std::min(labels[i].size(), LongestLabel)) * CharWidth / 2;
    if (x + half > Width) continue;
    svg += "<text class=\"tick\" x=\"" + Coordinate(x) + "\" y=\"" + Coordinate(Top + PlotHeight + 16) +
           "\" text-anchor=\"middle\">" + ShortLabel(labels[i]) + "</text>";
  }
  return svg;
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string LineChart(std::string_view id, std::string_view title, std::string_view yTitle,
                      const std::vector<std::string>& xLabels, const std::vector<ChartSeries>& series) {
  const auto greyed = [](const ChartSeries& s, std::size_t i) { return i < s.greyed.size() && s.greyed[i]; };
  const auto error = [](const ChartSeries& s, std::size_t i) {
    return i < s.errors.size() && std::isfinite(s.errors[i]) ? s.errors[i] : 0.0;
  };
  double largest = 0;
  for (const ChartSeries& s : series)
    for (std::size_t i = 0; i < s.values.size(); ++i)
      if (std::isfinite(s.values[i]) && !greyed(s, i)) largest = std::max(largest, s.values[i] + error(s, i));
  const auto [top, step] = RoundAxis(largest);
  std::string svg = Frame(id, title, "cohort", yTitle, top, step);
  const double slot = xLabels.empty() ? PlotWidth : PlotWidth / static_cast<double>(xLabels.size());
  svg += XLabels(xLabels, slot);
  const auto xAt = [&](double i) { return Left + slot * (i + 0.5); };
  const auto yAt = [&](double v) { return Top + PlotHeight * (1 - std::clamp(v, 0.0, top) / top); };
  for (std::size_t k = 0; k < series.size(); ++k) {
    const ChartSeries& s = series[k];
    const std::string colour = Palette[k % std::size(Palette)];
    std::string points, line;
    auto endLine = [&] {
      if (!line.empty())
        svg += "<polyline class=\"line\" fill=\"none\" stroke=\"" + colour + "\" points=\"" + line + "\"/>";
      line.clear();
    };
    // The least-squares line through the points that are neither missing nor grey.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, first = 0, last = 0;
    for (std::size_t i = 0; i < s.values.size(); ++i) {
      const double v = s.values[i];
      if (!std::isfinite(v)) {
        endLine();
        continue;
      }
      const std::string x = Coordinate(xAt(static_cast<double>(i)));
      const std::string y = Coordinate(yAt(v));
      const double e = error(s, i);
      const bool grey = greyed(s, i);
      if (e > 0) {
        const std::string low = Coordinate(yAt(v - e)), high = Coordinate(yAt(v + e));
        const std::string left = Coordinate(xAt(static_cast<double>(i)) - 3);
        const std::string right = Coordinate(xAt(static_cast<double>(i)) + 3);
        svg += "<path class=\"error-bar\" fill=\"none\" stroke=\"" + std::string(grey ? "#bbb" : colour) + "\" d=\"M" +
               x + " " + low + "V" + high + "M" + left + " " + low + "H" + right + "M" + left + " " + high + "H" +
               right + "\"/>";
      }
      std::string tip = HtmlEscape(xLabels[i]) + ": " + Number(v);
      if (e > 0) tip += " (" + Number(v - e) + " to " + Number(v + e) + ")";
      if (grey) {
        endLine();
        points += "<circle class=\"point greyed\" cx=\"" + x + "\" cy=\"" + y + "\" r=\"3\"><title>" + tip +
                  ", few animals</title></circle>";
        continue;
      }
      line += (line.empty() ? "" : " ") + x + "," + y;
      points += "<circle class=\"point\" cx=\"" + x + "\" cy=\"" + y + "\" r=\"3\" fill=\"" + colour + "\"><title>" +
                tip + "</title></circle>";
      if (n == 0) first = static_cast<double>(i);
      last = static_cast<double>(i);
      n += 1;
      sx += static_cast<double>(i);
      sy += v;
      sxx += static_cast<double>(i) * static_cast<double>(i);
      sxy += static_cast<double>(i) * v;
    }
    endLine();
    if (s.fitted && n >= 3 && n * sxx - sx * sx > 0) {
      const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
      const double intercept = (sy - slope * sx) / n;
      // Cut where it leaves the plot at the bottom or the top, so that it stays straight.
      double from = first, to = last;
      for (const double bound : {0.0, top}) {
        if (slope == 0) break;
        const double cross = (bound - intercept) / slope;
        const bool outsideAtFrom = bound == 0 ? intercept + slope * from < 0 : intercept + slope * from > top;
        const bool outsideAtTo = bound == 0 ? intercept + slope * to < 0 : intercept + slope * to > top;
        if (outsideAtFrom) from = std::min(cross, to);
        if (outsideAtTo) to = std::max(cross, from);
      }
      svg += "<line class=\"fit\" stroke=\"" + colour + "\" x1=\"" + Coordinate(xAt(from)) + "\" y1=\"" +
             Coordinate(yAt(intercept + slope * from)) + "\" x2=\"" + Coordinate(xAt(to)) + "\" y2=\"" +
             Coordinate(yAt(intercept + slope * to)) + "\"><title>fitted line: " + Number(slope) +
             " a cohort</title></line>";
    }
    svg += points;
  }
  if (series.size() > 1) {
    const double itemWidth = PlotWidth / static_cast<double>(series.size());
    for (std::size_t k = 0; k < series.size(); ++k) {
      const double x = Left + itemWidth * static_cast<double>(k);
      svg += "<rect class=\"legend\" x=\"" + Coordinate(x) + "\" y=\"8\" width=\"12\" height=\"12\" fill=\"" +
             Palette[k % std::size(Palette)] + "\"/>";
      svg += "<text class=\"legend-label\" x=\"" + Coordinate(x + 16) + "\" y=\"18\">" + HtmlEscape(series[k].label) +
             "</text>";
    }
  }
  return svg + "</svg>";
}

std::string BarChart(std::string_view id, std::string_view title, std::string_view xTitle, std::string_view yTitle,
                     const std::vector<std::string>& labels, const std::vector<double>& counts) {
  double largest = 0;
  for (double c : counts) largest = std::max(largest, c);
  const auto [top, step] = RoundAxis(largest);
  std::string svg = Frame(id, title, xTitle, yTitle, top, step);
  const double slot = counts.empty() ? PlotWidth : PlotWidth / static_cast<double>(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const double height = PlotHeight * counts[i] / top;
    svg += "<rect class=\"bar\" x=\"" + Coordinate(Left + slot * static_cast<double>(i) + 1) + "\" y=\"" +
           Coordinate(Top + PlotHeight - height) + "\" width=\"" + Coordinate(std::max(1.0, slot - 2)) +
           "\" height=\"" + Coordinate(height) + "\"><title>" + HtmlEscape(labels[i]) + ": " + Number(counts[i]) +
           "</title></rect>";
  }
  svg += XLabels(labels, slot);
  return svg + "</svg>";
}

}  // namespace inbreed::batch
