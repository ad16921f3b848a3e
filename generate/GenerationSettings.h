#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace rimbalo {

// The options of one run: filled when the run starts, then only read.
struct GenerationSettings {
  int CheckedCount = 0;
  int NamePos = 2;   // 0 left, 1 centre, 2 right
  int FirstMon = 4;  // 1..12; 0 when nothing was selected
  std::string NowText;
  int FileType = 2;  // 0 workbook, 1 PDF, 2 both
  int Houhou = 2;    // 0 one workbook per company, 1 all by company, 2 all by kind
  int TabName = 2;   // 0 code, 1 name, 2 code_name
  uint32_t TabCol1 = 255;       // 0x00BBGGRR, sales sheets
  uint32_t TabCol2 = 0xFF0000;  // ordinary-profit sheets
  std::filesystem::path TemplatePath;
  std::filesystem::path OutputFolder;
};

}  // namespace rimbalo
