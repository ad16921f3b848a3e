#include "bench/DataFileWriter.h"

#include <iconv.h>

#include <cstdio>
#include <random>
#include <vector>

namespace rimbalo::bench {
namespace {

// `utf8` in code page 932.
std::string ToCp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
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
  std::vector<std::string> pre, stem, trade;
  for (const char* s : prefixes) pre.push_back(ToCp932(s));
  for (const char* s : stems) stem.push_back(ToCp932(s));
  for (const char* s : trades) trade.push_back(ToCp932(s));

  std::mt19937 rng(42);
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
    for (int k = 0; k < 72; ++k) {
      const int month = k % 12;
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

MessageAnswer PrintingMessages::Show(const std::string& text, MessageStyle) {
  std::fprintf(stderr, "message: %s\n", text.c_str());
  return MessageAnswer::Ok;
}

}  // namespace rimbalo::bench
