/*
 * Shows a company table in a virtual list view. The control is told just the number of rows, and
 * FillDisplayInfo supplies texts and check marks from the table as they are asked for, so a change
 * in the table shows only after RowsChanged or ChecksChanged. CreateColumns has to run before
 * FitColumnWidths, which sets widths on existing columns. The table is held by reference and must
 * outlive this object.
 */
#include "win32/CompanyList.h"

#include <algorithm>
#include <thread>

#include "base/WideText.h"
#include "dialog/ColumnHeader.h"
#include "dialog/ColumnWidths.h"

namespace rimbalo::win32 {
namespace {

// In pixels, and used until FitColumnWidths sets measured widths.
constexpr int kInitialWidth = 60;

// State image 1 is the empty box, 2 the ticked one.
UINT CheckStateImage(bool checked) {
  // The macro shifts the index into bits 12 to 15, so a ticked box is 2 << 12 = 0x2000.
  return INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
}

}  // namespace

CompanyList::CompanyList(HWND list, const CompanyTable& table) : list_(list), table_(table) {}

void CompanyList::CreateColumns() {
  ListView_SetExtendedListViewStyle(list_, LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES |
                                               LVS_EX_FULLROWSELECT | LVS_EX_FLATSB |
                                               LVS_EX_DOUBLEBUFFER);
  // The check boxes of a virtual list come from the table, asked row by row.
  ListView_SetCallbackMask(list_, LVIS_STATEIMAGEMASK);
  for (int c = 0; c < kColumnCount; ++c) {
    std::wstring header = c == 0 ? L"" : WideFromUtf8(ColumnHeader(c));
    LVCOLUMNW col{};
    col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    col.fmt = CellAlignment(c) == ColumnAlign::kLeft ? LVCFMT_LEFT : LVCFMT_RIGHT;
    col.cx = kInitialWidth;
    col.pszText = header.data();
    col.iSubItem = c;
    ListView_InsertColumn(list_, c, &col);
  }
  // Column 0 takes its header and centring last, once every column exists.
  std::wstring header = WideFromUtf8(ColumnHeader(0));
  LVCOLUMNW col{};
  // The width is left out of the mask, so the one given at insertion stays.
  col.mask = LVCF_FMT | LVCF_TEXT;
  col.fmt = LVCFMT_CENTER;
  col.pszText = header.data();
  ListView_SetColumn(list_, 0, &col);
}

void CompanyList::RowsChanged() {
  ListView_SetItemCountEx(list_, table_.RowCount(), 0);
  InvalidateRect(list_, nullptr, FALSE);
}

void CompanyList::ChecksChanged() {
  InvalidateRect(list_, nullptr, FALSE);
}

void CompanyList::FitColumnWidths() {
  HDC dc = GetDC(list_);
  // A device context from GetDC starts with the system font; without the list's own font every
  // width would be wrong.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list_, WM_GETFONT, 0, 0)));
  auto extent = [dc](const std::wstring& wide) {
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return static_cast<int>(size.cx);
  };
  TextMetrics metrics;
  metrics.measure = [&](std::string_view text) { return extent(WideFromUtf8(text)); };
  metrics.advance = [&](char32_t ch) {
    std::wstring wide;
    if (ch < 0x10000) {
      wide.push_back(static_cast<wchar_t>(ch));
    } else {
      // UTF-16 needs a surrogate pair above U+FFFF. For U+1F600 the offset is 0xF600, which gives
      // 0xD83D and 0xDE00.
      wide.push_back(static_cast<wchar_t>(0xD800 + ((ch - 0x10000) >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + ((ch - 0x10000) & 0x3FF)));
    }
    return static_cast<double>(extent(wide));
  };
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The em is the font's height without the space for accents: a height of 16 with 3 of internal
  // leading gives 13.
  metrics.emPixels = tm.tmHeight - tm.tmInternalLeading;
  // hardware_concurrency may answer 0 when the number is unknown, so at least one thread is asked
  // for.
  const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::vector<int> widths = rimbalo::FitColumnWidths(table_, metrics, threads);
  // Redrawing is off during the loop, so the list is painted once at the end and not after each
  // column.
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  for (int c = 0; c < kColumnCount; ++c) ListView_SetColumnWidth(list_, c, widths[c]);
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, TRUE);
  SelectObject(dc, old);
  ReleaseDC(list_, dc);
}

std::vector<int> CompanyList::SelectedRows() const {
  std::vector<int> rows;
  // The search begins after the index given, so -1 includes row 0 and passing the last hit moves
  // on. Rows come out in ascending order, and the list is empty when nothing is selected.
  for (int i = ListView_GetNextItem(list_, -1, LVNI_SELECTED); i >= 0;
       i = ListView_GetNextItem(list_, i, LVNI_SELECTED))
    rows.push_back(i);
  return rows;
}

int CompanyList::ColumnWidth(int column) const {
  return ListView_GetColumnWidth(list_, column);
}

void CompanyList::FillDisplayInfo(NMLVDISPINFOW& info) {
  LVITEMW& item = info.item;
  // A request for a row outside the table's present count is left unanswered.
  if (item.iItem < 0 || item.iItem >= table_.RowCount()) return;
  if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0 && item.iSubItem >= 0 &&
      item.iSubItem < kColumnCount) {
    cellBuffer_ = WideFromUtf8(table_.CellText(item.iItem, item.iSubItem));
    // The text goes into the control's own buffer, cut to cchTextMax - 1 characters and always
    // terminated.
    lstrcpynW(item.pszText, cellBuffer_.c_str(), item.cchTextMax);
  }
  if (item.mask & LVIF_STATE) {
    // Only the check box bits are replaced; the other state bits pass through unchanged.
    item.state =
        (item.state & ~LVIS_STATEIMAGEMASK) | CheckStateImage(table_.IsChecked(item.iItem));
    item.stateMask |= LVIS_STATEIMAGEMASK;
  }
}

int CompanyList::CheckBoxRowAt(POINT point) const {
  LVHITTESTINFO hit{};
  hit.pt = point;
  const int row = ListView_HitTest(list_, &hit);
  // A sub-item reports LVHT_ONITEM, which holds the state icon's bit among the others.
  return row >= 0 && (hit.flags & LVHT_ONITEM) == LVHT_ONITEMSTATEICON ? row : -1;
}

int CompanyList::FocusedRow() const {
  // Gives -1 when no row has the focus.
  return ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
}

}  // namespace rimbalo::win32
