#pragma once
#include <QLabel>
#include <QScrollArea>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "dialog/PreviewWindow.h"
#include "dialog/PreviewZoom.h"
#include "render/FontCatalogue.h"
#include "settings/Profile.h"

namespace rimbalo {

class PreviewPagesWidget;

// The preview window in Qt (core: MainDialog through PreviewWindow): a company's pages one
// under the other, fitted to the window until zoomed (Ctrl+wheel, Ctrl++, Ctrl+-, Ctrl+0),
// PageUp and PageDown from page to page, Esc closes. Its size and zoom are kept in
// `section` when it closes.
class QtPreviewWindow : public QWidget, public PreviewWindow {
  Q_OBJECT
 public:
  QtPreviewWindow(Profile& section, QWidget* parent);
  ~QtPreviewWindow() override;

  bool IsOpen() const override { return isVisible(); }
  void Show(const std::string& title, const std::vector<render::Page>& pages,
            const std::string& note) override;
  void Close() override { close(); }

  // What the window shows, for tests.
  const std::vector<render::Page>& Pages() const { return pages_; }
  QString Note() const { return note_->isVisible() ? note_->text() : QString(); }
  int Zoom() const { return zoom_; }
  // The image of the pages as the window draws them now.
  QImage DrawnImage() const;
  QScrollArea& Scroll() const { return *scroll_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Shows the pages at `zoom` (kPreviewFit: the window's size).
  void SetZoom(int zoom);
  // Lays the pages out again for the viewport's size and the zoom.
  void Relayout();

  Profile& section_;
  std::vector<render::Page> pages_;
  int zoom_ = kPreviewFit;
  QLabel* note_;
  QScrollArea* scroll_;
  PreviewPagesWidget* canvas_;
};

}  // namespace rimbalo
