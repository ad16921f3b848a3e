#pragma once
#include <QDialog>
#include <QList>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/DialogBuilder.h"
#include "data/CompanyTable.h"
#include "data/Messages.h"
#include "generate/GenerationRun.h"
#include "generate/GenerationSettings.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;

namespace rimbalo {

class ColorButton;
class CompanyListView;
class CompanyTableModel;
class Profile;
class QtJobRunner;
class QtMessages;
class QtProgress;

// The main window (dialog 102): the options, the company list, the progress bar and the
// run button. It owns the company table and the options of a run.
class CTovariDlg : public QDialog, public RunWindow {
  Q_OBJECT
 public:
  // Builds the window and restores the stored options and data file from `profile`.
  // Message boxes go to `messages` when given, else to boxes owned by this window.
  explicit CTovariDlg(Profile& profile, Messages* messages = nullptr, QWidget* parent = nullptr);
  ~CTovariDlg() override;

  // The widget of control `id`, or nullptr.
  QWidget* Control(int id) const { return builder_.Control(id); }
  // The builder that placed the controls, for their dialog-unit geometry.
  const DialogBuilder& Builder() const { return builder_; }
  CompanyTable& Table() { return table_; }
  CompanyListView& List() const { return *list_; }
  const GenerationSettings& Settings() const { return settings_; }

  // Loads a data file into the list as the browse button and a drop do: rows unchecked.
  bool LoadFile(const QString& path);
  // Loads the first dropped entry that is a local file and not a folder.
  void HandleDrop(const QList<QUrl>& urls);
  // The list's context menu for a right-click at `viewportPos`: only on a row.
  void ShowListMenu(const QPoint& viewportPos);
  // Runs the command of a context-menu item or a check button.
  void RunCommand(int command);

  // Test seams: the file chooser behind the browse button (an empty text is a cancel) and
  // the way the context menu is shown (returns the chosen action or nullptr).
  void SetFileChooser(std::function<QString()> chooser) { chooseFile_ = std::move(chooser); }
  void SetMenuRunner(std::function<QAction*(QMenu&, const QPoint&)> runner) {
    runMenu_ = std::move(runner);
  }
  // Test seams for a run: the backend and the desktop (both not owned).
  void SetBackend(SpreadsheetBackend* backend) { backend_ = backend; }
  void SetShell(Shell* shell) { shell_ = shell; }

  // RunWindow.
  void SaveSettings(GenerationSettings& settings) override;
  void SetRunButtonEnabled(bool enabled) override;
  void SetWaitCursor(bool waiting) override;
  void EndDialog() override;
  void SetRunning(bool running) override;
  // Whether a run's job is going on.
  bool Running() const { return running_; }

  // The run button: refusals, then the run.
  void OnOK();
  // The browse button: choose a data file and load it.
  void BrowseDataFile();
  // 終了, Escape and the close box: during a run they stop it (中止), else close the window.
  void reject() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* MakeCustomControl(const ControlTemplate& c, QWidget* parent);
  void ConnectSignals();
  void RestoreSettings();
  void CheckRadio(int firstId, int index);
  bool IsRadioChecked(int id) const;
  Messages& Msg();

  Profile& profile_;
  Messages* messages_;
  std::unique_ptr<QtMessages> ownMessages_;
  DialogBuilder builder_;
  QSize initialSize_;
  int rightMargin_ = 0;   // from the list's right edge to the window's, at opening
  int bottomMargin_ = 0;  // from the list's bottom edge to the window's, at opening
  bool centred_ = false;
  GenerationSettings settings_;
  CompanyTable table_;
  CompanyTableModel* model_ = nullptr;
  CompanyListView* list_ = nullptr;
  QProgressBar* progress_ = nullptr;
  std::unique_ptr<QtProgress> qtProgress_;
  SpreadsheetBackend* backend_ = nullptr;
  Shell* shell_ = nullptr;
  // A run: its backend, desktop, thread and stop request, kept while the job runs.
  std::unique_ptr<SpreadsheetBackend> runBackend_;
  std::unique_ptr<Shell> ownShell_;
  std::unique_ptr<QtJobRunner> runner_;
  StopRequest stop_;
  bool running_ = false;
  std::function<QString()> chooseFile_;
  std::function<QAction*(QMenu&, const QPoint&)> runMenu_;
};

}  // namespace rimbalo
