/*
 * Captures the strings a widget paints by rendering it onto a device that has no pixels.
 * DrawnTexts wraps the widget in a TextDevice and calls render; the painter takes its measurements
 * from the device and sends its output to the TextEngine, which stores each text in paint order.
 * The list is read once render has returned.
 */
#include "tests/app/DrawnTexts.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QWidget>

namespace rimbalo {
namespace {

// A paint engine that keeps the text of every text item and draws nothing.
class TextEngine : public QPaintEngine {
 public:
  // Claiming every feature keeps QPainter from emulating missing ones, so text arrives as text
  // items.
  TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  // A false here would leave the painter inactive, and nothing would be recorded.
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawRects(const QRectF*, int) override {}
  void drawRects(const QRect*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawEllipse(const QRectF&) override {}
  void drawPoints(const QPointF*, int) override {}
  void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
  Type type() const override { return QPaintEngine::User; }
  QStringList texts;
};

// A device the size and resolution of the widget it records.
class TextDevice : public QPaintDevice {
 public:
  explicit TextDevice(const QWidget& widget) : widget_(widget) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  QStringList Texts() const { return engine_.texts; }

 protected:
  // Size and resolution come from the widget so that fonts measure the same here and texts are
  // elided where they would be on screen.
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return widget_.width();
      case PdmHeight:
        return widget_.height();
      case PdmDpiX:
      case PdmPhysicalDpiX:
        return widget_.logicalDpiX();
      case PdmDpiY:
      case PdmPhysicalDpiY:
        return widget_.logicalDpiY();
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        // Qt expects this ratio in fixed point, multiplied by this scale; the scale itself
        // therefore means 1.0.
        return static_cast<int>(devicePixelRatioFScale());
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 0x7fffffff;
      case PdmWidthMM:
        return widget_.widthMM();
      case PdmHeightMM:
        return widget_.heightMM();
    }
    return 0;
  }

 private:
  const QWidget& widget_;
  // Mutable because paintEngine() is const but must hand out an engine that can be written to.
  mutable TextEngine engine_;
};

}  // namespace

QStringList DrawnTexts(QWidget& widget) {
  TextDevice device(widget);
  widget.render(&device);
  return device.Texts();
}

}  // namespace rimbalo
