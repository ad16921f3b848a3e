#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "res/Ids.h"
#include "res/StringTable.h"

namespace rimbalo {
namespace {

const std::filesystem::path kSourceDir = RIMBALO_SOURCE_DIR;

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The table's entries by name, and the ids that appear more than once.
struct Table {
  std::map<std::string, int> ids;
  std::set<int> repeated;
};

Table ReadTable() {
  Table table;
  std::set<int> seen;
  std::istringstream lines(ReadAll(kSourceDir / "res" / "string_table.inc"));
  const std::regex entry(R"(^RIMBALO_STRING\((\d+), *([A-Za-z0-9]+),)");
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (!std::regex_search(line, m, entry)) continue;
    const int id = std::stoi(m[1]);
    if (!seen.insert(id).second) table.repeated.insert(id);
    table.ids[m[2]] = id;
  }
  return table;
}

// The %s and %d that FormatString fills.
int Placeholders(std::string_view text) {
  int count = 0;
  for (size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
    if (at + 1 < text.size() && (text[at + 1] == 's' || text[at + 1] == 'd')) ++count;
  }
  return count;
}

// The values in the braces that open at `text[open]`, counted at the top level.
int ValuesIn(const std::string& text, size_t open) {
  int depth = 0;
  int commas = 0;
  bool any = false;
  char quote = 0;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    if (c == '(' || c == '{' || c == '[') ++depth;
    if (c == ')' || c == '}' || c == ']') {
      if (--depth == 0) return any ? commas + 1 : 0;
    }
    if (depth == 1 && c == ',') ++commas;
    if (depth >= 1 && c != ' ' && c != '\n' && i != open) any = true;
  }
  return -1;
}

TEST(StringTableTest, EveryIdIsTheTextOfOneEntry) {
  const Table table = ReadTable();
  EXPECT_TRUE(table.repeated.empty()) << "an id given to two texts: " << *table.repeated.begin();
  for (const auto& [name, id] : table.ids) EXPECT_TRUE(LookupString(id)) << name;
}

// A message filled with fewer values than it has places shows a bare %s to the user; one
// with more loses a value. Every call with a named id in the program's code is checked.
TEST(StringTableTest, CallsGiveEachMessageAsManyValuesAsItHasPlaces) {
  const Table table = ReadTable();
  const std::regex call(R"(FormatString\(\s*msg::k([A-Za-z0-9]+),\s*\{)");
  int calls = 0;
  for (const char* module : {"base", "data", "xlsx", "render", "load", "generate", "settings",
                             "dialog", "widgets", "app", "help", "batch", "win32"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSourceDir / module)) {
      const auto extension = entry.path().extension();
      if (extension != ".cpp" && extension != ".h") continue;
      const std::string code = ReadAll(entry.path());
      for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it) {
        const std::string name = (*it)[1];
        const size_t open = it->position() + it->length() - 1;
        const auto found = table.ids.find(name);
        ASSERT_NE(found, table.ids.end()) << entry.path() << ": " << name;
        EXPECT_EQ(ValuesIn(code, open), Placeholders(*LookupString(found->second)))
            << entry.path().filename() << ": msg::k" << name;
        ++calls;
      }
    }
  }
  EXPECT_GT(calls, 0) << "no call found: the pattern no longer matches the code";
}

TEST(StringTableTest, FillsPlacesInOrderAndLeavesOtherPercentSigns) {
  EXPECT_EQ(FormatString(msg::kNoSuchSheet, {"3", "2"}),
            "シート番号 3 のシートはありません (シート数 2)");
  // A value that holds a place of its own is not filled again.
  EXPECT_EQ(FormatString(msg::kSaveFailedBecause, {"%s.xlsx", "disk"}),
            "「%s.xlsx」を保存できません (disk)");
  EXPECT_EQ(FormatString(-1, {"x"}), "");
}

}  // namespace
}  // namespace rimbalo
