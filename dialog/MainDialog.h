#pragma once
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/CompanyTable.h"
#include "dialog/CompanyListControl.h"
#include "dialog/DialogWindow.h"
#include "dialog/PreviewWindow.h"
#include "generate/GenerationRun.h"
#include "render/FontCatalogue.h"
#include "settings/Profile.h"
#include "shared/GenerationSettings.h"
#include "shared/Messages.h"

namespace rimbalo {

// A rectangle in pixels; right and bottom are exclusive.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  // Zero or negative width or height.
  bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
};

// A size in pixels.
struct Size {
  int width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// New sizes of the progress bar and the company list after a resize; places stay.
struct ResizedControls {
  Size progress;
  Size list;
};

// The index a three-button radio group stores: 1 for the second, else 2 for the third,
// else 0.
int RadioIndex(bool secondChecked, bool thirdChecked);

// What a run reaches besides the window: the progress bar, the desktop, and the backend,
// chosen anew for every run so an application installed meanwhile is found.
struct RunEnvironment {
  Progress& progress;
  Shell& shell;
  std::function<std::unique_ptr<SpreadsheetBackend>()> chooseBackend;
  std::vector<std::filesystem::path> dataFolders;  // "Org.xlsx" and "sample.csv", in order
  // Where the job runs: a thread of the front-end's, so the window stays painted and can
  // stop it; none runs it in place. Must outlive the core.
  JobRunner* runner = nullptr;
};

// The main window's core (views: CTovariDlg in Qt, Win32MainWindow; data: main_dialog).
// Every decision of the main window (dialog 102), free of any toolkit: restoring and
// storing the options, loading a file, the check commands, the drop rule, the size rules
// and the run. A front-end builds the controls, implements `DialogWindow` and
// `CompanyListControl`, and forwards the user's acts here.
class MainDialog : private RunWindow {
 public:
  MainDialog(DialogWindow& window, CompanyListControl& list, Profile& profile, Messages& messages,
             RunEnvironment environment);
  ~MainDialog() override;

  // After the controls exist: records the window's rectangle at opening (screen pixels)
  // and restores the stored options, data file and check flags. `now` makes the as-of
  // default.
  void OnInitDialog(const Rect& windowRect, const std::tm& now);
  // Records the margins the resize rule keeps, from the layout at opening: the client
  // area cx × cy, the progress bar's rectangle and the list's size. Without it the rule
  // keeps fixed margins.
  void MeasureMargins(int cx, int cy, const Rect& progressClient, Size list);
  // Puts the stored options into the controls, loads the last data file and its checks.
  void RestoreSettings(const std::tm& now);
  // Stores the check flags, the path and the options, and leaves the options in
  // `settings`; the run button does it once its two refusals have passed.
  void SaveSettings(GenerationSettings& settings);
  // The options as the controls show them now.
  RunOptions OptionsShown() const;

  // The run button: the refusals, then the run. True when it completed (the window has
  // then been closed). The one entry point of a run.
  bool OnOK();
  // 終了 (IDCANCEL), Escape and the close box: true when the window may close; during a
  // run they ask the run to stop after the company in hand instead (中止).
  bool OnCancel();
  // Whether a run's job is going on; the window then takes no input but 中止.
  bool Running() const { return running_; }

  // Loads `path` into the list as the browse button and a drop do: rows unchecked, the
  // path shown in the data-file box on success. The reader shows its own failures.
  bool LoadFile(const std::filesystem::path& path);
  // The browse button: asks the window for a file and loads it; a cancel changes nothing.
  void BrowseDataFile();
  // Files dropped on the window, in the drop's order (an empty path stands for an entry
  // that is no local file): loads the first that is not a folder, of at most 100.
  void OnDropFiles(std::span<const std::filesystem::path> entries);
  // Files named on the command line: loaded as a drop loads them, except that a command
  // line of folders alone is told, not passed over.
  void OpenCommandLineFiles(std::span<const std::filesystem::path> entries);
  // The check buttons and the list menu's commands; false for any other id.
  bool OnCommand(int id);
  // A right-click in the list on row `row` (-1 below the last row): the list menu.
  void ShowListMenu(int row);
  // The user ticked or cleared a row's check box.
  void SetRowChecked(int row, bool checked);

  // The preview window the front-end shows pages in; none: no preview.
  void SetPreviewWindow(PreviewWindow* preview) { preview_ = preview; }
  // Opens the preview on row `row` (a double-click, or the list menu's プレビュー(V)).
  void OpenPreview(int row);
  // The list's current row is now `row` (-1: none): an open preview follows it.
  void OnCurrentRowChanged(int row);
  // The user changed control `id`: where it is the name position, the first month or the
  // as-of text, an open preview is drawn anew with the options shown.
  void OnControlChanged(int id);
  // The row an open preview shows, -1 when it is closed.
  int PreviewRow() const { return preview_ && preview_->IsOpen() ? previewRow_ : -1; }

  // The smallest the window may become: its size at opening; nothing before that is known.
  std::optional<Size> OnGetMinMaxInfo() const;
  // The new sizes for a client area of cx × cy, given the progress bar's rectangle in
  // client coordinates; never negative.
  ResizedControls OnSize(int cx, int cy, const Rect& progressClient) const;

  const CompanyTable& Table() const { return table_; }
  CompanyTable& Table() { return table_; }
  // The options of the last run started (its refusals included).
  const GenerationSettings& Settings() const { return settings_; }

 private:
  void SetRunButtonEnabled(bool enabled) override;
  void SetWaitCursor(bool waiting) override;
  void EndDialog() override;
  void SetRunning(bool running) override;

  DialogWindow& window_;
  CompanyListControl& list_;
  Profile& profile_;
  Messages& messages_;
  RunEnvironment environment_;
  Rect initialRect_;
  CompanyTable table_;
  GenerationSettings settings_;
  int rightMargin_;
  int bottomMargin_;
  // A run: its backend, kept until the job is done, and the user's wish to stop it.
  std::unique_ptr<SpreadsheetBackend> runBackend_;
  StopRequest stop_;
  bool running_ = false;
  // Lays out row `row` for the preview with the options shown and shows it there.
  void ShowPreview(int row);
  PreviewWindow* preview_ = nullptr;
  int previewRow_ = -1;
  std::shared_ptr<const render::FontCatalogue> previewFonts_;
};

}  // namespace rimbalo
