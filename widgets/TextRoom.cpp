/*
 * Measures the room a control's text needs in the control's own font. WidthForText and
 * HeightForText try the control's type in turn and give 0 when none matches. For buttons the style
 * is asked where the contents would go at the present size, and what lies outside them is added to
 * the text's advance. GroupBoxOption describes a group box to the style for both the title's width
 * and FrameInnerRect, so the two work from the same layout.
 */
#include "widgets/TextRoom.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <algorithm>

namespace rimbalo {
namespace {

// Pixels between a button's icon and its text, as the common style lays a button out.
constexpr int kIconSpacing = 4;

// The text is split first because horizontalAdvance does not break lines. An empty text splits
// into one empty line and gives 0.
int WidestLine(const QFontMetrics& fm, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n')))
    widest = std::max(widest, fm.horizontalAdvance(line));
  return widest;
}

QStyleOptionGroupBox GroupBoxOption(const QGroupBox& box) {
  QStyleOptionGroupBox option;
  option.initFrom(&box);
  option.text = box.title();
  option.textAlignment = box.alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  option.lineWidth = 1;
  return option;
}

}  // namespace

QString ShownText(const QString& text) {
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The mark is skipped and the character after it is taken as it is: "&Open" gives "Open" and
    // "A&&B" gives "A&B". A mark at the very end has nothing to skip to and stays.
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

int WidthForText(const QWidget& control) {
  const QFontMetrics fm(control.font());
  QStyle* style = control.style();
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    if (label->text().isEmpty()) return 0;
    // QLabel uses a negative indent to mean none was set, and that must not narrow the result.
    const int indent = std::max(label->indent(), 0);
    return WidestLine(fm, label->text()) + 2 * label->frameWidth() + 2 * label->margin() + indent;
  }
  if (const auto* radio = qobject_cast<const QRadioButton*>(&control)) {
    QStyleOptionButton option;
    option.initFrom(radio);
    option.text = radio->text();
    const QRect contents = style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
    // With a control 100 wide, contents of 80 and a text of 95, the width needed is 100 - 80 + 95
    // = 115.
    return control.width() - contents.width() + fm.horizontalAdvance(ShownText(radio->text()));
  }
  if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
    if (button->text().isEmpty()) return 0;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (button->isFlat()) option.features |= QStyleOptionButton::Flat;
    if (button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    const QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // The style's contents rectangle holds icon and text together, so the icon's share is added
    // back here.
    const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + kIconSpacing;
    return control.width() - contents.width() + icon +
           fm.horizontalAdvance(ShownText(button->text()));
  }
  if (const auto* box = qobject_cast<const QGroupBox*>(&control)) {
    if (box->title().isEmpty()) return 0;
    const QStyleOptionGroupBox option = GroupBoxOption(*box);
    const QRect title =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // The title's own margin left of it is kept right of it as well.
    const int text = fm.horizontalAdvance(ShownText(box->title()));
    // The wider of the style's rectangle and the measured text counts. A title 60 wide starting at
    // x = 9 needs 60 + 2 * 9 = 78.
    return std::max(title.width(), text) + 2 * std::max(title.x(), 0);
  }
  return 0;
}

QRect FrameInnerRect(const QGroupBox& box) {
  const QStyleOptionGroupBox option = GroupBoxOption(box);
  const QRect frame =
      box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, &box);
  return frame.adjusted(option.lineWidth, option.lineWidth, -option.lineWidth, -option.lineWidth);
}

int HeightForText(const QWidget& control) {
  const QFontMetrics fm(control.font());
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    if (label->text().isEmpty()) return 0;
    // Lines are breaks plus one, so "A\nB" takes two font heights; word wrapping is not counted.
    return static_cast<int>(label->text().count(QLatin1Char('\n')) + 1) * fm.height() +
           2 * label->frameWidth() + 2 * label->margin();
  }
  // Push and radio buttons both land here and count as one line.
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
    return button->text().isEmpty() ? 0 : fm.height();
  }
  return 0;
}

}  // namespace rimbalo
