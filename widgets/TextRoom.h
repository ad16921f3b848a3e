#pragma once
#include <QString>

class QGroupBox;
class QRect;
class QWidget;

namespace rimbalo {

// A control's text as drawn: mnemonic marks taken out ("&&" stays one "&").
QString ShownText(const QString& text);

// The width `control` needs to show its whole text in its own font and style: the text's
// advance and what the control draws beside it (indicator, frame, icon, margins). 0 for a
// control that shows no text of its own (edit boxes, lists, image-only buttons).
int WidthForText(const QWidget& control);

// The room inside the frame line of `box` (in its own coordinates), below its title.
QRect FrameInnerRect(const QGroupBox& box);

// The height the text of `control` needs (one line, or every line of a label); 0 as above.
int HeightForText(const QWidget& control);

}  // namespace rimbalo
