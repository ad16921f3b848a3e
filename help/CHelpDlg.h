#pragma once
#include <QDialog>

class QPlainTextEdit;

namespace rimbalo {

// The Help window (dialog 137): the user guide in a text box that fills the window. The
// text can be changed in the window; the changes go when it closes.
class CHelpDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CHelpDlg(QWidget* parent = nullptr);

  // The text box (help_dialog::kText).
  QPlainTextEdit& TextBox() const { return *text_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Widens the window so that no line of the guide wraps at opening.
  void FitWidestLine();
  QPlainTextEdit* text_ = nullptr;
  bool firstShow_ = true;
};

}  // namespace rimbalo
