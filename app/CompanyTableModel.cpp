/*
 * Feeds a Qt item view from a CompanyTable: cell texts and check flags are read from the table at
 * each request, header texts and alignments from the column helpers. The row count alone is a
 * copy, taken at construction and in Reset, so that it does not change under the view unannounced.
 * Code that changes the table therefore has to call Reset, ChecksChanged or AllChanged afterwards.
 */
#include "app/CompanyTableModel.h"

#include "dialog/ColumnHeader.h"

namespace rimbalo {

CompanyTableModel::CompanyTableModel(CompanyTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table), rows_(table.RowCount()) {}

int CompanyTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and the cells of a flat table have no children.
  return parent.isValid() ? 0 : rows_;
}

int CompanyTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant CompanyTableModel::data(const QModelIndex& index, int role) const {
  // The table may change under a message box before the view is told; never read past it.
  if (!index.isValid() || index.row() >= table_.RowCount()) return {};
  switch (role) {
    case Qt::DisplayRole: {
      const std::string_view text = table_.CellText(index.row(), index.column());
      return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::CheckStateRole:
      // An empty answer, unlike Qt::Unchecked, makes the view draw no check box in the other
      // columns.
      if (index.column() != kCodeColumn) return {};
      return table_.IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(ToQt(CellAlignment(index.column())));
    default:
      return {};
  }
}

bool CompanyTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != kCodeColumn ||
      index.row() >= table_.RowCount()) {
    return false;
  }
  // Qt::PartiallyChecked counts as unchecked here.
  table_.SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

QVariant CompanyTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return HeaderText(section);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(ToQt(HeaderAlignment(section)));
  return {};
}

Qt::ItemFlags CompanyTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == kCodeColumn) f |= Qt::ItemIsUserCheckable;
  return f;
}

QString CompanyTableModel::HeaderText(int column) {
  return QString::fromStdString(ColumnHeader(column));
}

Qt::Alignment CompanyTableModel::ToQt(ColumnAlign align) {
  switch (align) {
    case ColumnAlign::kLeft:
      return Qt::AlignLeft | Qt::AlignVCenter;
    case ColumnAlign::kCentre:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case ColumnAlign::kRight:
      break;
  }
  return Qt::AlignRight | Qt::AlignVCenter;
}

void CompanyTableModel::Reset() {
  beginResetModel();
  // Changed between the two reset calls, since views drop their old indexes and ask for the count
  // again once the reset ends.
  rows_ = table_.RowCount();
  endResetModel();
}

void CompanyTableModel::ChecksChanged() {
  // Without rows there is no last row to name; with 3 rows the range runs from row 0 to row 2.
  if (rows_ == 0) return;
  emit dataChanged(index(0, kCodeColumn), index(rows_ - 1, kCodeColumn), {Qt::CheckStateRole});
}

void CompanyTableModel::AllChanged() {
  if (rows_ == 0) return;
  emit dataChanged(index(0, 0), index(rows_ - 1, kColumnCount - 1));
}

}  // namespace rimbalo
