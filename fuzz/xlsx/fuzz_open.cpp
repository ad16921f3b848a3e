// libFuzzer target: opens a package from arbitrary bytes and runs the operations of a run
// on it. Only xlsx::Error may come out; anything else (a crash, another exception) is a bug.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/xlsx/SmallPackage.h"
#include "xlsx/Workbook.h"
#include "xlsx/ZipWriter.h"

namespace {

// A per-process folder in memory where possible, so that saves stay cheap.
std::filesystem::path Folder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    auto path = base / ("rimbalo-fuzz-open-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

void Exercise(const std::filesystem::path& input, const std::filesystem::path& output) {
  using namespace rimbalo::xlsx;
  Workbook book = Workbook::Open(input);
  int sheets = book.SheetCount();
  for (int i = 0; i < sheets && i < 3; ++i) {
    book.SheetName(i);
    if (!book.IsWorksheet(i)) continue;
    try {
      book.SetCellText(i, "B1", "0012_東西商事");
      book.SetCellNumber(i, "C33", -35.5);
      book.SetCellAlignment(i, "B1", HorizontalAlignment::Center);
    } catch (const Error&) {
    }
  }
  try {
    int copy = book.CopySheet(0, sheets - 1);
    book.RenameSheet(copy, "売上高 'x' (2)");
    book.SetTabColor(copy, 0xFF0000);
    book.RenameSheet(0, "Sheet 1");
  } catch (const Error&) {
  }
  book.SaveSnapshot(output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto input = Folder() / "input.xlsx";
  auto output = Folder() / "output.xlsx";
  std::filesystem::remove(output);
  try {
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
      std::ofstream out(input, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    } else {
      std::string_view content(reinterpret_cast<const char*>(data), size);
      rimbalo::fuzz::WriteStructured(input, size > 0 ? data[0] : 0,
                                     size > 0 ? content.substr(1) : content);
    }
    Exercise(input, output);
    // What was saved must open again.
    rimbalo::xlsx::Workbook::Open(output);
  } catch (const rimbalo::xlsx::Error&) {
  }
  std::filesystem::remove(output);
  return 0;
}
