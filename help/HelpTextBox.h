#pragma once
#include <QPlainTextEdit>

namespace rimbalo {

class SeparatorFit;

// The Help window's text box: a plain text box whose side margins can be set, and whose
// separator lines shrink to the box's width instead of wrapping.
class HelpTextBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  // `separator` is the line drawn across the box between sections.
  explicit HelpTextBox(const QString& separator, QWidget* parent = nullptr);
  // Keeps `left` and `right` pixels free beside the text.
  void SetSideMargins(int left, int right) { setViewportMargins(left, 0, right, 0); }
  // The point size the separator lines are drawn in; 0 while they fit in the box's font.
  qreal SeparatorPointSize() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // Shows the caret from the user's first click or key in the box on.
  void ShowCaret();
  // Chooses the separators' size for the current width of the text.
  void FitSeparators();
  QString separator_;
  SeparatorFit* fit_ = nullptr;
};

}  // namespace rimbalo
