#include "widgets/DialogBuilder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTableView>
#include <algorithm>
#include <cmath>

#include "widgets/ColorButton.h"
#include "widgets/Icons.h"
#include "widgets/TextRoom.h"

namespace rimbalo {
namespace {

// Dialog units to pixels, rounded as the platform's MulDiv rounds.
int Scale(int units, double base, int divisor) {
  return static_cast<int>(std::lround(units * base / divisor));
}

QString Text(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// A picture button that marks the focus itself: the style draws no mark on a flat button,
// and on the default button its mark is the default button's own frame.
class FocusMarkedButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = rect().adjusted(3, 3, -3, -3);
    frame.backgroundColor = palette().color(QPalette::Button);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
  }
};

}  // namespace

DialogBuilder::DialogBuilder(const DialogTemplate& dialog)
    : dialog_(dialog), font_(DialogFont(dialog)) {
  const QFontMetrics fm(font_);
  const int alphabet =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  baseX_ = (alphabet / 26 + 1) / 2;
  baseY_ = fm.height();
}

QFont DialogBuilder::DialogFont(const DialogTemplate& dialog) {
  // The template's own face first, then faces in order of how close they come to its
  // proportional metrics, then any Japanese face. Families are asked for by name, never
  // looked up in the family list: the list holds localised names ("IPA Pゴシック" in a
  // Japanese session), so a lookup there would pick another face in each locale.
  QString family;
  for (const QString& candidate :
       {Text(dialog.fontName), QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"),
        QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP"),
        QStringLiteral("IPAGothic"), QStringLiteral("VL Gothic")}) {
    if (QFontDatabase::hasFamily(candidate)) {
      family = candidate;
      break;
    }
  }
  if (family.isEmpty()) {
    QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    japanese.sort();
    family = japanese.isEmpty() ? QStringLiteral("Sans Serif") : japanese.front();
  }
  QFont font(family);
  font.setPointSize(dialog.pointSize);
  return font;
}

QRect DialogBuilder::ToPixels(int x, int y, int width, int height) const {
  const double baseX = baseX_ * scale_ * widen_;
  const double baseY = baseY_ * scale_;
  return QRect(Scale(x, baseX, 4), Scale(y, baseY, 8), Scale(width, baseX, 4),
               Scale(height, baseY, 8));
}

QSize DialogBuilder::DialogSize() const {
  return ToPixels(0, 0, dialog_.width, dialog_.height).size();
}

void DialogBuilder::Build(QDialog& dialog, const Factory& custom) {
  dialog.setFont(font_);
  if (*dialog_.caption) dialog.setWindowTitle(Text(dialog_.caption));
  dialog.resize(DialogSize());

  QButtonGroup* group = nullptr;
  QWidget* frame = nullptr;
  for (const ControlTemplate& c : dialog_.controls) {
    if (c.style & kGroupStart) group = nullptr;
    QWidget* w = custom ? custom(c, &dialog) : nullptr;
    if (!w) w = Make(c, dialog);
    Place(c, w);
    placed_.emplace_back(&c, w);
    if (c.kind == ControlKind::Radio) {
      if (!group) group = new QButtonGroup(&dialog);
      auto* radio = static_cast<QRadioButton*>(w);
      radio->setAutoExclusive(false);
      group->addButton(radio);
      groups_[c.id] = group;
    }
    if (c.kind == ControlKind::GroupBox) frame = w;
    if (c.id != kStaticId) controls_[c.id] = w;
  }
  // A frame only surrounds its controls: it stays behind them and takes no clicks.
  if (frame) frame->lower();
  if (WidenForTexts()) dialog.resize(DialogSize());
}

bool DialogBuilder::WidenForTexts() {
  // The template's room was measured in a face whose kana are narrower than most faces'
  // on other systems: where a text would be cut, the whole layout is widened by one
  // factor, so every control keeps its place relative to the others.
  double widen = 1;
  for (const auto& [c, w] : placed_) {
    const int need = WidthForText(*w);
    if (need > 0 && c->width > 0) {
      widen = std::max(widen, 4.0 * need / (c->width * baseX_ * scale_));
    }
  }
  if (widen == widen_) return false;
  widen_ = widen;
  for (const auto& [c, w] : placed_) Place(*c, w);
  return true;
}

void DialogBuilder::Place(const ControlTemplate& c, QWidget* w) const {
  w->setGeometry(ToPixels(c.x, c.y, c.width, c.height));
  if (c.kind == ControlKind::ComboBox) {
    // The template's height is the dropped list; the closed box is as tall as its font.
    w->resize(w->width(), w->sizeHint().height());
  }
  if (c.kind == ControlKind::Icon) w->resize(32, 32);
  if (c.kind == ControlKind::ImageButton && scale_ < 1) {
    // A shrunk button keeps room around its picture.
    if (const ImageButtonInit* init = dialog_.FindImageButton(c.id)) {
      static_cast<QAbstractButton*>(w)->setIconSize(QSize(init->imageWidth, init->imageHeight) *
                                                    scale_);
    }
  }
}

bool DialogBuilder::FitInto(QDialog& dialog, QSize room) {
  const auto fits = [&] {
    const QSize size = DialogSize();
    return size.width() <= room.width() && size.height() <= room.height();
  };
  if (fits()) return false;
  // Places and font shrink by one factor, so every text keeps the room around it that
  // the template gives it; a smaller face is not exactly proportional, so the layout is
  // widened again where a text needs it. Below half the size the text has on a plain
  // screen, counted in the screen's own pixels, it is no longer read comfortably; the
  // window then stays as small as that and the caller caps it.
  const double smallest = 0.5 / std::max(1.0, dialog.devicePixelRatioF());
  for (int tries = 0; tries < 40 && !fits() && scale_ > smallest; ++tries) {
    const QSize size = DialogSize();
    const double ratio =
        std::min(double(room.width()) / size.width(), double(room.height()) / size.height());
    scale_ = std::max(smallest, std::min(scale_ * ratio, scale_ - 0.002));
    font_.setPointSizeF(dialog_.pointSize * scale_);
    dialog.setFont(font_);
    widen_ = 1;
    for (const auto& [c, w] : placed_) Place(*c, w);
    WidenForTexts();
  }
  if (!fits() && widen_ > 1) {
    // At the smallest size the screen comes first: every control stays in reach.
    widen_ = std::max(1.0, widen_ * room.width() / DialogSize().width());
    while (widen_ > 1 && DialogSize().width() > room.width())
      widen_ = std::max(1.0, widen_ - 0.002);
    for (const auto& [c, w] : placed_) Place(*c, w);
  }
  return true;
}

QWidget* DialogBuilder::Make(const ControlTemplate& c, QDialog& dialog) {
  switch (c.kind) {
    case ControlKind::Label: {
      auto* label = new QLabel(Text(c.text), &dialog);
      label->setTextFormat(Qt::PlainText);
      Qt::Alignment align = (c.style & kCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
      align |= (c.style & kCenterVertical) ? Qt::AlignVCenter : Qt::AlignTop;
      label->setAlignment(align);
      if (c.style & kSunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      return label;
    }
    case ControlKind::Icon: {
      auto* label = new QLabel(&dialog);
      label->setPixmap(AppIcon().pixmap(32, 32));
      return label;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(&dialog);
      edit->setReadOnly(c.style & kReadOnly);
      edit->setFrame(c.style & kBorder);
      if (c.style & kReadOnly) {
        // On the window's own ground, as a read-only edit box is drawn on Windows: it does not
        // look like a box to type in.
        QPalette ground = edit->palette();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
          ground.setColor(g, QPalette::Base, ground.color(g, QPalette::Window));
        edit->setPalette(ground);
      }
      return edit;
    }
    case ControlKind::MultiLineEdit: {
      auto* edit = new QPlainTextEdit(&dialog);
      edit->setReadOnly(c.style & kReadOnly);
      if (!(c.style & kBorder)) edit->setFrameShape(QFrame::NoFrame);
      edit->setVerticalScrollBarPolicy((c.style & kVScroll) ? Qt::ScrollBarAlwaysOn
                                                            : Qt::ScrollBarAsNeeded);
      return edit;
    }
    case ControlKind::ImageButton: {
      const ImageButtonInit* init = dialog_.FindImageButton(c.id);
      const bool flat = init && init->face == ButtonFace::kNoBorder;
      auto* button = new FocusMarkedButton(Text(c.text), &dialog);
      button->setCursor(Qt::ArrowCursor);
      if (init) {
        button->setIcon(QIcon(ButtonImage(init->image)));
        button->setIconSize(QSize(init->imageWidth, init->imageHeight));
        button->setToolTip(Text(init->tooltip));
        button->setFlat(flat);
      }
      button->setDefault(c.style & kDefault);
      return button;
    }
    case ControlKind::Radio: {
      auto* radio = new QRadioButton(Text(c.text), &dialog);
      radio->setFocusPolicy(Qt::ClickFocus);  // reached by mnemonic or mouse, not by Tab
      return radio;
    }
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(&dialog);
      for (const ComboItemInit& item : dialog_.comboItems) {
        if (item.id == c.id) combo->addItem(Text(item.text));
      }
      combo->setMaxVisibleItems(combo->count());
      combo->setCurrentIndex(-1);
      return combo;
    }
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(&dialog);
      bar->setTextVisible(false);
      bar->setRange(0, 100);
      bar->setValue(0);
      return bar;
    }
    case ControlKind::ColorButton: {
      int columns = 5;
      QString other = QStringLiteral("Other");
      for (const ColorButtonInit& init : dialog_.colorButtons) {
        if (init.id == c.id) {
          columns = init.columns;
          other = Text(init.otherText);
        }
      }
      return new ColorButton(columns, other, &dialog);
    }
    case ControlKind::GroupBox: {
      auto* box = new QGroupBox(Text(c.text), &dialog);
      box->setAttribute(Qt::WA_TransparentForMouseEvents);
      box->setFocusPolicy(Qt::NoFocus);
      return box;
    }
    case ControlKind::ListView:
      return new QTableView(&dialog);
  }
  return new QWidget(&dialog);
}

QWidget* DialogBuilder::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

QButtonGroup* DialogBuilder::GroupOf(int id) const {
  const auto it = groups_.find(id);
  return it == groups_.end() ? nullptr : it->second;
}

}  // namespace rimbalo
