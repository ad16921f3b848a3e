/*
 * Builds the main dialog from template data and stands between Windows and the dialog core.
 * WM_INITDIALOG ties the window to its object, and OnInitDialog then makes the job runner, the
 * core, the preview and the list. Later messages go through DialogProc and HandleMessage to the
 * core, which works on the controls through the DialogWindow and CompanyListControl overrides
 * further down. Until core_ exists, DialogProc leaves messages to the default handling. Boxes the
 * core raises early wait in heldMessages_ until a posted message, a drop or a command releases
 * them.
 */
#include "win32/Win32MainWindow.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ComInit.h"
#include "base/WideText.h"
#include "dialog/DialogTemplate.h"
#include "generate/BackendChoice.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "settings/RegistryProfile.h"
#include "shared/DataFileLookup.h"
#include "win32/DialogTemplateEx.h"
#include "win32/HelpAbout.h"
#include "win32/ImageButtons.h"
#include "win32/TextRoom.h"

namespace rimbalo::win32 {
namespace {

using namespace main_dialog;

constexpr int kAppIcon = 128;

// The local time now.
std::tm LocalNow() {
  // The Microsoft localtime_s takes the result first and the time second, the reverse of the C
  // standard's function of that name.
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_s(&now, &t);
  return now;
}

// A window rectangle in the core's terms.
Rect ToRect(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// Posted at the end of WM_INITDIALOG: it arrives once the window is on screen.
constexpr UINT kReleaseMessages = WM_APP + 20;
// Posted when the window was asked for less than its smallest size: the window's size is
// given again, so a host window already made smaller (by a window manager that knows no
// minimum) follows it back.
constexpr UINT kRestoreMinimumSize = WM_APP + 21;

}  // namespace

// No window exists yet, so the message boxes and the bar start with a null handle; OnInitDialog
// gives both their real windows before the runner and the core are made.
Win32MainWindow::Win32MainWindow(Win32MainWindowServices services)
    : services_(std::move(services)),
      ownMessages_(nullptr, ExecutableBaseName()),
      progress_(nullptr) {}

Win32MainWindow::~Win32MainWindow() {
  // A job still going reads the core's table: it is stopped and waited for first.
  if (core_) core_->OnCancel();
  // Joins the job's thread. A box the job is waiting on is answered with None, so the join is not
  // held up by a question to the user.
  runner_.reset();
  core_.reset();
  // A modal dialog was already destroyed when DialogBoxIndirectParamW returned, so only a modeless
  // one is destroyed here. core_ is null by now, so DialogProc passes over the messages this
  // sends.
  if (hwnd_ && !modal_) DestroyWindow(hwnd_);
}

INT_PTR Win32MainWindow::RunModal(HINSTANCE instance) {
  // Set before the dialog starts, since the whole life of the window passes inside the call below
  // and Close reads the flag to decide whether to call EndDialog.
  modal_ = true;
  const DialogTemplateBytes bytes(MainDialogTemplate(), MainDialogFrame());
  return DialogBoxIndirectParamW(instance, bytes.Get(), nullptr, DialogProc,
                                 reinterpret_cast<LPARAM>(this));
}

// Leaves modal_ false: closing then only sets ended_, and the window itself stays until the
// destructor destroys it. The caller runs the message loop.
HWND Win32MainWindow::Create(HINSTANCE instance, HWND owner) {
  const DialogTemplateBytes bytes(MainDialogTemplate(), MainDialogFrame());
  return CreateDialogIndirectParamW(instance, bytes.Get(), owner, DialogProc,
                                    reinterpret_cast<LPARAM>(this));
}

// The object comes in as the creation parameter and is kept in DWLP_USER. Messages sent before
// WM_INITDIALOG, such as WM_SETFONT, find nothing there and get FALSE; so do those sent while
// OnInitDialog has not yet made the core.
INT_PTR CALLBACK Win32MainWindow::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<Win32MainWindow*>(lp);
    SetWindowLongPtrW(hwnd, DWLP_USER, lp);
    // Needed before OnInitDialog, because Item and the control calls there work on hwnd_.
    self->hwnd_ = hwnd;
    self->OnInitDialog();
    return TRUE;  // the focus goes to the first tab stop, the company list
  }
  auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  return self && self->core_ ? self->HandleMessage(msg, wp, lp) : FALSE;
}

INT_PTR Win32MainWindow::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      OnCommand(LOWORD(wp), HIWORD(wp));
      return TRUE;
    case WM_NOTIFY:
      // The return value of a dialog procedure only tells whether the message was handled; the
      // notification's own result has to be left in DWLP_MSGRESULT.
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, OnNotify(*reinterpret_cast<NMHDR*>(lp)));
      return TRUE;
    case WM_SIZE:
      OnSize(LOWORD(lp), HIWORD(lp));
      return TRUE;
    case WM_GETMINMAXINFO: {
      const std::optional<Size> min = core_->OnGetMinMaxInfo();
      if (!min) return FALSE;
      reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {min->width, min->height};
      return TRUE;
    }
    case WM_WINDOWPOSCHANGING:
      HoldMinimumSize(*reinterpret_cast<WINDOWPOS*>(lp));
      // The size was corrected in the WINDOWPOS itself; FALSE lets the default handling go on with
      // the corrected values.
      return FALSE;
    case kRestoreMinimumSize: {
      RECT window{};
      GetWindowRect(hwnd_, &window);
      // The size given is the one the window already has. SWP_FRAMECHANGED makes Windows go
      // through the frame calculation all the same, where an unchanged size alone could pass
      // without effect.
      SetWindowPos(hwnd_, nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      return TRUE;
    }
    case WM_CONTEXTMENU:
      // The menu key or Shift+F10 in the list (no point given): its menu for the focused
      // row, beside that row. A right-click comes as the list's NM_RCLICK.
      if (reinterpret_cast<HWND>(wp) != list_->Handle() || lp != -1) return FALSE;
      {
        // Without a focused row, keyboardMenuAt_ stays empty and TrackListMenu falls back to the
        // mouse position.
        const int row = list_->FocusedRow();
        RECT item{};
        if (row >= 0 && ListView_GetItemRect(list_->Handle(), row, &item, LVIR_LABEL)) {
          POINT at{item.left, item.bottom};
          ClientToScreen(list_->Handle(), &at);
          keyboardMenuAt_ = at;
        }
        core_->ShowListMenu(row);
        // TrackListMenu prefers this point to the cursor, so one left behind would put the next
        // right-click's menu beside the old row.
        keyboardMenuAt_.reset();
      }
      return TRUE;
    case WM_DROPFILES:
      // A drop can only land on a window that is on screen, so the held boxes are released before
      // the new files add their own messages.
      heldMessages_->Release();
      OnDropFiles(reinterpret_cast<HDROP>(wp));
      return TRUE;
    case kReleaseMessages:
      heldMessages_->Release();
      return TRUE;
    case WM_SETCURSOR:
      // Busy rather than wait, since the window still answers; 中止 keeps the arrow.
      if (!waiting_ || reinterpret_cast<HWND>(wp) == Item(kClose)) return FALSE;
      SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
      // A result of TRUE ends the cursor handling; otherwise the control under the mouse would set
      // its own cursor over this one.
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (const ColorButton* button = ColourButton(static_cast<int>(item->CtlID))) {
        button->Draw(*item);
      } else {
        return FALSE;
      }
      return TRUE;
    }
    case WM_CLOSE:
      Cancel();
      return TRUE;
    default:
      return FALSE;
  }
}

// The order matters, since each part is handed the ones before it: the messages and the bar go to
// the runner, the runner to the core's environment, the held messages to the core, and the core's
// table to the list.
void Win32MainWindow::OnInitDialog() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  bigIcon_ =
      static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  smallIcon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  if (bigIcon_) SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  if (smallIcon_) SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  SetWindowTextW(hwnd_, WideFromUtf8(FormatString(msg::kAppTitle, {})).c_str());
  DragAcceptFiles(hwnd_, TRUE);

  // Both objects are filled in place and passed on by reference below, so they have to stay
  // members that live as long as the runner and the core use them.
  ownMessages_ = BoxMessages(hwnd_, ExecutableBaseName());
  progress_ = BarProgress(Item(kProgress));
  for (const ComboItemInit& item : MainDialogTemplate().comboItems) {
    SendDlgItemMessageW(hwnd_, item.id, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(WideFromUtf8(item.text).c_str()));
  }
  for (const ColorButtonInit& init : MainDialogTemplate().colorButtons) {
    // An id in the template that ColourButton does not know is passed over.
    if (ColorButton* button = ColourButton(init.id)) *button = ColorButton(Item(init.id), init);
  }
  tooltip_ = SetupImageButtons(hwnd_, MainDialogTemplate().imageButtons);
  FitDialogToTextsAndScreen(hwnd_, MainDialogTemplate().width, MainDialogTemplate().height);
  // Comes after the fit, because it measures the bar and the list where they now stand.
  MakeRoomForBarText();
  // The runner and the holder share this object. A box asked for through the runner's Messages
  // goes straight to it and is not held back.
  Messages& messages = services_.messages ? *services_.messages : ownMessages_;
  runner_ = std::make_unique<Win32JobRunner>(messages, progress_);

  RunEnvironment environment{
      progress_, services_.shell ? *services_.shell : explorer_,
      services_.chooseBackend
          ? services_.chooseBackend
          : std::function<std::unique_ptr<SpreadsheetBackend>()>([] { return ChooseBackend(); }),
      DataFileFolders(services_.executableDir), runner_.get()};
  // The two bases are private, so only code inside the class can hand itself out as these
  // interfaces.
  DialogWindow& view = *this;
  CompanyListControl& list = *this;
  heldMessages_ = std::make_unique<HeldMessages>(messages);
  core_ = std::make_unique<MainDialog>(view, list, services_.profile, *heldMessages_,
                                       std::move(environment));
  // ownPreviewSection_ is declared before preview_ and so is destroyed after it; the preview keeps
  // using the section for its stored size and zoom.
  if (!services_.previewSection)
    ownPreviewSection_ = std::make_unique<RegistryProfile>(SettingsName(), L"Preview");
  preview_ = std::make_unique<Win32PreviewWindow>(
      services_.previewSection ? *services_.previewSection : *ownPreviewSection_, hwnd_);
  core_->SetPreviewWindow(preview_.get());
  // The table lives in the core: the list is made once the core exists.
  list_ = std::make_unique<CompanyList>(Item(kList), core_->Table());
  list_->CreateColumns();
  RECT window{};
  GetWindowRect(hwnd_, &window);
  // The list has to exist by now: Reload, FitColumnWidths and the other list overrides use list_
  // without checking it.
  core_->OnInitDialog(ToRect(window), services_.now ? services_.now() : LocalNow());
  // The margins beside and below the list as this window lays them out, in its own pixels,
  // so a resize keeps them.
  RECT client{}, bar{}, listRect{};
  GetClientRect(hwnd_, &client);
  GetWindowRect(Item(kProgress), &bar);
  // Treats the RECT as two points and turns its screen coordinates into client ones.
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&bar), 2);
  GetWindowRect(Item(kList), &listRect);
  core_->MeasureMargins(client.right, client.bottom, ToRect(bar),
                        Size{listRect.right - listRect.left, listRect.bottom - listRect.top});
  // Comes before the release is posted, so boxes raised while these files load are still held.
  if (!services_.commandLineFiles.empty()) core_->OpenCommandLineFiles(services_.commandLineFiles);
  PostMessageW(hwnd_, kReleaseMessages, 0, 0);
}

void Win32MainWindow::MakeRoomForBarText() {
  // A run's count is written on the bar in the window's font: the bar is made as tall as a
  // line of it (and its edges), and the list starts that much lower.
  HWND bar = Item(kProgress);
  HWND list = Item(kList);
  RECT barRect{}, listRect{};
  GetWindowRect(bar, &barRect);
  GetWindowRect(list, &listRect);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&barRect), 2);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&listRect), 2);
  const int needed = LineHeight(bar) + 2 * GetSystemMetrics(SM_CYEDGE);
  // With a text line of 16 pixels and edges of 2, 20 are needed; a bar of 14 gives an extra of 6.
  // A list from 100 to 300 then starts at 106 with a height of 194, so its bottom edge stays where
  // it was. A bar already tall enough is left alone, never shrunk.
  const int extra = needed - (barRect.bottom - barRect.top);
  if (extra <= 0) return;
  SetWindowPos(bar, nullptr, 0, 0, barRect.right - barRect.left, needed,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(list, nullptr, listRect.left, listRect.top + extra, listRect.right - listRect.left,
               std::max<int>(0, listRect.bottom - listRect.top - extra),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Gives nullptr for ids other than these two. Callers have to test for it unless, like the colour
// cases in OnCommand, they already know the id.
ColorButton* Win32MainWindow::ColourButton(int id) {
  if (id == kSalesColour) return &colours_[0];
  if (id == kProfitColour) return &colours_[1];
  return nullptr;
}

// The lookup itself changes nothing, so the const form can borrow it; the result is const again.
const ColorButton* Win32MainWindow::ColourButton(int id) const {
  return const_cast<Win32MainWindow*>(this)->ColourButton(id);
}

void Win32MainWindow::Cancel() {
  // A false answer leaves the window open, as when a run has only been asked to stop.
  if (core_->OnCancel()) Close(IDCANCEL);
}

// `result` is what RunModal returns: IDOK by way of EndDialog, IDCANCEL by way of Cancel.
void Win32MainWindow::Close(INT_PTR result) {
  ended_ = true;
  if (modal_) ::EndDialog(hwnd_, result);
}

void Win32MainWindow::OnDropFiles(HDROP drop) {
  std::vector<std::filesystem::path> entries;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  // The core looks at no more than 100; the names are whole, however long.
  for (UINT i = 0; i < count && i < 100; ++i) {
    // The length asked for first leaves out the ending NUL, hence the 1 more; the resize then cuts
    // the string to the characters copied. A path of 300 characters gets a buffer of 301 and ends
    // at 300.
    std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
    entries.emplace_back(name);
  }
  // Frees the drop handle, so it has to follow the last name read from it.
  DragFinish(drop);
  core_->OnDropFiles(entries);
}

// Each side is raised on its own: with a minimum of 800 by 600, a request for 700 by 650 becomes
// 800 by 650. Moves without a size, and minimised or maximised windows, are left as they are.
void Win32MainWindow::HoldMinimumSize(WINDOWPOS& pos) {
  if ((pos.flags & SWP_NOSIZE) || IsIconic(hwnd_) || IsZoomed(hwnd_)) return;
  const std::optional<Size> min = core_->OnGetMinMaxInfo();
  if (!min || (pos.cx >= min->width && pos.cy >= min->height)) return;
  pos.cx = std::max(pos.cx, min->width);
  pos.cy = std::max(pos.cy, min->height);
  PostMessageW(hwnd_, kRestoreMinimumSize, 0, 0);
}

void Win32MainWindow::OnSize(int cx, int cy) {
  HWND list = Item(kList);
  HWND bar = Item(kProgress);
  // The core is made a little before list_, so a WM_SIZE arriving between the two is ignored.
  if (!list || !bar || !list_) return;
  RECT barRect{};
  GetWindowRect(bar, &barRect);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&barRect), 2);
  // The core returns sizes only; both controls keep their top left corners.
  const ResizedControls sizes = core_->OnSize(cx, cy, ToRect(barRect));
  SetWindowPos(bar, nullptr, 0, 0, sizes.progress.width, sizes.progress.height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(list, nullptr, 0, 0, sizes.list.width, sizes.list.height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32MainWindow::OnCommand(int id, int code) {
  // The options a preview shows, as the user changes them.
  if ((code == CBN_SELCHANGE && id == kFirstMonth) || (code == EN_CHANGE && id == kNowText)) {
    core_->OnControlChanged(id);
    return;
  }
  // Buttons report BN_CLICKED (0), menu commands 0 as well; other notifications pass.
  if (code != BN_CLICKED) return;
  // These three count as changed options, not commands, and return before the held boxes are
  // released.
  if (id == kNameLeft || id == kNameCentre || id == kNameRight) {
    core_->OnControlChanged(id);
    return;
  }
  // Comes first, so what was held appears ahead of anything the command itself shows.
  heldMessages_->Release();
  switch (id) {
    case kClose:
      Cancel();
      return;
    case kAbout:
      ShowAboutDialog(hwnd_);
      return;
    case kHelp:
      ShowHelpDialog(hwnd_);
      return;
    case kSalesColour:
    case kProfitColour:
      ColourButton(id)->Choose();
      return;
    default:
      core_->OnCommand(id);
      return;
  }
}

LRESULT Win32MainWindow::OnNotify(const NMHDR& header) {
  if (header.idFrom != static_cast<UINT_PTR>(kList)) return 0;
  switch (header.code) {
    case LVN_GETDISPINFOW:
      // The answer is written into the notification's own structure, which is why the const is
      // cast away.
      list_->FillDisplayInfo(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
      return 0;
    case NM_CLICK:
    case NM_DBLCLK: {
      const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
      // A double-click arrives as NM_CLICK and then NM_DBLCLK. On a check box both toggle, so two
      // quick clicks leave it as it was; elsewhere on a row only the second opens the preview.
      const int row = list_->CheckBoxRowAt(click.ptAction);
      if (row >= 0) {
        ToggleCheck(row);
      } else if (header.code == NM_DBLCLK && click.iItem >= 0) {
        core_->OpenPreview(click.iItem);
      }
      return 0;
    }
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      // Only gaining the focus counts. When it moves from row 2 to row 5, the loss at row 2 is
      // reported too and is passed over, as are plain selection changes.
      if ((change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_FOCUSED) &&
          !(change.uOldState & LVIS_FOCUSED))
        core_->OnCurrentRowChanged(change.iItem);
      return 0;
    }
    case LVN_KEYDOWN:
      if (reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_SPACE) {
        const int row = list_->FocusedRow();
        if (row >= 0) ToggleCheck(row);
      }
      return 0;
    case NM_RCLICK: {
      POINT cursor{};
      GetCursorPos(&cursor);
      ScreenToClient(list_->Handle(), &cursor);
      LVHITTESTINFO hit{};
      hit.pt = cursor;
      // The hit test gives -1 where there is no row, and the core is told so.
      core_->ShowListMenu(ListView_HitTest(list_->Handle(), &hit));
      return 0;
    }
    default:
      return 0;
  }
}

void Win32MainWindow::ToggleCheck(int row) {
  // The check is kept in the core's table, so the list has to be told to repaint the row.
  core_->SetRowChecked(row, !core_->Table().IsChecked(row));
  ListView_RedrawItems(list_->Handle(), row, row);
}

std::string Win32MainWindow::Text(int id) const {
  HWND item = Item(id);
  std::wstring text(GetWindowTextLengthW(item) + 1, L'\0');
  // The length Windows reports may exceed the real one, so the string is cut to the count actually
  // copied; an empty control gives an empty string.
  text.resize(GetWindowTextW(item, text.data(), static_cast<int>(text.size())));
  return Utf8FromWide(text);
}

void Win32MainWindow::SetText(int id, const std::string& text) {
  SetDlgItemTextW(hwnd_, id, WideFromUtf8(text).c_str());
}

bool Win32MainWindow::IsChecked(int id) const {
  return IsDlgButtonChecked(hwnd_, id) == BST_CHECKED;
}

void Win32MainWindow::CheckRadioButton(int firstId, int lastId, int checkedId) {
  ::CheckRadioButton(hwnd_, firstId, lastId, checkedId);
}

int Win32MainWindow::ComboIndex(int id) const {
  // CB_GETCURSEL gives -1 when nothing is chosen, and that is returned unchanged.
  return static_cast<int>(SendDlgItemMessageW(hwnd_, id, CB_GETCURSEL, 0, 0));
}

void Win32MainWindow::SetComboIndex(int id, int index) {
  SendDlgItemMessageW(hwnd_, id, CB_SETCURSEL, index, 0);
}

void Win32MainWindow::SetEnabled(int id, bool enabled) {
  HWND item = Item(id);
  // A disabled control loses the focus and with it the keyboard: it goes on to the next
  // control that can take it (中止, while a run rests the others), so Escape still stops.
  if (!enabled && GetFocus() == item) SendMessageW(hwnd_, WM_NEXTDLGCTL, 0, FALSE);
  EnableWindow(item, enabled);
}

Colour Win32MainWindow::ColourOf(int id) const {
  const ColorButton* button = ColourButton(id);
  return button ? Colour::FromBgr(button->Color()) : Colour();
}

void Win32MainWindow::SetColour(int id, Colour colour) {
  if (ColorButton* button = ColourButton(id)) button->SetColor(colour.Bgr());
}

void Win32MainWindow::SetWaitCursor(bool waiting) {
  waiting_ = waiting;
  // Sets the cursor at once, since WM_SETCURSOR only comes when the mouse moves; waiting_ then
  // keeps it through later moves.
  SetCursor(LoadCursorW(nullptr, waiting ? IDC_APPSTARTING : IDC_ARROW));
}

void Win32MainWindow::EndDialog() {
  Close(IDOK);
}

std::string Win32MainWindow::ChooseDataFile() {
  if (chooseFile) return chooseFile();
  // Room for a long path: the manifest lets the program use them.
  std::wstring buffer(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hwnd_;
  // Pairs of a label and its patterns, each ended by a NUL, the list by one more.
  using namespace std::string_literals;
  std::wstring filter = WideFromUtf8(FormatString(msg::kDataFiles, {}));
  // The s suffix keeps the whole literal with its inner NULs; appended as a plain string it would
  // end at the first one, which here is its very first character.
  filter += L"\0*.csv;*.txt;*.xlsx;*.xlsm\0"s;
  filter += WideFromUtf8(FormatString(msg::kAllFiles, {}));
  filter += L" (*.*)\0*.*\0"s;
  const std::wstring title = WideFromUtf8(FormatString(msg::kChooseDataFile, {}));
  // The NUL that c_str() adds is the extra one that ends the list. The structure only points at
  // the filter, title and buffer, so all three have to live until the dialog returns.
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrTitle = title.c_str();
  // OFN_NOCHANGEDIR keeps the process's current folder, which browsing would otherwise move and
  // relative paths with it.
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // Cancelling and failing look the same to the caller: an empty text.
  if (!GetOpenFileNameW(&ofn)) return {};
  // Going through c_str() stops at the first NUL; the buffer itself is still 32768 characters
  // long.
  return Utf8FromWide(buffer.c_str());
}

int Win32MainWindow::TrackListMenu() {
  HMENU menu = CreatePopupMenu();
  for (const MenuItemTemplate& item : ListMenuTemplate()) {
    // Command 0 marks a separator. It is also what TrackPopupMenu returns when nothing is chosen,
    // so no real entry may use it.
    if (item.command == 0) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING, item.command, WideFromUtf8(item.text).c_str());
    }
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  if (keyboardMenuAt_) cursor = *keyboardMenuAt_;
  if (chooseMenuCommand) {
    DestroyMenu(menu);
    return chooseMenuCommand(cursor);
  }
  // TPM_RETURNCMD hands the choice back here and posts no WM_COMMAND, so the choice does not pass
  // through OnCommand.
  const int command = static_cast<int>(
      TrackPopupMenu(menu, TPM_CENTERALIGN | TPM_LEFTBUTTON | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                     cursor.x, cursor.y, 0, hwnd_, nullptr));
  DestroyMenu(menu);
  return command;
}

void Win32MainWindow::Reload() {
  list_->RowsChanged();
}

void Win32MainWindow::FitColumnWidths() {
  list_->FitColumnWidths();
}

void Win32MainWindow::RepaintRows() {
  list_->ChecksChanged();
}

std::vector<int> Win32MainWindow::SelectedRows() const {
  return list_->SelectedRows();
}

}  // namespace rimbalo::win32
