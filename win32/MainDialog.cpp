/*
 * Drives the application's main dialog, from building it out of the template data to starting a
 * generation run. DialogProc ties the window to its object and passes each later message to
 * HandleMessage, which sends commands, notifications, drops and resizes on to their own methods.
 * The company table is the shared state: loading a file fills it, the check commands change it,
 * and the list is told afterwards so that it shows the new state. Controls must exist before
 * settings are restored, so OnInitDialog creates the helpers first and calls RestoreSettings last.
 * A run takes the table, the settings and this object, through which it can save the settings,
 * change the cursor and close the window.
 */
#include "win32/MainDialog.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <ctime>

#include "app/DialogTemplate.h"
#include "app/SettingsStore.h"
#include "data/DataFileReader.h"
#include "generate/Utf8Path.h"
#include "generate/com/BackendChoice.h"
#include "generate/com/ComInit.h"
#include "generate/com/WideText.h"
#include "win32/ControlIds.h"
#include "win32/DialogTemplateEx.h"
#include "win32/HelpAbout.h"
#include "win32/RegistryProfile.h"

namespace rimbalo::win32 {
namespace {

// Folders count towards this limit too: a drop whose first 100 entries are all folders loads
// nothing, even if a file follows.
constexpr int kMaxDropEntries = 100;
constexpr wchar_t kTitle[] = L"Rimbalo(売上高・経常利益グラフ作成ソフト)";

// The local time now.
std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_s(&now, &t);
  return now;
}

}  // namespace

MainDialog::MainDialog(MainDialogServices services) : services_(std::move(services)) {}

// DialogBoxIndirectParamW has already destroyed a modal window by the time it returns, so only a
// modeless one is destroyed here. Messages sent during DestroyWindow still reach this object,
// whose members are alive until the body ends.
MainDialog::~MainDialog() {
  if (hwnd_ && !modal_) DestroyWindow(hwnd_);
}

// Blocks in Windows' own message loop and returns the value given to ::EndDialog: IDOK from
// EndDialog, IDCANCEL from the close command. modal_ is set first because those handlers read it
// while the call is still running.
INT_PTR MainDialog::RunModal(HINSTANCE instance) {
  modal_ = true;
  const DialogTemplateBytes bytes(MainDialogTemplate(), MainDialogFrame());
  return DialogBoxIndirectParamW(instance, bytes.Get(), nullptr, DialogProc,
                                 reinterpret_cast<LPARAM>(this));
}

// Returns at once, so the caller must pump messages. modal_ stays false: closing then only sets
// ended_, and the window lives on until the destructor.
HWND MainDialog::Create(HINSTANCE instance, HWND owner) {
  const DialogTemplateBytes bytes(MainDialogTemplate(), MainDialogFrame());
  return CreateDialogIndirectParamW(instance, bytes.Get(), owner, DialogProc,
                                    reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK MainDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<MainDialog*>(lp);
    // Windows hands over the object pointer only in WM_INITDIALOG, so it is kept in the window for
    // later messages. Those that come earlier, such as WM_SETFONT, find null there and get FALSE,
    // the default handling.
    SetWindowLongPtrW(hwnd, DWLP_USER, lp);
    // Must precede OnInitDialog, which finds every control through hwnd_.
    self->hwnd_ = hwnd;
    self->OnInitDialog();
    return TRUE;  // the focus goes to the first tab stop, the company list
  }
  auto* self = reinterpret_cast<MainDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  return self ? self->HandleMessage(msg, wp, lp) : FALSE;
}

// TRUE means the message is handled, FALSE leaves it to the dialog manager. A message whose result
// matters to its sender needs it stored in DWLP_MSGRESULT as well.
INT_PTR MainDialog::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      OnCommand(LOWORD(wp), HIWORD(wp));
      return TRUE;
    case WM_NOTIFY:
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, OnNotify(*reinterpret_cast<NMHDR*>(lp)));
      return TRUE;
    case WM_SIZE:
      OnSize(LOWORD(lp), HIWORD(lp));
      return TRUE;
    case WM_GETMINMAXINFO: {
      const int w = initialRect_.right - initialRect_.left;
      const int h = initialRect_.bottom - initialRect_.top;
      if (w <= 0 || h <= 0) return FALSE;
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      info->ptMinTrackSize = {w, h};
      return TRUE;
    }
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wp));
      return TRUE;
    case WM_SETCURSOR:
      // While waiting, each mouse move would otherwise bring the window's normal cursor back. The
      // TRUE stored as message result stops Windows from setting another one.
      if (!waiting_) return FALSE;
      SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      if (item->CtlType != ODT_MENU) return FALSE;
      MeasurePaletteItem(*item);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      // Tested before the control ids, since CtlID has no meaning for a menu item.
      if (item->CtlType == ODT_MENU) {
        DrawPaletteItem(*item);
      } else if (item->CtlID == kSalesColour) {
        colours_[0].Draw(*item);
      } else if (item->CtlID == kProfitColour) {
        colours_[1].Draw(*item);
      } else {
        return FALSE;
      }
      return TRUE;
    }
    case WM_DPICHANGED:
      return FALSE;  // Windows rescales a dialog built from a template itself
    case WM_CLOSE:
      OnCommand(IDCANCEL, BN_CLICKED);
      return TRUE;
    default:
      return FALSE;
  }
}

void MainDialog::OnInitDialog() {
  // The size at opening is the smallest the window may become.
  GetWindowRect(hwnd_, &initialRect_);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  bigIcon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXICON),
                                           GetSystemMetrics(SM_CYICON), 0));
  smallIcon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  if (bigIcon_) SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  if (smallIcon_) SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  SetWindowTextW(hwnd_, kTitle);
  DragAcceptFiles(hwnd_, TRUE);

  progress_ = std::make_unique<BarProgress>(Item(kProgress));
  // The list works on table_ itself, so later changes to the table need only a notice to the list.
  // It must exist before RestoreSettings, which may load a file and set checks.
  list_ = std::make_unique<CompanyList>(Item(kList), table_);
  list_->CreateColumns();
  for (const ComboItemInit& item : MainDialogTemplate().comboItems) {
    SendDlgItemMessageW(hwnd_, item.id, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(com::WideFromUtf8(item.text).c_str()));
  }
  colours_[0] = ColorButton(Item(kSalesColour), 5);
  colours_[1] = ColorButton(Item(kProfitColour), 5);
  SetupButtons();
  RestoreSettings();
}

void MainDialog::SetupButtons() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
                             nullptr, instance, nullptr);
  // Setting a maximum width also turns on multi-line tips; without it a tip stays on one line.
  SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 600);
  for (const ImageButtonInit& b : MainDialogTemplate().imageButtons) {
    HWND button = Item(b.id);
    const std::wstring name = com::WideFromUtf8(b.image);
    // A picture that cannot be loaded leaves the button as it was; its tool tip is still added.
    if (HICON icon = static_cast<HICON>(
            LoadImageW(instance, name.c_str(), IMAGE_ICON, Scaled(b.imageWidth),
                       Scaled(b.imageHeight), LR_DEFAULTCOLOR)))
      SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    std::wstring tip = com::WideFromUtf8(b.tooltip);
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    // uId holds the button's window handle, not a number, and the tool tip subclasses the button
    // to see the mouse itself, so no message loop has to relay events.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = hwnd_;
    info.uId = reinterpret_cast<UINT_PTR>(button);
    info.lpszText = tip.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
}

// Converts a length at 96 DPI to the window's DPI, rounded to the nearest pixel: 18 stays 18 at 96
// DPI and becomes 27 at 144.
int MainDialog::Scaled(int pixels) const {
  return MulDiv(pixels, static_cast<int>(GetDpiForWindow(hwnd_)), USER_DEFAULT_SCREEN_DPI);
}

// Made at first use, not in the constructor, because the boxes need hwnd_ as owner and it is null
// until the dialog opens.
Messages& MainDialog::Msg() {
  if (services_.messages) return *services_.messages;
  if (!ownMessages_) ownMessages_ = std::make_unique<BoxMessages>(hwnd_, ExecutableBaseName());
  return *ownMessages_;
}

// The buffer has one place more than the text for the terminating null, which the resize then
// drops: "abc" takes 4 places, 3 are copied and 3 remain. An empty control gives an empty string.
std::string MainDialog::ItemText(int id) const {
  HWND item = Item(id);
  std::wstring text(GetWindowTextLengthW(item) + 1, L'\0');
  text.resize(GetWindowTextW(item, text.data(), static_cast<int>(text.size())));
  return com::Utf8FromWide(text);
}

void MainDialog::RestoreSettings() {
  const std::tm now = services_.now ? services_.now() : LocalNow();
  const RestoredSettings r = ReadSettings(services_.profile, services_.executableDir, now);
  const DialogOptions& o = r.options;
  // Each radio group has three consecutive ids, and the stored option is the offset from the
  // first: NamePos 1 checks kNameLeft + 1.
  CheckRadioButton(hwnd_, kNameLeft, kNameLeft + 2, kNameLeft + o.NamePos);
  // Months count from 1 and combo entries from 0, so month 4 selects entry 3. SaveSettings adds
  // the 1 back.
  SendDlgItemMessageW(hwnd_, kFirstMonth, CB_SETCURSEL, o.FirstMon - 1, 0);
  CheckRadioButton(hwnd_, kExcel, kExcel + 2, kExcel + o.FileType);
  CheckRadioButton(hwnd_, kPerCompany, kPerCompany + 2, kPerCompany + o.Houhou);
  CheckRadioButton(hwnd_, kTabCode, kTabCode + 2, kTabCode + o.TabName);
  settings_.TabCol1 = o.TabCol1;
  colours_[0].SetColor(o.TabCol1);
  settings_.TabCol2 = o.TabCol2;
  colours_[1].SetColor(o.TabCol2);
  // The file comes before the stored checks, which need its rows in the table to apply to.
  if (r.dataFile) LoadFile(*r.dataFile);
  if (r.storedCount > 0 && r.storedFlags) {
    table_.ApplyStoredChecks(r.storedCount, *r.storedFlags);
    list_->ChecksChanged();
  }
  SetDlgItemTextW(hwnd_, kNowText, com::WideFromUtf8(o.NowText).c_str());
}

// Reads the options back from the controls, the reverse of RestoreSettings, so what is stored is
// what the window shows at the time of the call.
void MainDialog::SaveSettings(GenerationSettings& settings) {
  auto checked = [this](int id) { return IsDlgButtonChecked(hwnd_, id) == BST_CHECKED; };
  DialogOptions o;
  o.Path = ItemText(kPathBox);
  // Only the second and third buttons are asked about; the first is implied when neither is
  // checked.
  o.NamePos = RadioIndex(checked(kNameLeft + 1), checked(kNameLeft + 2));
  // With nothing selected CB_GETCURSEL returns -1, which makes FirstMon 0.
  o.FirstMon = static_cast<int>(SendDlgItemMessageW(hwnd_, kFirstMonth, CB_GETCURSEL, 0, 0)) + 1;
  o.NowText = ItemText(kNowText);
  o.FileType = RadioIndex(checked(kExcel + 1), checked(kExcel + 2));
  o.Houhou = RadioIndex(checked(kPerCompany + 1), checked(kPerCompany + 2));
  o.TabName = RadioIndex(checked(kTabCode + 1), checked(kTabCode + 2));
  o.TabCol1 = colours_[0].Color();
  o.TabCol2 = colours_[1].Color();
  WriteSettings(services_.profile, table_, o, settings);
}

void MainDialog::SetRunButtonEnabled(bool enabled) {
  EnableWindow(Item(kRun), enabled);
}

void MainDialog::SetWaitCursor(bool waiting) {
  waiting_ = waiting;
  // Changes the cursor at once; the flag alone would show only at the next mouse move, when
  // WM_SETCURSOR arrives.
  SetCursor(LoadCursorW(nullptr, waiting ? IDC_WAIT : IDC_ARROW));
}

void MainDialog::EndDialog() {
  ended_ = true;
  // The leading :: is needed, since the plain name would call this method again.
  if (modal_) ::EndDialog(hwnd_, IDOK);
}

bool MainDialog::LoadFile(const std::filesystem::path& path) {
  SetWaitCursor(true);
  const int rowsBefore = table_.RowCount();
  const bool loaded = LoadDataFile(path, table_, Msg());
  if (loaded) {
    list_->RowsChanged();
    // Only a successful load changes the path box, so after a failure it still names the earlier
    // file.
    SetDlgItemTextW(hwnd_, kPathBox, path.wstring().c_str());
    list_->FitColumnWidths();
  } else if (table_.RowCount() != rowsBefore) {
    list_->RowsChanged();  // a read that failed half-way keeps what it read
  }
  SetWaitCursor(false);
  return loaded;
}

void MainDialog::BrowseDataFile() {
  std::filesystem::path chosen;
  if (chooseFile) {
    chosen = chooseFile();
  } else {
    // Room for a long path: the manifest lets the program use them.
    std::wstring buffer(32768, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd_;
    // Pairs of label and pattern, each ended by a null. The list itself ends with an empty string,
    // made by the written last null and the one the literal adds.
    ofn.lpstrFilter = L"読込みファイル\0*.csv;*.txt\0全てのファイル (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = L"ファイルを指定";
    // OFN_NOCHANGEDIR keeps browsing from moving the program's current directory, on which
    // relative paths depend.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // c_str() ends the path at its first null; assigning the buffer itself would take all 32768
    // characters.
    if (GetOpenFileNameW(&ofn)) chosen = buffer.c_str();
  }
  if (chosen.empty()) return;
  LoadFile(chosen);
}

// Loads the first entry that is not a folder and ignores the rest. An entry whose attributes
// cannot be read is not taken for a folder, so it goes to LoadFile too.
void MainDialog::OnDropFiles(HDROP drop) {
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count && i < kMaxDropEntries; ++i) {
    // The whole name, however long: a cut name could only fail to open.
    std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      continue;
    // The name is already copied, so the drop's memory can be released before the load, which may
    // take long or show a message. Both ways out of this method release it once.
    DragFinish(drop);
    LoadFile(std::filesystem::path(name));
    return;
  }
  DragFinish(drop);
}

void MainDialog::OnSize(int cx, int cy) {
  HWND list = Item(kList);
  HWND bar = Item(kProgress);
  // WM_SIZE can arrive before OnInitDialog has created the list.
  if (!list || !bar || !list_) return;
  RECT barRect{};
  GetWindowRect(bar, &barRect);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&barRect), 2);
  RECT listRect{};
  GetWindowRect(list, &listRect);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&listRect), 2);
  // At 96 DPI a client width of 600 gives 582. A minimised window reports a size of 0, which the
  // limit keeps from turning negative.
  const int width = std::max(0, cx - Scaled(18));
  SetWindowPos(bar, nullptr, 0, 0, width, barRect.bottom - barRect.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The list keeps its top and takes the height left below the bar: with a client height of 500
  // and the bar's bottom at 100, 500 - 8 - 100 = 392 at 96 DPI.
  SetWindowPos(list, nullptr, 0, 0, width, std::max<int>(0, cy - Scaled(8) - barRect.bottom),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainDialog::OnCommand(int id, int code) {
  switch (id) {
    case kRun:
      if (code == BN_CLICKED) OnOK();
      return;
    case kClose:
      if (code == BN_CLICKED) {
        ended_ = true;
        if (modal_) ::EndDialog(hwnd_, IDCANCEL);
      }
      return;
    case kBrowse:
      if (code == BN_CLICKED) BrowseDataFile();
      return;
    case kCheckAllButton:
      if (code == BN_CLICKED) RunCheckCommand(kCheckAll);
      return;
    case kUncheckAllButton:
      if (code == BN_CLICKED) RunCheckCommand(kUncheckAll);
      return;
    case kCheckSelected:
    case kUncheckSelected:
    case kCheckAll:
    case kUncheckAll:
    case kInvertChecks:
      // A menu choice arrives with code 0, an accelerator with 1.
      if (code == 0) RunCheckCommand(id);
      return;
    case kAbout:
      if (code == BN_CLICKED) ShowAboutDialog(hwnd_);
      return;
    case kHelp:
      if (code == BN_CLICKED) ShowHelpDialog(hwnd_);
      return;
    case kSalesColour:
    case kProfitColour:
      if (code == BN_CLICKED) colours_[id == kSalesColour ? 0 : 1].Choose();
      return;
    default:
      return;
  }
}

LRESULT MainDialog::OnNotify(const NMHDR& header) {
  if (header.idFrom != kList) return 0;
  switch (header.code) {
    case LVN_GETDISPINFOW:
      // The list view reads the answer from the structure it sent, so the notification has to be
      // written to although the header is passed as const.
      list_->FillDisplayInfo(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
      return 0;
    case NM_CLICK:
    // The second of two quick clicks comes as NM_DBLCLK, not NM_CLICK; without this case its
    // toggle would be lost.
    case NM_DBLCLK: {
      const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
      const int row = list_->CheckBoxRowAt(click.ptAction);
      if (row >= 0) ToggleCheck(row);
      return 0;
    }
    case LVN_KEYDOWN: {
      const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
      if (key.wVKey == VK_SPACE) {
        const int row = list_->FocusedRow();
        if (row >= 0) ToggleCheck(row);
      }
      return 0;
    }
    case NM_RCLICK:
      ShowListMenu();
      return 0;
    default:
      return 0;
  }
}

void MainDialog::ToggleCheck(int row) {
  if (row >= table_.RowCount()) return;
  table_.SetChecked(row, !table_.IsChecked(row));
  // The other rows are unchanged, so just this one is repainted.
  ListView_RedrawItems(list_->Handle(), row, row);
}

void MainDialog::ShowListMenu() {
  POINT cursor{};
  GetCursorPos(&cursor);
  POINT client = cursor;
  ScreenToClient(list_->Handle(), &client);
  LVHITTESTINFO hit{};
  hit.pt = client;
  // A right click beside the rows opens no menu.
  if (ListView_HitTest(list_->Handle(), &hit) < 0) return;
  HMENU menu = CreatePopupMenu();
  for (const MenuItemTemplate& item : ListMenuTemplate()) {
    if (item.command == 0) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING, item.command, com::WideFromUtf8(item.text).c_str());
    }
  }
  // Without TPM_RETURNCMD the choice reaches hwnd_ as WM_COMMAND and goes through OnCommand to
  // RunCheckCommand. The call returns once the menu has closed, so it can be destroyed right
  // after.
  TrackPopupMenu(menu, TPM_CENTERALIGN | TPM_LEFTBUTTON | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0,
                 hwnd_, nullptr);
  DestroyMenu(menu);
}

void MainDialog::RunCheckCommand(int command) {
  const std::vector<int> selected = list_->SelectedRows();
  switch (command) {
    case kCheckSelected:
      CheckSelected(table_, selected);
      break;
    case kUncheckSelected:
      UncheckSelected(table_, selected);
      break;
    case kCheckAll:
      CheckAll(table_);
      break;
    case kUncheckAll:
      UncheckAll(table_);
      break;
    case kInvertChecks:
      InvertChecks(table_);
      break;
    default:
      return;
  }
  // Reached only after a known command has changed the table; any other id returns above without a
  // notice to the list.
  list_->ChecksChanged();
}

void MainDialog::OnOK() {
  // COM on the thread that drives the spreadsheet application: this one.
  EnsureComInitialised();
  // Each run gets its own backend, released when this method returns.
  std::unique_ptr<SpreadsheetBackend> backend =
      services_.makeBackend ? services_.makeBackend() : ChooseBackend();
  ExplorerShell explorer;
  // Holds references to the backend and perhaps to the local explorer, so it must not be used
  // after this method ends.
  RunServices run{Msg(), *progress_, services_.shell ? *services_.shell : explorer, *backend,
                  services_.executableDir};
  RunGeneration(table_, settings_, *this, run);
}

}  // namespace rimbalo::win32
