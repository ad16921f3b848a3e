#pragma once
#include <QColor>
#include <QToolButton>
#include <cstdint>

#include "shared/RunOptions.h"

namespace rimbalo {

// A button that shows a colour and lets the user pick another from a palette. Colours
// are kept as 0x00BBGGRR, red in the lowest byte.
class ColorButton : public QToolButton {
  Q_OBJECT
 public:
  // `columns` and `otherText` configure the palette the button opens.
  ColorButton(int columns, const QString& otherText, QWidget* parent = nullptr);

  // The colour shown.
  Colour Color() const { return color_; }
  // Shows `colour`.
  void SetColor(Colour colour);
  // Opens the palette below the button.
  void OpenPalette();

  // A colour as a QColor, and back.
  static QColor ToQColor(Colour colour);
  static Colour FromQColor(const QColor& color);

 signals:
  // The user picked a colour.
  void colorChanged(Colour colour);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateSwatch();
  int columns_;
  QString otherText_;
  Colour color_;
};

}  // namespace rimbalo
