/*
 * Generates benchmark input in two forms: made-up companies as comma-separated CP932 lines, and an
 * existing table as a minimal workbook package. The random figures come from a fixed seed, so
 * repeated runs of one build with the same arguments produce the same bytes. The text file is
 * written line by line, whereas the workbook's sheet and strings are assembled in memory before
 * being packed.
 */
#include "bench/DataFileWriter.h"

#include <iconv.h>

#include <cstdio>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/PackageWriter.h"

namespace rimbalo::bench {
namespace {

// `utf8` in code page 932.
std::string ToCp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  // CP932 takes at most two bytes a character, so twice the UTF-8 length is ample; outLeft then
  // tells how much of the tail to cut off.
  std::string out(utf8.size() * 2, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

void WriteCompanyFile(const std::filesystem::path& path, int companies, bool distinctNames) {
  const char* const prefixes[] = {"株式会社", "有限会社", "合同会社", ""};
  const char* const stems[] = {"青葉",   "北辰",   "ミナト", "白樺", "東雲",
                               "かすみ", "丸杉",   "ソラノ", "表参", "ユズリハ",
                               "七瀬",   "こだま", "大黒",   "月見", "ハルカ"};
  const char* const trades[] = {"商事", "精機", "フーズ", "建設", "物流",     "薬局",
                                "設計", "電子", "出版",   "工業", "リゾート", "ソフト"};
  // Converted once up front, so the loop over companies just joins bytes and needs no iconv call
  // per line.
  std::vector<std::string> pre, stem, trade;
  for (const char* s : prefixes) pre.push_back(ToCp932(s));
  for (const char* s : stems) stem.push_back(ToCp932(s));
  for (const char* s : trades) trade.push_back(ToCp932(s));

  std::mt19937 rng(42);
  // Binary mode keeps the explicit CR LF line ends as they are on platforms that translate text
  // files. If the file cannot be opened, the function returns without reporting it.
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) return;
  std::string line;
  for (int i = 0; i < companies; ++i) {
    line.clear();
    line += std::to_string(100000 + i);
    line += ',';
    line += pre[rng() % pre.size()] + stem[rng() % stem.size()] + stem[rng() % stem.size()] +
            trade[rng() % trade.size()];
    if (distinctNames) line += std::to_string(i);
    const int level = 1000 + static_cast<int>(rng() % 200000);
    // The code and the name come first, so 72 figures bring the line to 74 fields.
    for (int k = 0; k < 72; ++k) {
      const int month = k % 12;
      // A fixed pattern by month, between 0.85 and 1.15: month 0 gives 0.85, month 1 gives 1.0 and
      // month 2 gives 1.15. The next line adds a random factor from 0.9 to just under 1.1.
      const double season = 1.0 + 0.15 * ((month * 7) % 5 - 2) / 2.0;
      long value = static_cast<long>(level * season * (0.9 + (rng() % 200) / 1000.0));
      if (k >= 36) value = value / 20 - level / 40;  // ordinary profit, sometimes a loss
      line += ',';
      line += std::to_string(value);
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
  }
  std::fclose(f);
}

namespace {

// The column letters of 1-based `column`.
std::string ColumnLetters(int column) {
  std::string letters;
  // Column letters have no zero digit, hence the minus one in both steps. Column 74 gives V and
  // leaves 2, which gives B, so the result is BV; column 26 gives Z and leaves 0.
  for (; column > 0; column = (column - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
  }
  return letters;
}

bool IsWholeNumber(std::string_view text) {
  // A spreadsheet number is a double, which keeps 15 significant digits, so longer text is stored
  // as a string to lose nothing. Empty text is stored as a string too.
  if (text.empty() || text.size() > 15) return false;
  for (const char c : text) {
    if ((c < '0' || c > '9') && c != '-') return false;
  }
  return true;
}

// `text` escaped for XML character data.
std::string Escaped(std::string_view text) {
  std::string out;
  // Going byte by byte suits UTF-8, where the bytes of a multi-byte character never equal an ASCII
  // character.
  for (const char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

void WriteCompanyWorkbook(const std::filesystem::path& path, const CompanyTable& table) {
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string rels = "http://schemas.openxmlformats.org/package/2006/relationships";
  std::string sheet = "<worksheet xmlns=\"" + main + "\"><sheetData>";
  std::string strings;
  int stringCount = 0;
  for (int r = 0; r < table.RowCount(); ++r) {
    const std::string row = std::to_string(r + 1);
    sheet += "<row r=\"" + row + "\">";
    for (int c = 0; c < kColumnCount; ++c) {
      const std::string_view text = table.CellText(r, c);
      sheet += "<c r=\"" + ColumnLetters(c + 1) + row + "\"";
      if (IsWholeNumber(text)) {
        sheet += "><v>" + std::string(text) + "</v></c>";
      } else {
        // The cell stores the zero-based position of its text in the shared strings, so the
        // counter must advance in step with the entry appended below. Repeated texts get an entry
        // each.
        sheet += " t=\"s\"><v>" + std::to_string(stringCount++) + "</v></c>";
        strings += "<si><t>" + Escaped(text) + "</t></si>";
      }
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  // The parts find one another through relationships: the package names the workbook, and the
  // workbook's rId1 and rId2 name the sheet and the strings. An id, target or part name has to
  // change on both sides together.
  const test::PackageParts parts = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
       "Extension=\"rels\" ContentType=\"application/"
       "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
       "ContentType=\"application/xml\"/></Types>"},
      {"_rels/.rels", "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" +
                          rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                              "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" "
                              "r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
           "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
           rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
      {"xl/sharedStrings.xml", "<sst xmlns=\"" + main + "\" count=\"" +
                                   std::to_string(stringCount) + "\">" + strings + "</sst>"},
      {"xl/worksheets/sheet1.xml", sheet},
  };
  test::WritePackage(path, parts);
}

}  // namespace rimbalo::bench
