#pragma once
#include <QColor>
#include <QFrame>
#include <cstdint>
#include <vector>

namespace rimbalo {

// The pop-up palette of a colour button: swatches in a grid and a button that opens the
// full colour dialog. No automatic entry.
class ColorPopup : public QFrame {
  Q_OBJECT
 public:
  // A palette of `columns` columns; `otherText` labels the button for further colours.
  ColorPopup(int columns, const QString& otherText, uint32_t current, QWidget* parent);

 signals:
  // A colour was chosen, as 0x00BBGGRR.
  void colorPicked(uint32_t bgr);

 private:
  void ChooseOther();
  uint32_t current_;
};

}  // namespace rimbalo
