#pragma once
// Column widths that follow the window's width in proportion to the widths at start.

#include <vector>

namespace scanvale {

// Each column's share of the summed widths, logging the running sums and the shares;
// empty when the sum is not above 0.
std::vector<float> ComputeColumnRatios(const std::vector<int>& widths);

// New widths for a grid `gridWidth` pixels wide with `reserve` pixels kept free; a column
// whose ratio is not above 0 keeps its current width. A column whose share comes out below its
// entry in `minimums` (what its content needs to show whole, e.g. a five-digit port) gets that
// width, and the other columns give up the room in proportion to their widths, so the sum stays
// the same; once the grid is wide enough, every column is its share again.
std::vector<int> ResizedColumnWidths(const std::vector<float>& ratios,
                                     const std::vector<int>& currentWidths, int gridWidth,
                                     int reserve, const std::vector<int>& minimums = {});

}  // namespace scanvale
