/*
 * Shows the company table as a grid that is selected, ticked and framed by whole rows. Ticks live
 * in the model and the current row in Qt's selection model, so the view keeps no copy that could
 * fall out of step. Focus drawing is split: the delegate suppresses the cell's frame, then
 * paintEvent draws one round the row. Column widths start fixed and are later computed by the
 * shared rule from measurements in the list's own font.
 */
#include "app/CompanyListView.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <algorithm>
#include <thread>

#include "app/CompanyTableModel.h"

namespace rimbalo {
namespace {

// Cells without a focus frame of their own: the view frames the whole row.
class RowFocusDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The option is const, so a copy is changed; only the focus bit goes, and selection still
    // reaches the base painting.
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
  }
};

}  // namespace

CompanyListView::CompanyListView(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new RowFocusDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setShowGrid(true);
  setSortingEnabled(false);
  setWordWrap(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // One tab stop, as a list control is: Tab leaves it, the arrows move inside it.
  setTabKeyNavigation(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Fixed sections don't follow the font, so changeEvent has to repeat this formula: a font 16
  // pixels high gives rows of 20.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setMinimumSectionSize(0);
  horizontalHeader()->setDefaultSectionSize(60);
  horizontalHeader()->setStretchLastSection(false);
  setFrameShape(QFrame::StyledPanel);
  // The selection is shown only while the list has the focus.
  QPalette p = palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
  // With no highlight fill behind it, selected text needs the ordinary text colour to stay
  // readable.
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             p.color(QPalette::Active, QPalette::Text));
  setPalette(p);
}

void CompanyListView::SetTableModel(CompanyTableModel* model) {
  // This also installs a new selection model, so connections to selectionModel() must be made
  // afterwards.
  setModel(model);
  for (int c = 0; c < kColumnCount; ++c) setColumnWidth(c, 60);
}

TextMetrics ListTextMetrics(const QFont& font) {
  TextMetrics metrics;
  // The metrics are captured by value, so the function stays usable after `font` is gone.
  metrics.measure = [fm = QFontMetrics(font)](std::string_view text) {
    return fm.horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  };
  // Shaped on its own, as a text of one character, so font fallback is the same as in a text.
  metrics.advance = [fm = QFontMetricsF(font)](char32_t ch) {
    return fm.horizontalAdvance(QString::fromUcs4(&ch, 1));
  };
  // QFontInfo gives pixels even for a font set in points, where QFont::pixelSize() returns -1.
  metrics.emPixels = QFontInfo(font).pixelSize();
  return metrics;
}

void CompanyListView::FitColumnWidths(const CompanyTable& table) {
  // hardware_concurrency() may return 0 when the count is unknown.
  const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::vector<int> widths = rimbalo::FitColumnWidths(table, ListTextMetrics(font()), threads);
  for (int c = 0; c < kColumnCount; ++c) setColumnWidth(c, widths[c]);
}

std::vector<int> CompanyListView::SelectedRows() const {
  std::vector<int> rows;
  if (!selectionModel()) return rows;
  // Qt promises no order here, hence the sort.
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool CompanyListView::IsSelected(int row) const {
  return selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
}

void CompanyListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier || !model() ||
      !currentIndex().isValid()) {
    QTableView::keyPressEvent(event);
    return;
  }
  // The rows take the state the current row's box turns to, so a mixed selection ends up
  // all ticked or all cleared.
  const int current = currentIndex().row();
  std::vector<int> rows = SelectedRows();
  // The current row can lie outside the selection, after Ctrl+arrow for instance; then it alone
  // changes.
  if (!IsSelected(current)) rows = {current};
  // Read before the loop, which changes this row too. With row 2 ticked, row 5 clear and both
  // selected, Space on row 5 ticks both, and on row 2 clears both.
  const bool ticked = model()->index(current, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  const QVariant state = ticked ? Qt::Unchecked : Qt::Checked;
  for (int row : rows) model()->setData(model()->index(row, 0), state, Qt::CheckStateRole);
  event->accept();
}

void CompanyListView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  }
}

void CompanyListView::paintEvent(QPaintEvent* event) {
  // The cells are painted first, or they would cover the frame.
  QTableView::paintEvent(event);
  const QModelIndex current = currentIndex();
  if (!hasFocus() || !current.isValid()) return;
  const QRect first = visualRect(model()->index(current.row(), 0));
  const QRect last = visualRect(model()->index(current.row(), model()->columnCount() - 1));
  QStyleOptionFocusRect frame;
  frame.initFrom(this);
  // First and last cells of 60 by 20 at x 0 and 120 unite to 180 by 20, trimmed to 179 by 19.
  frame.rect = first.united(last).adjusted(0, 0, -1, -1);
  frame.backgroundColor =
      palette().color(IsSelected(current.row()) ? QPalette::Highlight : QPalette::Base);
  QPainter painter(viewport());
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

}  // namespace rimbalo
