/*
 * Carries the spreadsheet object model over to COM automation. Control runs down from the
 * application through workbooks, workbook and sheets to a worksheet, and each step wraps the
 * dispatch object it got in the next class. Methods build their arguments as variants in the order
 * the application's member declares them, with omitted ones holding the places of parameters left
 * to their defaults. Saving and exporting first check that the target name is free.
 */
#include "generate/com/ComModel.h"

#include <system_error>

#include "base/WideText.h"
#include "generate/AutomationError.h"
#include "generate/com/DispatchCall.h"
#include "res/StringTable.h"
#include "res/Ids.h"

namespace rimbalo::com {

std::string ComApplication::GetVersion() {
  Variant version = Invoke(application_, kVersion, CallKind::Get);
  // A version that is not text reads as no number, which the job refuses.
  if (V_VT(version.Get()) != VT_BSTR &&
      FAILED(VariantChangeType(version.Get(), version.Get(), 0, VT_BSTR))) {
    return {};
  }
  BSTR text = V_BSTR(version.Get());
  // The length comes from the BSTR itself, and a null BSTR counts as an empty text.
  return text ? Utf8FromWide({text, SysStringLen(text)}) : std::string();
}

std::unique_ptr<Workbooks> ComApplication::GetWorkbooks() {
  return std::make_unique<ComWorkbooks>(InvokeForObject(application_, kWorkbooks, CallKind::Get));
}

void ComApplication::PutVisible(bool visible) {
  std::vector<Variant> args;
  args.push_back(Variant::Bool(visible));
  Invoke(application_, kVisible, CallKind::Put, std::move(args));
}

// Quitting does not drop the reference held here; the job releases the sheets, workbook and
// workbooks afterwards and this object last.
void ComApplication::Quit() {
  Invoke(application_, kQuit, CallKind::Method);
}

std::unique_ptr<Workbook> ComWorkbooks::Open(const std::filesystem::path& file) {
  std::vector<Variant> args;
  args.push_back(Variant::Path(file));
  for (int i = 0; i < kOpenOmitted; ++i) args.push_back(Variant::Omitted());
  return std::make_unique<ComWorkbook>(
      InvokeForObject(workbooks_, kOpen, CallKind::Method, std::move(args)));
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

// Appends `count` omitted arguments.
void AppendOmitted(std::vector<Variant>& args, int count) {
  for (int i = 0; i < count; ++i) args.push_back(Variant::Omitted());
}

}  // namespace

std::unique_ptr<Sheets> ComWorkbook::GetSheets() {
  return std::make_unique<ComSheets>(InvokeForObject(workbook_, kSheets, CallKind::Get));
}

void ComWorkbook::SaveAs(const std::filesystem::path& file) {
  RefuseExisting(file, msg::kSaveTargetTaken);
  std::vector<Variant> args;
  args.push_back(Variant::Path(file));
  // Arguments go by position, so the omitted ones before the access mode are what puts it in its
  // own parameter; changing either count shifts the values.
  AppendOmitted(args, kSaveAsOmittedBefore);
  args.push_back(Variant::Int32(kAccessModeDefault));
  AppendOmitted(args, kSaveAsOmittedAfter);
  Invoke(workbook_, kSaveAs, CallKind::Method, std::move(args));
}

void ComWorkbook::ExportAsFixedFormat(const std::filesystem::path& file) {
  RefuseExisting(file, msg::kPdfTargetExists);
  std::vector<Variant> args;
  // Here the format comes first and the path second, unlike in SaveAs.
  args.push_back(Variant::Int32(kFixedFormatPdf));
  args.push_back(Variant::Path(file));
  AppendOmitted(args, kExportOmitted);
  Invoke(workbook_, kExportAsFixedFormat, CallKind::Method, std::move(args));
}

// The job sets this to true just before Quit, so that the application does not ask about unsaved
// changes in a window nobody sees.
void ComWorkbook::PutSaved(bool saved) {
  std::vector<Variant> args;
  args.push_back(Variant::Bool(saved));
  Invoke(workbook_, kSaved, CallKind::Put, std::move(args));
}

std::unique_ptr<Worksheet> ComSheets::Item(int16_t index) {
  std::vector<Variant> args;
  args.push_back(Variant::Int16(index));
  return std::make_unique<ComWorksheet>(
      InvokeForObject(sheets_, kItem, CallKind::Get, std::move(args)));
}

std::unique_ptr<Range> ComWorksheet::GetRange(const std::string& cell1, const std::string& cell2) {
  std::vector<Variant> args;
  args.push_back(Variant::Text(cell1));
  args.push_back(Variant::Text(cell2));
  return std::make_unique<ComRange>(
      InvokeForObject(sheet_, kRange, CallKind::Get, std::move(args)));
}

void ComWorksheet::Copy(Worksheet& after) {
  // Copy needs the other sheet's dispatch object, which a sheet of another backend does not have;
  // such a sheet ends in an AutomationError before the application is called.
  auto* target = dynamic_cast<ComWorksheet*>(&after);
  if (!target) throw AutomationError(FormatString(msg::kCopyAcrossApplications, {}));
  std::vector<Variant> args;
  args.push_back(Variant::Omitted());  // Before
  args.push_back(Variant::Dispatch(target->sheet_));
  Invoke(sheet_, kCopy, CallKind::Method, std::move(args));
}

void ComWorksheet::PutName(const std::string& name) {
  std::vector<Variant> args;
  args.push_back(Variant::Text(name));
  Invoke(sheet_, kName, CallKind::Put, std::move(args));
}

std::unique_ptr<Tab> ComWorksheet::GetTab() {
  return std::make_unique<ComTab>(InvokeForObject(sheet_, kTab, CallKind::Get));
}

// Looks at the first character alone: "=1+1" becomes "'=1+1" and "-5" becomes "'-5", while "A=1"
// and an empty text go through unchanged. The application takes the leading apostrophe as a text
// marker and does not count it as part of the cell's value.
std::string AsCellText(const std::string& text) {
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) {
    return "'" + text;
  }
  return text;
}

void ComRange::PutValue2(const std::string& text) {
  std::vector<Variant> args;
  args.push_back(Variant::Text(AsCellText(text)));
  Invoke(range_, kValue2, CallKind::Put, std::move(args));
}

// Numbers skip the text prefix, so a negative figure arrives as a number and can be calculated
// with.
void ComRange::PutValue2(double number) {
  std::vector<Variant> args;
  args.push_back(Variant::Double(number));
  Invoke(range_, kValue2, CallKind::Put, std::move(args));
}

void ComRange::PutHorizontalAlignment(int16_t alignment) {
  std::vector<Variant> args;
  args.push_back(Variant::Int16(alignment));
  Invoke(range_, kHorizontalAlignment, CallKind::Put, std::move(args));
}

// Red sits in the lowest byte, so 255.0 is pure red and 16711680.0 (0x00FF0000) pure blue.
void ComTab::PutColor(double bgr) {
  std::vector<Variant> args;
  args.push_back(Variant::Double(bgr));
  Invoke(tab_, kColor, CallKind::Put, std::move(args));
}

}  // namespace rimbalo::com
