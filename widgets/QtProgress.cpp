#include "widgets/QtProgress.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace rimbalo {

void QtProgress::SetRange(int lower, int upper) {
  bar_.setRange(lower, upper);
}

void QtProgress::SetPosition(int position) {
  bar_.setValue(position);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace rimbalo
