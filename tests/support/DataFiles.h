#pragma once
#include <cstdio>
#include <string>
#include <vector>

// Data files for tests and benchmarks, as texts to write.

namespace rimbalo::test {

// One company of a generated data file.
struct Company {
  std::string code;
  std::string name;
  bool checked = true;
  int seed = 1;  // figures are made from it, so each company's are its own
};

// The figure a generated file holds for `seed`, kind, year and month position.
inline double Figure(int seed, int kind, int year, int month) {
  const double value = seed * 10000 + kind * 1000 + year * 100 + month + 1;
  return kind == 1 && month % 4 == 3 ? -value : value;  // some losses among the profits
}

// The text of a data file (UTF-8 with a byte-order mark) holding `companies`.
inline std::string DataFileText(const std::vector<Company>& companies) {
  std::string text = "\xEF\xBB\xBF";
  for (const auto& c : companies) {
    text += c.code + "," + c.name;
    for (int kind = 0; kind < 2; ++kind)
      for (int year = 0; year < 3; ++year)
        for (int month = 0; month < 12; ++month) {
          char number[32];
          std::snprintf(number, sizeof number, ",%.0f", Figure(c.seed, kind, year, month));
          text += number;
        }
    text += "\r\n";
  }
  return text;
}

// `count` checked companies "0001" 株式会社テスト1, "0002" 株式会社テスト2, ..., seeded 1, 2, ...
inline std::vector<Company> NumberedCompanies(int count) {
  std::vector<Company> companies;
  for (int i = 1; i <= count; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%04d", i);
    companies.push_back({code, "株式会社テスト" + std::to_string(i), true, i});
  }
  return companies;
}

// The text of a plain data file (UTF-8, no byte-order mark) with a row per name: row i
// has code 100+i and figures i*1000+column, so every figure tells where it stands.
inline std::string NumberedDataFileText(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    text += std::to_string(100 + i) + "," + names[i];
    for (size_t column = 2; column < 74; ++column) text += "," + std::to_string(i * 1000 + column);
    text += "\r\n";
  }
  return text;
}

// "Company 0", "Company 1", ... for `count` rows.
inline std::vector<std::string> NumberedNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("Company " + std::to_string(i));
  return names;
}

}  // namespace rimbalo::test
