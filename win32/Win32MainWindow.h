#pragma once
#include <windows.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog/CompanyListControl.h"
#include "dialog/DialogWindow.h"
#include "dialog/HeldMessages.h"
#include "dialog/MainDialog.h"
#include "settings/Profile.h"
#include "win32/BarProgress.h"
#include "win32/ColorButton.h"
#include "win32/CompanyList.h"
#include "win32/Services.h"
#include "win32/Win32JobRunner.h"
#include "win32/Win32PreviewWindow.h"

namespace rimbalo::win32 {

// What the window reaches the outside through; tests put fakes here.
struct Win32MainWindowServices {
  explicit Win32MainWindowServices(Profile& store) : profile(store) {}
  Profile& profile;
  Messages* messages = nullptr;  // nullptr: message boxes owned by the window
  Shell* shell = nullptr;        // nullptr: the desktop and Explorer
  // The backend of a run; empty: the one this machine has (BackendChoice).
  std::function<std::unique_ptr<SpreadsheetBackend>()> chooseBackend;
  std::filesystem::path executableDir;  // where Org.xlsx and sample.csv are looked for
  std::function<std::tm()> now;         // the local time of the as-of default
  // Files named on the command line, loaded over the stored one as a drop loads them.
  std::vector<std::filesystem::path> commandLineFiles;
  // The preview window's own settings section; nullptr: "Preview" in the registry.
  Profile* previewSection = nullptr;
};

// The main window's Win32 view (core: MainDialog; Qt view: CTovariDlg; data: main_dialog).
// The main window (dialog 102) as a plain Win32 dialog that Windows builds from the dialog
// data: the controls as the dialog core sees them, and the Win32 messages forwarded to it.
class Win32MainWindow : private DialogWindow, private CompanyListControl {
 public:
  explicit Win32MainWindow(Win32MainWindowServices services);
  ~Win32MainWindow() override;

  // Runs the dialog modally; returns when it closes.
  INT_PTR RunModal(HINSTANCE instance);
  // Creates the dialog modeless, for tests and benchmarks that drive it by messages.
  HWND Create(HINSTANCE instance, HWND owner = nullptr);
  HWND Handle() const { return hwnd_; }
  // Whether the window was closed (close button, or a completed run).
  bool Ended() const { return ended_; }
  // Whether a run's job is going on; the window then takes no input but 中止.
  bool Running() const { return core_ && core_->Running(); }

  const CompanyTable& Table() const { return core_->Table(); }
  Colour ShownColour(int id) const { return ColourOf(id); }
  // The colour button `id`, or nullptr.
  const ColorButton* ShownColourButton(int id) const { return ColourButton(id); }
  // The preview window (none before the dialog exists).
  Win32PreviewWindow* Preview() const { return preview_.get(); }
  // The file-open dialog, replaced in tests; returns an empty text when cancelled.
  std::function<std::string()> chooseFile;
  // The list menu shown at a screen point, replaced in tests; returns the command, 0 for
  // none.
  std::function<int(POINT at)> chooseMenuCommand;

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  INT_PTR HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
  void OnInitDialog();
  // Makes the progress bar tall enough for a line of the window's font, the list below it.
  void MakeRoomForBarText();
  void OnCommand(int id, int code);
  LRESULT OnNotify(const NMHDR& header);
  // A size asked of the window below the one it opened with is raised to it.
  void HoldMinimumSize(WINDOWPOS& pos);
  void OnSize(int cx, int cy);
  void OnDropFiles(HDROP drop);
  void ToggleCheck(int row);
  // 終了, Escape and the close box: closes the window, or during a run asks it to stop.
  void Cancel();
  void Close(INT_PTR result);
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  ColorButton* ColourButton(int id);
  const ColorButton* ColourButton(int id) const;

  // DialogWindow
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

  // CompanyListControl
  void Reload() override;
  void FitColumnWidths() override;
  void RepaintRows() override;
  std::vector<int> SelectedRows() const override;

  Win32MainWindowServices services_;
  HWND hwnd_ = nullptr;
  HWND tooltip_ = nullptr;
  bool modal_ = false;
  bool ended_ = false;
  bool waiting_ = false;
  std::unique_ptr<CompanyList> list_;
  ColorButton colours_[2];
  BoxMessages ownMessages_;
  BarProgress progress_;
  ExplorerShell explorer_;
  // Ended before the core (see the destructor): it waits for the job, which reads the
  // core's table.
  std::unique_ptr<Win32JobRunner> runner_;
  std::unique_ptr<MainDialog> core_;
  // The core's boxes, held until the window is on screen.
  std::unique_ptr<HeldMessages> heldMessages_;
  std::unique_ptr<Profile> ownPreviewSection_;
  std::unique_ptr<Win32PreviewWindow> preview_;
  // Where the keyboard asked for the list menu (its focused row), while it is shown.
  std::optional<POINT> keyboardMenuAt_;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
};

}  // namespace rimbalo::win32
