#pragma once
#include <QPlainTextEdit>

namespace rimbalo {

// The Help window's text box: a plain text box whose side margins can be set.
class HelpTextBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit HelpTextBox(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}
  // Keeps `left` and `right` pixels free beside the text.
  void SetSideMargins(int left, int right) { setViewportMargins(left, 0, right, 0); }
};

}  // namespace rimbalo
