#pragma once
#include <QDialog>
#include <memory>
#include <string>

class QPlainTextEdit;

namespace rimbalo {

class DialogBuilder;

// The About window (dialog 100): the program's name, its icon and the version history.
class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  ~CAboutDlg() override;

  // The history box (about_dialog::kVersionText).
  QPlainTextEdit& HistoryBox() const { return *history_; }
  // The history text: the version-history strings, newest first, each ending in CR LF.
  static std::string HistoryText();

 private:
  std::unique_ptr<DialogBuilder> builder_;  // kept to place the controls again on a small screen
  QPlainTextEdit* history_ = nullptr;
};

}  // namespace rimbalo
