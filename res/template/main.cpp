// Writes the template workbook Org.xlsx, or with --preview the same workbook with a sample
// company's figures in the input cells.

#include <cstdio>
#include <cstring>
#include <string>

#include "res/template/SampleCompany.h"
#include "res/template/TemplateWriter.h"

namespace {

// Prints how to call the program.
void PrintUsage() {
  std::fputs(
      "usage: make_template [--replace] [--preview [--align left|center|right]] FILE\n"
      "  writes the template workbook to FILE; --preview fills in a sample company;\n"
      "  an existing FILE is kept unless --replace is given\n",
      stderr);
}

}  // namespace

// Parses the command line and writes the workbook.
int main(int argc, char** argv) {
  bool preview = false;
  bool replace = false;
  rimbalo::LabelAlign align = rimbalo::LabelAlign::Left;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--preview") {
      preview = true;
    } else if (arg == "--replace") {
      replace = true;
    } else if (arg == "--align" && i + 1 < argc) {
      const std::string value = argv[++i];
      if (value == "left") {
        align = rimbalo::LabelAlign::Left;
      } else if (value == "center") {
        align = rimbalo::LabelAlign::Center;
      } else if (value == "right") {
        align = rimbalo::LabelAlign::Right;
      } else {
        PrintUsage();
        return 2;
      }
    } else if (!arg.empty() && arg[0] != '-' && !output) {
      output = argv[i];
    } else {
      PrintUsage();
      return 2;
    }
  }
  if (!output) {
    PrintUsage();
    return 2;
  }
  const auto sheets =
      preview ? rimbalo::SampleCompany::Sheets() : rimbalo::SampleCompany::Placeholders();
  std::string error;
  if (!rimbalo::TemplateWriter::Write(output, sheets, align, replace, error)) {
    std::fprintf(stderr, "make_template: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
