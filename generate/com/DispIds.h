#pragma once
#include <windows.h>

// The members of the spreadsheet application's object model a run calls, by their fixed
// dispatch ids, with the names they can be bound by when an id is not answered.

namespace rimbalo::com {

struct Member {
  DISPID id;  // DISPID_UNKNOWN: bound by name alone
  const wchar_t* name;
  bool lengthy = false;  // may take long: the longer time limit applies
};

inline constexpr Member kVersion{0x188, L"Version"};
inline constexpr Member kWorkbooks{0x23C, L"Workbooks"};
inline constexpr Member kOpen{0x783, L"Open", true};
inline constexpr Member kSheets{0x1E5, L"Sheets"};
inline constexpr Member kItem{0xAA, L"Item"};
inline constexpr Member kCopy{0x227, L"Copy", true};
inline constexpr Member kName{0x6E, L"Name"};
inline constexpr Member kTab{0x411, L"Tab"};
inline constexpr Member kColor{0x63, L"Color"};
inline constexpr Member kRange{0xC5, L"Range"};
inline constexpr Member kValue2{0x56C, L"Value2"};
inline constexpr Member kHorizontalAlignment{0x88, L"HorizontalAlignment"};
inline constexpr Member kSaveAs{0x785, L"SaveAs", true};
inline constexpr Member kExportAsFixedFormat{0x9BD, L"ExportAsFixedFormat", true};
inline constexpr Member kSaved{0x12A, L"Saved"};
inline constexpr Member kVisible{0x22E, L"Visible"};
inline constexpr Member kDisplayAlerts{0x157, L"DisplayAlerts"};
inline constexpr Member kHwnd{DISPID_UNKNOWN, L"Hwnd"};
inline constexpr Member kQuit{0x12E, L"Quit", true};

// Arguments left to the application's defaults, in the member's order.
inline constexpr int kOpenOmitted = 14;         // UpdateLinks .. CorruptLoad
inline constexpr int kSaveAsOmittedBefore = 5;  // FileFormat .. CreateBackup
inline constexpr int kSaveAsOmittedAfter = 5;   // ConflictResolution .. Local
inline constexpr int kExportOmitted = 7;        // Quality .. FixedFormatExtClassPtr
inline constexpr LONG kAccessModeDefault = 0;   // none of the named modes 1..3
inline constexpr LONG kFixedFormatPdf = 0;

}  // namespace rimbalo::com
