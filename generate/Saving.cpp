#include "generate/Saving.h"

#include "base/Utf8Path.h"
#include "data/NameCleaning.h"
#include "generate/AutomationError.h"

namespace rimbalo {

bool SaveOrExport(Workbook& workbook, const std::string& fileName, bool asWorkbook,
                  GenerationContext& context) {
  const std::filesystem::path file = context.settings.OutputFolder / PathFromUtf8(fileName);
  try {
    if (asWorkbook) {
      // An existing file is never replaced: the backend refuses, so two companies with the
      // same label cannot overwrite each other's output.
      workbook.SaveAs(file);
    } else {
      workbook.ExportAsFixedFormat(file);
      ++context.exports.count;
      context.exports.lastFile = file;
    }
    return true;
  } catch (const AutomationError& error) {
    context.failedFiles.Add(context.messages, file, error.Description());
    return false;
  }
}

bool SaveByFileType(Workbook& workbook, const std::string& givenStem, GenerationContext& context) {
#ifdef _WIN32
  // A stem such as "NUL.txt_..." names a device there; Linux takes it as it is.
  const std::string stem = AvoidDeviceName(givenStem);
#else
  const std::string& stem = givenStem;
#endif
  switch (context.settings.FileType) {
    case OutputKind::Workbook:
      return SaveOrExport(workbook, stem + ".xlsx", true, context);
    case OutputKind::Pdf:
      return SaveOrExport(workbook, stem + ".pdf", false, context);
    case OutputKind::WorkbookAndPdf:
      break;
  }
  SaveOrExport(workbook, stem + ".xlsx", true, context);
  return SaveOrExport(workbook, stem + ".pdf", false, context);
}

}  // namespace rimbalo
