/*
 * Opens a file in the engine and wraps it in a workbook object that shares this collection's PDF
 * export queue.
 */
#include "generate/native/NativeWorkbooks.h"

#include "generate/native/EngineCall.h"
#include "generate/native/NativeWorkbook.h"

namespace rimbalo {

std::unique_ptr<Workbook> NativeWorkbooks::Open(const std::filesystem::path& file) {
  auto book =
      EngineCall([&] { return std::make_shared<OpenWorkbook>(xlsx::Workbook::Open(file), file); });
  return std::make_unique<NativeWorkbook>(std::move(book), exports_);
}

}  // namespace rimbalo
