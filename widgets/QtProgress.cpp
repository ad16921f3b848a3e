#include "widgets/QtProgress.h"

#include <QProgressBar>

namespace rimbalo {

void QtProgress::SetRange(int lower, int upper) {
  bar_.setRange(lower, upper);
}

void QtProgress::SetPosition(int position) {
  bar_.setValue(position);
}

void QtProgress::SetText(const std::string& text) {
  // The bar's format reads % as a placeholder; a run's texts carry none, and any is doubled.
  bar_.setFormat(QString::fromStdString(text).replace('%', QStringLiteral("%%")));
  bar_.setTextVisible(!text.empty());
}

}  // namespace rimbalo
