/*
 * Watches a window's events to fit it to the screen's available area, then centres it if the fit
 * callback reports a change. The first Show fits with whatever frame is known; while that frame
 * measured empty, later Move and ActivationChange events try again.
 */
#include "widgets/ScreenFit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace rimbalo {

QSize FrameSize(const QWidget& window) {
  // Asked of the platform window: the widget's own copy is not renewed when the frame
  // arrives.
  const QWindow* handle = window.windowHandle();
  if (!handle) return QSize(0, 0);
  const QMargins m = handle->frameMargins();
  return QSize(m.left() + m.right(), m.top() + m.bottom());
}

ScreenFit::ScreenFit(QWidget& window, Fit fit)
    : QObject(&window), window_(window), fit_(std::move(fit)) {
  window.installEventFilter(this);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_) return false;
  switch (event->type()) {
    case QEvent::Show:
      if (!shown_) {
        shown_ = true;
        Apply();
      }
      break;
    case QEvent::Move:
    case QEvent::ActivationChange:
      // Apply records the frame, so once a non-empty one is stored this branch stays shut, even
      // for the move Apply itself makes.
      if (shown_ && frame_.isNull() && !window_.isMaximized() && !window_.isFullScreen() &&
          !FrameSize(window_).isNull()) {
        Apply();
      }
      break;
    default:
      break;
  }
  return false;
}

void ScreenFit::Apply() {
  const QScreen* screen = window_.screen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  frame_ = FrameSize(window_);
  if (!fit_((available.size() - frame_).expandedTo(QSize(1, 1)))) return;
  // Read after the callback, which may have resized the window.
  const QSize outer = window_.size() + frame_;
  window_.move(available.x() + (available.width() - outer.width()) / 2,
               available.y() + (available.height() - outer.height()) / 2);
}

}  // namespace rimbalo
