#pragma once
#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Profile.h"
#include "data/CompanyTable.h"
#include "generate/GenerationRun.h"
#include "generate/GenerationSettings.h"
#include "win32/ColorButton.h"
#include "win32/CompanyList.h"
#include "win32/Services.h"

namespace rimbalo::win32 {

// What the main dialog reaches the outside through; tests put fakes here.
struct MainDialogServices {
  explicit MainDialogServices(Profile& store) : profile(store) {}
  Profile& profile;
  Messages* messages = nullptr;  // nullptr: message boxes owned by the dialog
  Shell* shell = nullptr;        // nullptr: the desktop and Explorer
  // The backend of a run; empty: the one this machine has (BackendChoice).
  std::function<std::unique_ptr<SpreadsheetBackend>()> makeBackend;
  std::filesystem::path executableDir;  // where Org.xlsx and sample.csv are looked for
  std::function<std::tm()> now;         // the local time of the as-of default
};

// The main window (dialog 102) as a plain Win32 dialog built by Windows from the dialog data:
// restore at opening, the check commands, browse and drop, the resize rule, and the run.
class MainDialog : public RunWindow {
 public:
  explicit MainDialog(MainDialogServices services);
  ~MainDialog() override;

  // Runs the dialog modally; returns when it closes.
  INT_PTR RunModal(HINSTANCE instance);
  // Creates the dialog modeless, for tests that drive it by messages.
  HWND Create(HINSTANCE instance, HWND owner = nullptr);
  HWND Handle() const { return hwnd_; }
  bool Ended() const { return ended_; }

  const CompanyTable& Table() const { return table_; }
  CompanyList& List() { return *list_; }
  ColorButton& SalesColour() { return colours_[0]; }
  ColorButton& ProfitColour() { return colours_[1]; }
  // The file-open dialog, replaced in tests; returns an empty path when cancelled.
  std::function<std::filesystem::path()> chooseFile;

  // RunWindow
  void SaveSettings(GenerationSettings& settings) override;
  void SetRunButtonEnabled(bool enabled) override;
  void SetWaitCursor(bool waiting) override;
  void EndDialog() override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  INT_PTR HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
  void OnInitDialog();
  void OnCommand(int id, int code);
  LRESULT OnNotify(const NMHDR& header);
  void OnSize(int cx, int cy);
  void OnDropFiles(HDROP drop);
  void RestoreSettings();
  bool LoadFile(const std::filesystem::path& path);
  void BrowseDataFile();
  void ShowListMenu();
  void RunCheckCommand(int command);
  void ToggleCheck(int row);
  void OnOK();
  void SetupButtons();
  Messages& Msg();
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  std::string ItemText(int id) const;
  int Scaled(int pixels) const;

  MainDialogServices services_;
  HWND hwnd_ = nullptr;
  HWND tooltip_ = nullptr;
  bool modal_ = false;
  bool ended_ = false;
  bool waiting_ = false;
  RECT initialRect_{};
  CompanyTable table_;
  GenerationSettings settings_;
  std::unique_ptr<CompanyList> list_;
  ColorButton colours_[2];
  std::unique_ptr<BoxMessages> ownMessages_;
  std::unique_ptr<BarProgress> progress_;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
};

}  // namespace rimbalo::win32
