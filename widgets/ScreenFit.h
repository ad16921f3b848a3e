#pragma once
#include <QObject>
#include <QSize>
#include <functional>

class QWidget;

namespace rimbalo {

// Keeps a top-level window within its screen's free area. `fit` is given the room the
// window's client area may take, at the first showing and once more when a window
// manager's frame becomes known (only after the window is on the screen); when it
// answers true the window is then centred on the screen, frame included.
class ScreenFit : public QObject {
 public:
  using Fit = std::function<bool(QSize room)>;
  ScreenFit(QWidget& window, Fit fit);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Measures the frame and the room, calls the fit and centres when asked to.
  void Apply();
  QWidget& window_;
  Fit fit_;
  bool shown_ = false;
  QSize frame_;  // the frame measured when last fitted
};

// The width and height a window manager's frame adds to `window`.
QSize FrameSize(const QWidget& window);

}  // namespace rimbalo
