#pragma once

namespace rimbalo::win32 {

// Control ids of dialog 102 the window code reaches.
enum : int {
  kRun = 1,
  kClose = 2,
  kList = 1000,
  kPathBox = 1001,
  kBrowse = 1002,
  kNameLeft = 1003,
  kNowText = 1006,
  kExcel = 1007,
  kPerCompany = 1010,
  kCheckAllButton = 1013,
  kUncheckAllButton = 1014,
  kProgress = 1015,
  kAbout = 1016,
  kHelp = 1017,
  kTabCode = 1018,
  kSalesColour = 1021,
  kProfitColour = 1022,
  kFirstMonth = 1023,
};

// Commands of menu 336.
enum : int {
  kCheckSelected = 343,
  kUncheckSelected = 344,
  kCheckAll = 345,
  kUncheckAll = 346,
  kInvertChecks = 347,
};

// Resource id of the application icon.
inline constexpr int kAppIcon = 128;

}  // namespace rimbalo::win32
