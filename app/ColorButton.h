#pragma once
#include <QColor>
#include <QToolButton>
#include <cstdint>

namespace rimbalo {

// A button that shows a colour and lets the user pick another from a palette. Colours
// are kept as 0x00BBGGRR, red in the lowest byte.
class ColorButton : public QToolButton {
  Q_OBJECT
 public:
  // `columns` and `otherText` configure the palette the button opens.
  ColorButton(int columns, const QString& otherText, QWidget* parent = nullptr);

  // The colour shown, 0x00BBGGRR.
  uint32_t Color() const { return color_; }
  // Shows `bgr` (0x00BBGGRR).
  void SetColor(uint32_t bgr);
  // Opens the palette below the button.
  void OpenPalette();

  // A 0x00BBGGRR value as a QColor, and back.
  static QColor ToQColor(uint32_t bgr);
  static uint32_t FromQColor(const QColor& color);

 signals:
  // The user picked a colour.
  void colorChanged(uint32_t bgr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateSwatch();
  int columns_;
  QString otherText_;
  uint32_t color_ = 0;
};

}  // namespace rimbalo
