#include "grid/cell_paint.h"

namespace scanvale {

CellPaint DecideCellPaint(const GridSelection& s, int sortColumn, const DeviceGrid& grid, int col,
                          int row) {
  if (s.m_NoSearchYet && row != 0) return {CellLook::kHighlight, grid.Cell(col, 1)};
  if (row == 0) {
    if (col == sortColumn) return {CellLook::kSortHeader, grid.Cell(col, row)};
    return {CellLook::kDefault, {}};
  }
  // A data row looks selected exactly when the commands would act on it: the last cell the
  // selection logic touched may be a row a Ctrl click has just taken out of the list.
  if (s.IsSelected(row)) return {CellLook::kHighlight, grid.Cell(col, row)};
  if (row == s.m_UnselRow && s.m_UnselValid) return {CellLook::kPlain, grid.Cell(col, row)};
  return {CellLook::kDefault, {}};
}

}  // namespace scanvale
