#include "dialog/MainDialog.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "base/Utf8Path.h"
#include "dialog/DialogTemplate.h"
#include "generate/PagePreview.h"
#include "generate/SheetFilling.h"
#include "load/DataFileLoad.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "settings/SettingsStore.h"
#include "shared/DataFileLookup.h"

namespace rimbalo {
namespace {

using namespace main_dialog;

// How many entries of a drop are looked at, at most.
constexpr size_t kMaxDropEntries = 100;

// The margins of the resize rule until measured, in pixels: what the client width leaves
// beside the list and the progress bar, and what is left below the list.
constexpr int kRightMargin = 18;
constexpr int kBottomMargin = 8;

// Shows refusal `id`: the run does not start.
bool Refuse(Messages& messages, int id) {
  ShowMessageById(messages, id, "", MessageStyle::Error);
  return false;
}

// The three radio buttons of one option, first to last.
struct RadioGroup {
  int first, second, third;
};
constexpr RadioGroup kNamePosGroup{kNameLeft, kNameCentre, kNameRight};
constexpr RadioGroup kFileTypeGroup{kOutputWorkbook, kOutputPdf, kOutputBoth};
constexpr RadioGroup kHouhouGroup{kPerCompany, kAllByCompany, kAllByKind};
constexpr RadioGroup kTabNameGroup{kTabCode, kTabCompanyName, kTabCodeAndName};

// Checks the button of `choice` in `group`.
template <class Choice>
void ShowChoice(DialogWindow& window, const RadioGroup& group, Choice choice) {
  const int ids[] = {group.first, group.second, group.third};
  window.CheckRadioButton(group.first, group.third, ids[ChoiceIndex(choice)]);
}

// The choice `group` shows, read as the stored index is read.
template <class Choice>
Choice ShownChoice(const DialogWindow& window, const RadioGroup& group) {
  return ChoiceFromIndex<Choice>(
      RadioIndex(window.IsChecked(group.second), window.IsChecked(group.third)));
}

// Keeps what a load reports until the list shows what was loaded, so a box about the file
// stands over its rows (or the emptied list), not over the rows of the file before it.
// Questions need their answer at once and pass.
class AfterLoadMessages : public Messages {
 public:
  explicit AfterLoadMessages(Messages& target) : target_(target) {}
  MessageAnswer Show(const std::string& text, MessageStyle style) override {
    if (style == MessageStyle::Question) return target_.Show(text, style);
    held_.push_back({text, style});
    return MessageAnswer::Ok;
  }
  bool ListsEveryFailure() const override { return target_.ListsEveryFailure(); }
  void Release() {
    for (const auto& [text, style] : held_) target_.Show(text, style);
    held_.clear();
  }

 private:
  Messages& target_;
  std::vector<std::pair<std::string, MessageStyle>> held_;
};

}  // namespace

int RadioIndex(bool secondChecked, bool thirdChecked) {
  if (secondChecked) return 1;
  if (thirdChecked) return 2;
  return 0;
}

MainDialog::MainDialog(DialogWindow& window, CompanyListControl& list, Profile& profile,
                       Messages& messages, RunEnvironment environment)
    : window_(window),
      list_(list),
      profile_(profile),
      messages_(messages),
      environment_(std::move(environment)),
      rightMargin_(kRightMargin),
      bottomMargin_(kBottomMargin) {}

MainDialog::~MainDialog() {
  // A job still going ends after its company; the front-end waits for it before the core
  // goes.
  stop_.Request();
}

void MainDialog::OnInitDialog(const Rect& windowRect, const std::tm& now) {
  initialRect_ = windowRect;
  RestoreSettings(now);
}

void MainDialog::MeasureMargins(int cx, int cy, const Rect& progressClient, Size list) {
  rightMargin_ = std::max(0, cx - list.width);
  bottomMargin_ = std::max(0, cy - progressClient.bottom - list.height);
}

void MainDialog::RestoreSettings(const std::tm& now) {
  const RestoredSettings r = ReadSettings(profile_, environment_.dataFolders, now);
  const RunOptions& o = r.options;
  ShowChoice(window_, kNamePosGroup, o.NamePos);
  window_.SetComboIndex(kFirstMonth, o.FirstMon - 1);
  ShowChoice(window_, kFileTypeGroup, o.FileType);
  ShowChoice(window_, kHouhouGroup, o.Houhou);
  ShowChoice(window_, kTabNameGroup, o.TabName);
  settings_.TabCol1 = o.TabCol1;
  window_.SetColour(kSalesColour, o.TabCol1);
  settings_.TabCol2 = o.TabCol2;
  window_.SetColour(kProfitColour, o.TabCol2);
  if (r.dataFile) LoadFile(*r.dataFile);
  if (r.storedCount > 0 && r.storedFlags) {
    table_.ApplyStoredChecks(r.storedCount, *r.storedFlags);
    list_.RepaintRows();
  }
  window_.SetText(kNowText, o.NowText);
}

RunOptions MainDialog::OptionsShown() const {
  RunOptions o;
  o.NamePos = ShownChoice<NamePosition>(window_, kNamePosGroup);
  o.FirstMon = window_.ComboIndex(kFirstMonth) + 1;
  o.NowText = window_.Text(kNowText);
  o.FileType = ShownChoice<OutputKind>(window_, kFileTypeGroup);
  o.Houhou = ShownChoice<Arrangement>(window_, kHouhouGroup);
  o.TabName = ShownChoice<TabNaming>(window_, kTabNameGroup);
  o.TabCol1 = window_.ColourOf(kSalesColour);
  o.TabCol2 = window_.ColourOf(kProfitColour);
  return o;
}

void MainDialog::SaveSettings(GenerationSettings& settings) {
  const RunOptions shown = OptionsShown();
  WriteSettings(profile_, table_, window_.Text(kPathBox), shown);
  static_cast<RunOptions&>(settings) = shown;
}

bool MainDialog::OnOK() {
  if (running_) return false;
  if (table_.RowCount() == 0) return Refuse(messages_, msg::kNoRows);
  settings_.CheckedCount = table_.CheckedCount();
  if (settings_.CheckedCount == 0) return Refuse(messages_, msg::kNoneChecked);
  SaveSettings(settings_);
  // Chosen per run, so a spreadsheet application or LibreOffice installed while the window
  // is open is found; kept until the job is done.
  runBackend_ = environment_.chooseBackend();
  RunServices services{messages_,    environment_.progress,    environment_.shell,
                       *runBackend_, environment_.dataFolders, environment_.runner,
                       &stop_};
  return RunGeneration(table_, settings_, *this, services);
}

bool MainDialog::OnCancel() {
  if (!running_) return true;
  if (!stop_.Requested()) {
    stop_.Request();
    window_.SetText(kClose, FormatString(msg::kStopping, {}));
    window_.SetEnabled(kClose, false);
  }
  return false;
}

bool MainDialog::LoadFile(const std::filesystem::path& path) {
  const int rowsBefore = table_.RowCount();
  AfterLoadMessages messages(messages_);
  const bool loaded = LoadDataFile(path, table_, messages);
  if (loaded) {
    list_.Reload();
    window_.SetText(kPathBox, PathToUtf8(path));
    list_.FitColumnWidths();
    // Another file: an open preview follows its first company.
    if (PreviewRow() >= 0) {
      if (table_.RowCount() > 0) {
        ShowPreview(0);
      } else {
        preview_->Close();
      }
    }
  } else if (table_.RowCount() != rowsBefore) {
    list_.Reload();  // a read that failed half-way keeps what it read, widths as they were
  } else {
    list_.RepaintRows();
  }
  messages.Release();
  return loaded;
}

void MainDialog::BrowseDataFile() {
  const std::string chosen = window_.ChooseDataFile();
  if (chosen.empty()) return;
  LoadFile(PathFromUtf8(chosen));
}

void MainDialog::OnDropFiles(std::span<const std::filesystem::path> entries) {
  if (running_) return;  // the job reads the table
  const size_t count = std::min(entries.size(), kMaxDropEntries);
  for (size_t i = 0; i < count; ++i) {
    if (entries[i].empty()) continue;
    // An entry whose kind cannot be read counts as a file; the reader then says why not.
    std::error_code error;
    if (std::filesystem::is_directory(entries[i], error)) continue;
    LoadFile(entries[i]);
    return;
  }
}

void MainDialog::OpenCommandLineFiles(std::span<const std::filesystem::path> entries) {
  if (running_) return;
  for (const std::filesystem::path& entry : entries) {
    std::error_code error;
    if (entry.empty() || std::filesystem::is_directory(entry, error)) continue;
    LoadFile(entry);
    return;
  }
  // Nothing but folders: the reader tells the user the first one is a folder.
  for (const std::filesystem::path& entry : entries) {
    if (entry.empty()) continue;
    LoadFile(entry);
    return;
  }
}

bool MainDialog::OnCommand(int id) {
  // The job reads the table and the options; only 中止 is taken meanwhile.
  if (running_) return id != kClose;
  switch (id) {
    case kRun:
      OnOK();
      return true;
    case kBrowse:
      BrowseDataFile();
      return true;
    case list_menu::kCheckSelected:
      CheckSelected(table_, list_.SelectedRows());
      break;
    case list_menu::kUncheckSelected:
      UncheckSelected(table_, list_.SelectedRows());
      break;
    case kCheckAllButton:
    case list_menu::kCheckAll:
      CheckAll(table_);
      break;
    case kUncheckAllButton:
    case list_menu::kUncheckAll:
      UncheckAll(table_);
      break;
    case list_menu::kInvertChecks:
      InvertChecks(table_);
      break;
    case list_menu::kPreview: {
      const std::vector<int> rows = list_.SelectedRows();
      if (!rows.empty()) OpenPreview(rows.front());
      return true;
    }
    default:
      return false;
  }
  list_.RepaintRows();
  return true;
}

void MainDialog::ShowListMenu(int row) {
  if (row < 0 || row >= table_.RowCount()) return;
  const int command = window_.TrackListMenu();
  if (command != 0) OnCommand(command);
}

void MainDialog::SetRowChecked(int row, bool checked) {
  if (running_ || row < 0 || row >= table_.RowCount()) return;
  table_.SetChecked(row, checked);
}

void MainDialog::OpenPreview(int row) {
  if (!preview_ || row < 0 || row >= table_.RowCount()) return;
  ShowPreview(row);
}

void MainDialog::OnCurrentRowChanged(int row) {
  if (PreviewRow() < 0 || row < 0 || row >= table_.RowCount() || row == previewRow_) return;
  ShowPreview(row);
}

void MainDialog::OnControlChanged(int id) {
  const bool shown = id == kNameLeft || id == kNameCentre || id == kNameRight ||
                     id == kFirstMonth || id == kNowText;
  if (shown && !running_ && PreviewRow() >= 0) ShowPreview(previewRow_);
}

void MainDialog::ShowPreview(int row) {
  GenerationSettings settings;
  static_cast<RunOptions&>(settings) = OptionsShown();
  const DataFileSearch templateSearch = FindDataFile(kTemplateFileName, environment_.dataFolders);
  const std::string title = FormatString(msg::kPreviewTitle, {CompanyLabel(table_, row)});
  previewRow_ = row;
  if (!templateSearch.found) {
    preview_->Show(title, {}, FormatString(msg::kPreviewNoTemplate, {}));
    return;
  }
  settings.TemplatePath = *templateSearch.found;
  if (!previewFonts_) previewFonts_ = render::SystemFontCatalogue();
  const PreviewPages preview = LayOutPreview(table_, row, settings, *previewFonts_);
  std::string note;
  if (!preview.error.empty()) {
    note = FormatString(msg::kPreviewFailed, {preview.error});
  } else if (!preview.notDrawn.empty()) {
    note = FormatString(msg::kPreviewNotAllDrawn, {preview.notDrawn});
  }
  preview_->Show(title, preview.pages, note);
}

std::optional<Size> MainDialog::OnGetMinMaxInfo() const {
  if (initialRect_.IsEmpty()) return std::nullopt;
  return Size{initialRect_.Width(), initialRect_.Height()};
}

ResizedControls MainDialog::OnSize(int cx, int cy, const Rect& progressClient) const {
  // Below the margins (a minimised window) the controls keep a zero size.
  const int width = std::max(0, cx - rightMargin_);
  return {Size{width, progressClient.Height()},
          Size{width, std::max(0, cy - bottomMargin_ - progressClient.bottom)}};
}

void MainDialog::SetRunButtonEnabled(bool enabled) {
  window_.SetEnabled(kRun, enabled);
}

void MainDialog::SetWaitCursor(bool waiting) {
  window_.SetWaitCursor(waiting);
}

void MainDialog::EndDialog() {
  window_.EndDialog();
}

void MainDialog::SetRunning(bool running) {
  running_ = running;
  if (!running) runBackend_.reset();
  // Every control but 中止 and the bar rests while the job runs; the run button comes back
  // through SetRunButtonEnabled, and only when the window stays open.
  for (const ControlTemplate& control : MainDialogTemplate().controls) {
    if (control.id == kStaticId || control.id == kClose || control.id == kProgress) continue;
    if (!running && control.id == kRun) continue;
    window_.SetEnabled(control.id, !running);
  }
  window_.SetText(kClose,
                  running ? FormatString(msg::kStop, {}) : MainDialogTemplate().Find(kClose)->text);
  window_.SetEnabled(kClose, true);
}

}  // namespace rimbalo
