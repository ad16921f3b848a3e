#include "generate/com/ComModel.h"

#include <system_error>

#include "base/WideText.h"
#include "generate/AutomationError.h"
#include "generate/com/DispatchCall.h"
#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo::com {

ComApplication::ComApplication(std::unique_ptr<ComApartment> apartment, DispatchRef application,
                               std::unique_ptr<ComSession> session)
    : apartment_(std::move(apartment)),
      filter_(session->Limits().busy),
      session_(std::move(session)),
      application_(std::move(application)) {}

ComApplication::~ComApplication() {
  application_.Reset();
  session_->LetInstanceGo(toldToQuit_);
}

void ComApplication::Claim(const std::set<DWORD>& runningBefore) {
  HWND window = nullptr;
  try {
    Variant handle = Invoke(session_.get(), application_, kHwnd, CallKind::Get);
    if (SUCCEEDED(VariantChangeType(handle.Get(), handle.Get(), 0, VT_I4)))
      window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(V_I4(handle.Get())));
  } catch (const AutomationError&) {
    // Without its window the instance is driven all the same, only it cannot be ended.
  }
  bool refused = false;
  session_->Adopt(InstanceProcess::Claim(window, runningBefore, &refused));
  if (refused) {
    application_.Reset();
    throw AutomationError(FormatString(msg::kNotOurInstance, {}));
  }
  // A prompt nobody sees would hold the run; the time limits end it if one comes anyway.
  std::vector<Variant> args;
  args.push_back(Variant::Bool(false));
  try {
    Invoke(session_.get(), application_, kDisplayAlerts, CallKind::Put, std::move(args));
  } catch (const AutomationError&) {
  }
}

void ComApplication::WatchForStop(std::function<bool()> stopRequested) {
  session_->WatchForStop(std::move(stopRequested));
}

std::string ComApplication::GetVersion() {
  Variant version = Invoke(session_.get(), application_, kVersion, CallKind::Get);
  // A version that is not text reads as no number, which the job refuses.
  if (V_VT(version.Get()) != VT_BSTR &&
      FAILED(VariantChangeType(version.Get(), version.Get(), 0, VT_BSTR))) {
    return {};
  }
  BSTR text = V_BSTR(version.Get());
  return text ? Utf8FromWide({text, SysStringLen(text)}) : std::string();
}

std::unique_ptr<Workbooks> ComApplication::GetWorkbooks() {
  return std::make_unique<ComWorkbooks>(
      session_.get(), InvokeForObject(session_.get(), application_, kWorkbooks, CallKind::Get));
}

void ComApplication::PutVisible(bool visible) {
  std::vector<Variant> args;
  args.push_back(Variant::Bool(visible));
  Invoke(session_.get(), application_, kVisible, CallKind::Put, std::move(args));
}

void ComApplication::Quit() {
  Invoke(session_.get(), application_, kQuit, CallKind::Method);
  toldToQuit_ = true;
}

std::unique_ptr<Workbook> ComWorkbooks::Open(const std::filesystem::path& file) {
  std::vector<Variant> args;
  args.push_back(Variant::Path(file));
  for (int i = 0; i < kOpenOmitted; ++i) args.push_back(Variant::Omitted());
  return std::make_unique<ComWorkbook>(
      session_, InvokeForObject(session_, workbooks_, kOpen, CallKind::Method, std::move(args)));
}

namespace {

// Throws AutomationError naming `file` when something already stands there.
void RefuseExisting(const std::filesystem::path& file, int messageId) {
  // The error code overload keeps file system errors from being thrown. symlink_status does not
  // follow links, so a link whose target is gone still counts as taken. A status that cannot be
  // read gives file_type::none and lets the call go on to the application.
  std::error_code ec;
  const auto type = std::filesystem::symlink_status(file, ec).type();
  if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none) {
    throw AutomationError(FormatString(messageId, {Utf8FromWide(file.wstring())}));
  }
}

// Removes what the application left at `file` when it was ended while writing it; the
// file did not exist before (it was refused then), so nothing of the user's goes.
void RemoveCutFile(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

// Appends `count` omitted arguments.
void AppendOmitted(std::vector<Variant>& args, int count) {
  for (int i = 0; i < count; ++i) args.push_back(Variant::Omitted());
}

}  // namespace

std::unique_ptr<Sheets> ComWorkbook::GetSheets() {
  return std::make_unique<ComSheets>(session_,
                                     InvokeForObject(session_, workbook_, kSheets, CallKind::Get));
}

void ComWorkbook::SaveAs(const std::filesystem::path& file) {
  RefuseExisting(file, msg::kSaveTargetTaken);
  std::vector<Variant> args;
  args.push_back(Variant::Path(file));
  AppendOmitted(args, kSaveAsOmittedBefore);
  args.push_back(Variant::Int32(kAccessModeDefault));
  AppendOmitted(args, kSaveAsOmittedAfter);
  try {
    Invoke(session_, workbook_, kSaveAs, CallKind::Method, std::move(args));
  } catch (const ApplicationUnusable&) {
    RemoveCutFile(file);
    throw;
  }
}

void ComWorkbook::ExportAsFixedFormat(const std::filesystem::path& file) {
  RefuseExisting(file, msg::kPdfTargetExists);
  std::vector<Variant> args;
  args.push_back(Variant::Int32(kFixedFormatPdf));
  args.push_back(Variant::Path(file));
  AppendOmitted(args, kExportOmitted);
  try {
    Invoke(session_, workbook_, kExportAsFixedFormat, CallKind::Method, std::move(args));
  } catch (const ApplicationUnusable&) {
    RemoveCutFile(file);
    throw;
  } catch (const AutomationError& error) {
    if (session_ && !session_->PrinterInstalled()) {
      throw AutomationError(FormatString(msg::kPdfNeedsPrinter, {}) + "\n" + error.Description());
    }
    throw;
  }
}

void ComWorkbook::PutSaved(bool saved) {
  std::vector<Variant> args;
  args.push_back(Variant::Bool(saved));
  Invoke(session_, workbook_, kSaved, CallKind::Put, std::move(args));
}

std::unique_ptr<Worksheet> ComSheets::Item(int16_t index) {
  std::vector<Variant> args;
  args.push_back(Variant::Int16(index));
  return std::make_unique<ComWorksheet>(
      session_, InvokeForObject(session_, sheets_, kItem, CallKind::Get, std::move(args)));
}

std::unique_ptr<Range> ComWorksheet::GetRange(const std::string& cell1, const std::string& cell2) {
  std::vector<Variant> args;
  args.push_back(Variant::Text(cell1));
  args.push_back(Variant::Text(cell2));
  return std::make_unique<ComRange>(
      session_, InvokeForObject(session_, sheet_, kRange, CallKind::Get, std::move(args)));
}

void ComWorksheet::Copy(Worksheet& after) {
  auto* target = dynamic_cast<ComWorksheet*>(&after);
  if (!target) throw AutomationError(FormatString(msg::kCopyAcrossApplications, {}));
  std::vector<Variant> args;
  args.push_back(Variant::Omitted());  // Before
  args.push_back(Variant::Dispatch(target->sheet_));
  Invoke(session_, sheet_, kCopy, CallKind::Method, std::move(args));
}

void ComWorksheet::PutName(const std::string& name) {
  std::vector<Variant> args;
  args.push_back(Variant::Text(name));
  Invoke(session_, sheet_, kName, CallKind::Put, std::move(args));
}

std::unique_ptr<Tab> ComWorksheet::GetTab() {
  return std::make_unique<ComTab>(session_, InvokeForObject(session_, sheet_, kTab, CallKind::Get));
}

std::string AsCellText(const std::string& text) {
  // The prefix is not part of the value: a text that begins with one keeps it.
  return "'" + text;
}

void ComRange::PutValue2(const std::string& text) {
  std::vector<Variant> args;
  args.push_back(Variant::Text(AsCellText(text)));
  Invoke(session_, range_, kValue2, CallKind::Put, std::move(args));
}

void ComRange::PutValue2(double number) {
  std::vector<Variant> args;
  args.push_back(Variant::Double(number));
  Invoke(session_, range_, kValue2, CallKind::Put, std::move(args));
}

void ComRange::PutHorizontalAlignment(int16_t alignment) {
  std::vector<Variant> args;
  args.push_back(Variant::Int16(alignment));
  Invoke(session_, range_, kHorizontalAlignment, CallKind::Put, std::move(args));
}

void ComTab::PutColor(double bgr) {
  std::vector<Variant> args;
  args.push_back(Variant::Double(bgr));
  Invoke(session_, tab_, kColor, CallKind::Put, std::move(args));
}

}  // namespace rimbalo::com
