#include "mainwindow/device_grid_widget.h"

#include <cmath>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

namespace scanvale {

DeviceGridWidget::DeviceGridWidget(QWidget* parent) : QTableWidget(parent) {
  setItemDelegate(new GridCellDelegate(this));
  horizontalHeader()->viewport()->installEventFilter(this);
  setMouseTracking(true);
  setTabKeyNavigation(false);  // Tab leaves the grid rather than moving its focus cell
}

void DeviceGridWidget::CellAt(const QPoint& pos, int& col, int& row) const {
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) {
    col = -1;
    row = -1;
    return;
  }
  col = index.column();
  row = index.row() + 1;
}

void DeviceGridWidget::PaintHeader() {
  if (!cellPaint) return;
  const QPalette pal = QApplication::palette();
  for (int c = 0; c < columnCount(); ++c) {
    QTableWidgetItem* item = horizontalHeaderItem(c);
    if (!item) continue;
    const CellPaint paint = cellPaint(c, 0);
    if (paint.look == CellLook::kSortHeader) {
      // The nearest role to an inactive title bar's gradient colour.
      item->setBackground(pal.color(QPalette::Inactive, QPalette::Highlight).lighter(160));
      item->setForeground(Qt::black);
    } else {
      item->setData(Qt::BackgroundRole, QVariant());
      item->setData(Qt::ForegroundRole, QVariant());
    }
  }
}

int DeviceGridWidget::TextMargin() const {
  return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

int DeviceGridWidget::ColumnWidthFor(const QString& text) const {
  const int gridLine = showGrid() ? 1 : 0;
  // Whole pixels above the text's fractional width: a text wider by a fraction is elided.
  const int textWidth = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text)));
  return textWidth + 2 * TextMargin() + gridLine;
}

void DeviceGridWidget::mousePressEvent(QMouseEvent* event) {
  // A right press leaves the grid's own focus where it is; only the popup may follow.
  if (event->button() != Qt::RightButton) QTableWidget::mousePressEvent(event);
  int col, row;
  CellAt(event->position().toPoint(), col, row);
  if (onMouseDown) onMouseDown(event, col, row);
}

void DeviceGridWidget::mouseReleaseEvent(QMouseEvent* event) {
  QTableWidget::mouseReleaseEvent(event);
  int col, row;
  CellAt(event->position().toPoint(), col, row);
  if (onMouseUp) onMouseUp(event, col, row);
}

void DeviceGridWidget::mouseMoveEvent(QMouseEvent* event) {
  int col, row;
  CellAt(event->position().toPoint(), col, row);
  if (onMouseMove) onMouseMove(event, col, row);
}

void DeviceGridWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
}

void DeviceGridWidget::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) {  // a sideways wheel only scrolls
    QTableWidget::wheelEvent(event);
    return;
  }
  // The wheel moves the selection one row per turn, and the focus row with it (the window
  // does both); were it only to scroll, the highlighted row and the row the commands act on
  // would drift apart.
  if (onWheel) onWheel(delta < 0);
  event->accept();
}

void DeviceGridWidget::keyPressEvent(QKeyEvent* event) {
  if (onKeyDown) onKeyDown(event);
  // The grid's focus row moves only with the selection (the window moves both on an arrow
  // key). The view's own navigation and type-ahead search would move it alone, and the
  // commands would then act on a row that is not the highlighted one; paging only scrolls.
  switch (event->key()) {
    case Qt::Key_PageUp: verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Home: verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case Qt::Key_End: verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum); break;
    default:
      if (event->matches(QKeySequence::Copy)) QTableWidget::keyPressEvent(event);
      break;
  }
  // The window has seen the key already; it must not see it again by propagation.
  event->accept();
}

void DeviceGridWidget::keyReleaseEvent(QKeyEvent* event) {
  if (onKeyUp) onKeyUp(event);
  QTableWidget::keyReleaseEvent(event);
  event->accept();
}

namespace {
int SectionSizes(const QHeaderView* header) {
  int sum = 0;
  for (int i = 0; i < header->count(); ++i) sum += header->sectionSize(i) * (i + 1);
  return sum;
}
}  // namespace

bool DeviceGridWidget::eventFilter(QObject* watched, QEvent* event) {
  QHeaderView* header = horizontalHeader();
  if (watched == header->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const int col = header->logicalIndexAt(mouse->position().toPoint());
    if (event->type() == QEvent::MouseButtonPress) {
      headerSizesAtPress_ = SectionSizes(header);
      if (onMouseDown) onMouseDown(mouse, col, col < 0 ? -1 : 0);
    } else if (onMouseUp && SectionSizes(header) == headerSizesAtPress_) {
      // A release that ends dragging a column border is no click on the header.
      onMouseUp(mouse, col, 0);
    }
  }
  return QTableWidget::eventFilter(watched, event);
}

GridCellDelegate::GridCellDelegate(DeviceGridWidget* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  QStyleOptionViewItem plain = option;
  // Which rows look selected is the core's decision, not the view's.
  plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
  const CellPaint decision = grid_->cellPaint ? grid_->cellPaint(index.column(), index.row() + 1)
                                              : CellPaint{};
  if (decision.look == CellLook::kDefault) {
    QStyledItemDelegate::paint(painter, plain, index);
    return;
  }
  const QPalette& pal = option.palette;
  QColor fill = pal.color(QPalette::Active, QPalette::Highlight);
  QColor text = Qt::white;
  if (decision.look == CellLook::kPlain) {
    fill = pal.color(QPalette::Button);
    text = Qt::black;
  } else if (decision.look == CellLook::kSortHeader) {
    fill = pal.color(QPalette::Inactive, QPalette::Highlight).lighter(160);
    text = Qt::black;
  }
  painter->save();
  // Nothing of a cell may reach into its neighbours; what does not fit is elided as the grid
  // does with the cells it draws itself, at the same place, so text does not jump.
  painter->setClipRect(option.rect, Qt::IntersectClip);
  painter->fillRect(option.rect, fill);
  painter->setPen(text);
  painter->setFont(option.font);
  const int margin = grid_->TextMargin();
  const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
  const QString shown = QFontMetrics(option.font).elidedText(
      QString::fromStdString(decision.text), Qt::ElideRight, area.width());
  painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  painter->restore();
}

}  // namespace scanvale
