#pragma once
#include <QDialog>
#include <QList>
#include <QUrl>
#include <functional>
#include <memory>

#include "dialog/CompanyListControl.h"
#include "dialog/DialogWindow.h"
#include "dialog/HeldMessages.h"
#include "dialog/MainDialog.h"
#include "shared/Messages.h"
#include "widgets/DialogBuilder.h"
#include "widgets/QtShell.h"

class QAction;
class QMenu;
class QProgressBar;

namespace rimbalo {

class CompanyListView;
class CompanyTableModel;
class Profile;
class QtMessages;
class QtJobRunner;
class QtPreviewWindow;
class QtProgress;

// The main window's Qt view (core: MainDialog; Win32 view: Win32MainWindow; data: main_dialog).
// The main window (dialog 102) in Qt: builds the controls from the template and hands
// every decision to the dialog core, which sees the window through DialogWindow and the
// list through CompanyListControl.
class CTovariDlg : public QDialog, private DialogWindow, private CompanyListControl {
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
  // The dialog core behind the window.
  MainDialog& Core() { return *core_; }
  // Whether a run's job is going on.
  bool Running() const { return core_->Running(); }
  CompanyTable& Table() { return core_->Table(); }
  CompanyListView& List() const { return *list_; }
  // The preview window (hidden until a row is previewed).
  QtPreviewWindow& Preview() const { return *preview_; }
  const GenerationSettings& Settings() const { return core_->Settings(); }

  // Loads a data file into the list as the browse button and a drop do: rows unchecked.
  bool LoadFile(const QString& path);
  // Hands a drop's entries to the core's drop rule; entries that are not local files
  // count as entries but are never loaded.
  void HandleDrop(const QList<QUrl>& urls);
  // Loads the files named on the command line before the window opens; what goes wrong is
  // told once the window is on screen.
  void OpenCommandLine(const QList<QUrl>& urls);
  // The list's context menu for a right-click at `viewportPos`.
  void ShowListMenu(const QPoint& viewportPos);
  // Runs the command of a context-menu item or a check button.
  void RunCommand(int command);
  // The run button.
  void OnOK();
  // The browse button.
  void BrowseDataFile();
  // 終了, Escape and the close box: during a run they stop it (中止), else close the window.
  void reject() override;

  // Test seams: the file chooser behind the browse button (an empty text is a cancel) and
  // the way the context menu is shown (returns the chosen action or nullptr).
  void SetFileChooser(std::function<QString()> chooser) { chooseFile_ = std::move(chooser); }
  // Test seams: the backend and the desktop of the runs, in place of the chosen ones.
  void SetBackend(SpreadsheetBackend* backend) { testBackend_ = backend; }
  void SetShell(Shell* shell) { testShell_ = shell; }
  void SetMenuRunner(std::function<QAction*(QMenu&, const QPoint&)> runner) {
    runMenu_ = std::move(runner);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // DialogWindow.
  std::string Text(int id) const override;
  void SetText(int id, const std::string& text) override;
  bool IsChecked(int id) const override;
  void CheckRadioButton(int firstId, int lastId, int checkedId) override;
  int ComboIndex(int id) const override;
  void SetComboIndex(int id, int index) override;
  void SetEnabled(int id, bool enabled) override;
  Colour ColourOf(int id) const override;
  void SetColour(int id, Colour colour) override;
  void SetWaitCursor(bool waiting) override;
  void EndDialog() override;
  std::string ChooseDataFile() override;
  int TrackListMenu() override;
  // CompanyListControl.
  void Reload() override;
  void FitColumnWidths() override;
  void RepaintRows() override;
  std::vector<int> SelectedRows() const override;

  // Fits the window's client area into `room` on its screen.
  bool FitToScreen(QSize room);
  // Makes the progress bar tall enough for a line of the window's font, the list below it.
  void MakeRoomForBarText();
  // Records the resize rule's margins from the controls' places in a `client`-sized window.
  void MeasureMargins(QSize client);
  QWidget* MakeCustomControl(const ControlTemplate& c, QWidget* parent);
  void ConnectSignals();

  std::unique_ptr<Profile> previewSection_;  // the preview window's own settings
  QtPreviewWindow* preview_ = nullptr;
  std::unique_ptr<QtMessages> ownMessages_;
  // The core's boxes, held until the window is on screen.
  std::unique_ptr<HeldMessages> heldMessages_;
  DialogBuilder builder_;
  bool fitting_ = false;  // while the window takes its size at a smaller scale
  CompanyTableModel* model_ = nullptr;
  CompanyListView* list_ = nullptr;
  QProgressBar* progress_ = nullptr;
  std::unique_ptr<QtProgress> qtProgress_;
  SpreadsheetBackend* testBackend_ = nullptr;
  Shell* testShell_ = nullptr;
  std::unique_ptr<Shell> routedShell_;
  std::unique_ptr<QtJobRunner> runner_;  // the run's thread; outlives the core's job
  std::unique_ptr<MainDialog> core_;
  std::function<QString()> chooseFile_;
  std::function<QAction*(QMenu&, const QPoint&)> runMenu_;
};

}  // namespace rimbalo
