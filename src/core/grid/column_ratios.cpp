/*
 * Turns column widths into shares of their sum once, then scales those shares to a new grid width,
 * lifting narrow columns to their minimums at the other columns' expense. ComputeColumnRatios
 * supplies the ratios that ResizedColumnWidths later reads. A column whose ratio is not above 0 is
 * not resized, not raised and not asked to give up room.
 */
#include "grid/column_ratios.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "protocol/diag_log.h"

namespace scanvale {

std::vector<float> ComputeColumnRatios(const std::vector<int>& widths) {
  int sum = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    sum += widths[i];
    DiagLog::Printf("Col[%d] - (%d, %d)\n", static_cast<int>(i), widths[i], sum);
  }
  std::vector<float> ratios;
  if (sum <= 0) return ratios;
  // Widths {100, 300} sum to 400 and give ratios {0.25, 0.75}.
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const float ratio = static_cast<float>(widths[i]) / static_cast<float>(sum);
    DiagLog::Printf("Col[%d] - (%d, %d, %f)\n", static_cast<int>(i), widths[i], sum,
                    static_cast<double>(ratio));
    ratios.push_back(ratio);
  }
  return ratios;
}

namespace {

// Columns past the end of minimums have a minimum of 0.
int MinimumOf(const std::vector<int>& minimums, std::size_t i) {
  return i < minimums.size() ? minimums[i] : 0;
}

// Raises the columns below their minimum and takes the room from the others in proportion to
// what they have above their own minimums; whole pixels by the largest remainders, so that no
// column is more than a pixel off its proportional width.
void RaiseToMinimums(const std::vector<float>& ratios, const std::vector<int>& minimums,
                     std::vector<int>& widths) {
  const std::size_t n = std::min(ratios.size(), widths.size());
  std::vector<bool> giver(n, false);
  long deficit = 0;
  long spare = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (ratios[i] <= 0) continue;
    const int minimum = MinimumOf(minimums, i);
    if (widths[i] < minimum) {
      deficit += minimum - widths[i];
      widths[i] = minimum;
    } else {
      giver[i] = true;
      spare += widths[i] - minimum;
    }
  }
  if (deficit <= 0 || spare <= 0) return;
  // With the deficit capped at spare, givers can fall at most to their own minimums. When spare is
  // smaller, the raised columns still keep their full minimums and the total grows by the
  // difference.
  deficit = std::min(deficit, spare);
  std::vector<std::pair<long, std::size_t>> remainders;  // what the whole-pixel cut left over
  long taken = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!giver[i]) continue;
    const long exact = deficit * (widths[i] - MinimumOf(minimums, i));
    widths[i] -= static_cast<int>(exact / spare);
    taken += exact / spare;
    remainders.emplace_back(exact % spare, i);
  }
  // Worked case: widths {20, 101, 81} with minimums {50, 40, 40} give a deficit of 30 and a spare
  // of 102. Column 1 gives 17 with remainder 96 and column 2 gives 12 with remainder 6, so the
  // last pixel comes from column 1. The result is {50, 83, 69}, still 202 in total. Equal
  // remainders go to the higher index first.
  std::sort(remainders.begin(), remainders.end(), std::greater<>());
  for (std::size_t k = 0; taken < deficit && k < remainders.size(); ++k, ++taken)
    --widths[remainders[k].second];
}

}  // namespace

std::vector<int> ResizedColumnWidths(const std::vector<float>& ratios,
                                     const std::vector<int>& currentWidths, int gridWidth,
                                     int reserve, const std::vector<int>& minimums) {
  std::vector<int> widths = currentWidths;
  const float usable = static_cast<float>(gridWidth - reserve);
  for (std::size_t i = 0; i < ratios.size() && i < widths.size(); ++i)
    if (ratios[i] > 0) widths[i] = static_cast<int>(ratios[i] * usable);
  RaiseToMinimums(ratios, minimums, widths);
  return widths;
}

}  // namespace scanvale
