#pragma once
#include <QAbstractTableModel>

#include "data/CompanyTable.h"
#include "dialog/ColumnHeader.h"

namespace rimbalo {

// The company table as the list shows it: 74 columns of cell texts, the check flag as the
// check box of column 0. The table stays the only store of the rows.
class CompanyTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  CompanyTableModel(CompanyTable& table, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Header text of `column`: "№またはコード", "社名", then "当期(売)1" and so on.
  static QString HeaderText(int column);
  // A column's alignment as Qt names it.
  static Qt::Alignment ToQt(ColumnAlign align);

  // Tells the view that the rows were replaced.
  void Reset();
  // Tells the view that check flags changed on any row.
  void ChecksChanged();
  // Tells the view that any cell may have changed, the row count staying.
  void AllChanged();

 private:
  CompanyTable& table_;
  int rows_ = 0;  // the count the view was last told of
};

}  // namespace rimbalo
