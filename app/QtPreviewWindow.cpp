/*
 * Shows rendered pages in a scrolling window that can be zoomed. Show copies the pages and
 * Relayout turns the zoom and the viewport size into a scale, which the canvas uses to place the
 * pages; their images are drawn later, as painting reaches them. Keys, Ctrl+wheel and resizing all
 * end in Relayout too. Size and zoom are read from the settings section at construction and
 * written back on closing.
 */
#include "app/QtPreviewWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "render/PageRenderer.h"

namespace rimbalo {

// The pages drawn by the renderer at the window's scale; each page image is kept until
// the pages or the scale change.
class PreviewPagesWidget : public QWidget {
 public:
  explicit PreviewPagesWidget(QWidget* parent) : QWidget(parent) {
    // Qt then skips erasing the background, so paintEvent has to fill the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  void SetPages(const std::vector<render::Page>* pages, double scale, int viewWidth) {
    pages_ = pages;
    // Images are keyed by page index alone, so those of another scale must go. New pages behind
    // the same pointer go unnoticed here; Show calls DropImages for them.
    if (scale != scale_) images_.clear();
    scale_ = scale;
    int width = 0;
    int height = 0;
    places_ = PlacePages(*pages_, scale_, viewWidth, width, height);
    // At least as wide as the view, so the grey reaches both edges beside narrow pages.
    setFixedSize(std::max(width, viewWidth), height);
    update();
  }
  void DropImages() { images_.clear(); }
  const std::vector<PagePlace>& Places() const { return places_; }

  // The page image of `index` at the current scale, drawn on first use.
  const QImage& PageImage(size_t index) {
    auto found = images_.find(index);
    if (found != images_.end()) return found->second;
    const double ratio = devicePixelRatioF();
    // At scale 1 on a screen with a device pixel ratio of 2, the renderer is given 144.
    const render::PageImage drawn = render::DrawPageImage((*pages_)[index], scale_ * 72.0 * ratio,
                                                          *render::SystemFontCatalogue());
    QImage image(reinterpret_cast<const uchar*>(drawn.pixels.data()), drawn.width, drawn.height,
                 drawn.width * 4, QImage::Format_ARGB32);
    // The QImage above only borrows the pixels of `drawn`, which end with this call; the deep copy
    // owns its own.
    QImage copy = image.copy();
    copy.setDevicePixelRatio(ratio);
    return images_.emplace(index, std::move(copy)).first->second;
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
    if (!pages_) return;
    for (size_t i = 0; i < places_.size(); ++i) {
      const PagePlace& place = places_[i];
      const QRect target(place.x, place.y, place.width, place.height);
      // Pages outside the exposed area are skipped before PageImage, so they cost no rendering
      // until scrolled into view.
      if (!target.intersects(event->rect())) continue;
      painter.drawImage(target, PageImage(i));
    }
  }

 private:
  const std::vector<render::Page>* pages_ = nullptr;
  double scale_ = 0;
  std::vector<PagePlace> places_;
  std::map<size_t, QImage> images_;
};

QtPreviewWindow::QtPreviewWindow(Profile& section, QWidget* parent)
    : QWidget(parent, Qt::Window), section_(section) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  note_ = new QLabel(this);
  note_->setContentsMargins(6, 3, 6, 3);
  note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  note_->hide();
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(false);
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  canvas_ = new PreviewPagesWidget(scroll_);
  scroll_->setWidget(canvas_);
  // Wheel events arrive at the viewport, so Ctrl+wheel has to be caught there before the scroll
  // area scrolls.
  scroll_->viewport()->installEventFilter(this);
  layout->addWidget(note_);
  layout->addWidget(scroll_, 1);

  const PreviewState state = ReadPreviewState(section_);
  zoom_ = state.zoom;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // A stored size of 0 or less gives way to a share of the screen: 1920 available pixels make a
  // width of 1152.
  const int width = state.width > 0 ? state.width : screen.width() * 3 / 5;
  const int height = state.height > 0 ? state.height : screen.height() * 3 / 4;
  resize(std::min(width, screen.width()), std::min(height, screen.height()));
}

QtPreviewWindow::~QtPreviewWindow() = default;

void QtPreviewWindow::Show(const std::string& title, const std::vector<render::Page>& pages,
                           const std::string& note) {
  setWindowTitle(QString::fromStdString(title));
  note_->setText(QString::fromStdString(note));
  note_->setVisible(!note.empty());
  pages_ = pages;
  // The canvas keeps pointing at the same vector, and the scale may stay equal, so old images
  // would otherwise survive.
  canvas_->DropImages();
  // Shown first, because Relayout measures the viewport.
  if (!isVisible()) show();
  Relayout();
  raise();
  activateWindow();
}

void QtPreviewWindow::Relayout() {
  const QSize view = scroll_->viewport()->size();
  canvas_->SetPages(&pages_, PreviewScale(zoom_, pages_, view.width(), view.height()),
                    view.width());
}

void QtPreviewWindow::SetZoom(int zoom) {
  zoom_ = zoom;
  Relayout();
}

QImage QtPreviewWindow::DrawnImage() const {
  // The pixels start uninitialised; the canvas's grey fill covers them before the pages are drawn.
  QImage image(canvas_->size(), QImage::Format_ARGB32);
  canvas_->render(&image);
  return image;
}

void QtPreviewWindow::keyPressEvent(QKeyEvent* event) {
  const bool control = event->modifiers() & Qt::ControlModifier;
  const QSize view = scroll_->viewport()->size();
  // The scale in effect, not zoom_, is the start for a zoom step, as zoom_ may be kPreviewFit
  // rather than a size.
  const double scale = PreviewScale(zoom_, pages_, view.width(), view.height());
  QScrollBar* bar = scroll_->verticalScrollBar();
  switch (event->key()) {
    case Qt::Key_Escape:
      close();
      return;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
      bar->setValue(NextPageTop(canvas_->Places(), bar->value(), event->key() == Qt::Key_PageDown));
      return;
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with the equals key, so Ctrl with that key zooms in without
    // Shift.
    case Qt::Key_Equal:
      if (control) return SetZoom(NextZoom(scale, true));
      break;
    case Qt::Key_Minus:
      if (control) return SetZoom(NextZoom(scale, false));
      break;
    case Qt::Key_0:
      if (control) return SetZoom(kPreviewFit);
      break;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

bool QtPreviewWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      const QSize view = scroll_->viewport()->size();
      SetZoom(NextZoom(PreviewScale(zoom_, pages_, view.width(), view.height()),
                       wheel->angleDelta().y() > 0));
      // Consumes the event, so the pages do not scroll as well; a wheel turn without Ctrl passes
      // on and scrolls.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void QtPreviewWindow::closeEvent(QCloseEvent* event) {
  // The size without the window frame, which is what resize() in the constructor takes back.
  WritePreviewState(section_, PreviewState{width(), height(), zoom_});
  QWidget::closeEvent(event);
}

void QtPreviewWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A fitted zoom depends on the viewport, and at a fixed one the pages still need placing for the
  // new width.
  Relayout();
}

}  // namespace rimbalo
