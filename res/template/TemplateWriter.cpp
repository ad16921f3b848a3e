#include "res/template/TemplateWriter.h"

#include <system_error>

#include <xlsxwriter.h>

#include "res/template/TemplateSheet.h"
#include "res/template/TemplateStyles.h"

namespace rimbalo {

namespace {

// A fixed creation time (2022-04-01 00:00 UTC), so every build writes the same bytes.
constexpr time_t kCreated = 1648771200;

// Writes the workbook's parts to path, which must not be the final name.
bool WritePackage(const std::filesystem::path& path, const std::array<SheetInput, 2>& sheets,
                  LabelAlign labelAlign, std::string& error) {
  lxw_workbook* workbook = workbook_new(path.string().c_str());
  if (!workbook) {
    error = "cannot create " + path.string();
    return false;
  }
  std::string title = "売上高・経常利益 3期比較";
  std::string author = "Rimbalo";
  lxw_doc_properties properties = {};
  properties.title = title.data();
  properties.author = author.data();
  properties.created = kCreated;
  workbook_set_properties(workbook, &properties);

  const TemplateStyles styles(workbook, labelAlign);
  TemplateSheet sales(workbook, styles, TemplateWriter::kSheetNames[0], "売上高 3期比較");
  TemplateSheet profit(workbook, styles, TemplateWriter::kSheetNames[1], "経常利益 3期比較");
  sales.Write(sheets[0]);
  profit.Write(sheets[1]);

  const lxw_error result = workbook_close(workbook);
  if (result != LXW_NO_ERROR) {
    error = path.string() + ": " + lxw_strerror(result);
    return false;
  }
  return true;
}

}  // namespace

bool TemplateWriter::Write(const std::filesystem::path& path,
                           const std::array<SheetInput, 2>& sheets, LabelAlign labelAlign,
                           bool replace, std::string& error) {
  std::error_code ec;
  if (!replace && std::filesystem::exists(path, ec)) {
    error = path.string() + " already exists";
    return false;
  }
  // Written beside the target and renamed into place, so a failed run leaves no half-written
  // workbook under the final name.
  std::filesystem::path partial = path;
  partial += ".part";
  if (!WritePackage(partial, sheets, labelAlign, error)) {
    std::filesystem::remove(partial, ec);
    return false;
  }
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    error = path.string() + ": " + ec.message();
    std::filesystem::remove(partial, ec);
    return false;
  }
  return true;
}

}  // namespace rimbalo
