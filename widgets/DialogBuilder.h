#pragma once
#include <QFont>
#include <QRect>
#include <QSize>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "dialog/DialogTemplate.h"

class QButtonGroup;
class QDialog;
class QWidget;

namespace rimbalo {

// Turns a dialog template into widgets on a dialog, each at its place and size in dialog
// units converted with the base units of the template's font.
class DialogBuilder {
 public:
  // Makes a widget for a control the builder should not make itself; nullptr to decline.
  using Factory = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;

  explicit DialogBuilder(const DialogTemplate& dialog);

  // The template's font where installed, otherwise the system's Japanese UI font.
  static QFont DialogFont(const DialogTemplate& dialog);
  // Horizontal base unit: average width of the alphabet in the dialog font.
  int BaseX() const { return baseX_; }
  // Vertical base unit: the dialog font's height.
  int BaseY() const { return baseY_; }
  // A rectangle in dialog units, in pixels (at the scale the dialog was fitted to).
  QRect ToPixels(int x, int y, int width, int height) const;
  // The dialog's client size in pixels.
  QSize DialogSize() const;

  // Sets the font, caption and size on `dialog` and creates every control in template order
  // (which is also the tab order); `custom` may supply widgets for some controls.
  void Build(QDialog& dialog, const Factory& custom = {});
  // When the dialog's client size exceeds `room`, shrinks every control's place and size,
  // and the font with them, until the dialog fits (or they reach half their size in the
  // screen's own pixels).
  // Returns whether anything changed; the dialog's own size is left to the caller.
  bool FitInto(QDialog& dialog, QSize room);
  // How much wider than the font's base unit the layout is, so every text fits.
  double Widening() const { return widen_; }
  // The widget made for control `id`, or nullptr.
  QWidget* Control(int id) const;
  // The exclusive group that radio button `id` belongs to, or nullptr.
  QButtonGroup* GroupOf(int id) const;

 private:
  QWidget* Make(const ControlTemplate& c, QDialog& dialog);
  // Puts `w` at the template's place for `c` in the current base units.
  void Place(const ControlTemplate& c, QWidget* w) const;
  // Widens the layout where a control's text needs more room than the template gives it
  // in this font; returns whether the places changed.
  bool WidenForTexts();

  const DialogTemplate& dialog_;
  QFont font_;
  int baseX_ = 0;
  int baseY_ = 0;
  double scale_ = 1;  // places and font size against the template's, below 1 on a small screen
  double widen_ = 1;  // horizontal places against the font's, above 1 where texts need it
  std::vector<std::pair<const ControlTemplate*, QWidget*>> placed_;
  std::map<int, QWidget*> controls_;
  std::map<int, QButtonGroup*> groups_;
};

}  // namespace rimbalo
