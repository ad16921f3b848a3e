#include "app/DataFileDialog.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {

QFileDialog* MakeDataFileDialog(QWidget* parent, const QString& folder) {
  // "*" for every file: Qt's "*.*" leaves out names without a dot.
  auto* chooser = new QFileDialog(
      parent, QString::fromUtf8(FormatString(msg::kChooseDataFile, {})), folder,
      QString::fromUtf8(FormatString(msg::kDataFiles, {}) + " (*.csv *.txt *.xlsx *.xlsm);;" +
                        FormatString(msg::kAllFiles, {}) + " (*)"));
  chooser->setFileMode(QFileDialog::ExistingFile);
  chooser->setAcceptMode(QFileDialog::AcceptOpen);
  // Qt's own dialog is sized for Latin texts: in a Japanese face its columns cut sizes
  // and types. Every column follows its contents; on a small screen the view scrolls.
  if (auto* details = chooser->findChild<QTreeView*>()) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
  }
  const QFontMetrics fm(chooser->font());
  QSize size(fm.horizontalAdvance(QLatin1Char('M')) * 60, fm.height() * 28);
  if (const QScreen* screen = parent ? parent->screen() : chooser->screen()) {
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  }
  chooser->resize(size);
  return chooser;
}

}  // namespace rimbalo
