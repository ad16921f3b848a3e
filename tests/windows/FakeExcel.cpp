/*
 * Keeps the state the fake's objects share: the call log, the sheets with their cells, and the
 * failures a test asks for. Reset puts back the two template sheets and drops failures and call
 * counts, so failures are set after it.
 */
#include "tests/windows/FakeExcel.h"

#include <stdexcept>

#include "tests/windows/FakeObject.h"

namespace rimbalo::test {

FakeExcel::FakeExcel() {
  Reset();
}

void FakeExcel::Reset() {
  log.clear();
  window = nullptr;
  version = L"16.0";
  failures.clear();
  renumbered.clear();
  sheets = {{1, "売上高", {}, {}, {}}, {2, "経常利益", {}, {}, {}}};
  nextSheetId = 3;
  callCounts.clear();
}

FakeExcel::~FakeExcel() = default;

IDispatch* FakeExcel::NewApplication() {
  return new FakeObject(*this, FakeObject::Kind::Application);
}

std::vector<std::string> FakeExcel::Structure() const {
  std::vector<std::string> lines;
  for (const std::string& line : log) {
    // Cell lines such as Sheet1!B1.Value2 contain a '!'; without them and the range fetches, the
    // calls on application, workbook and sheets remain.
    if (line.find('!') == std::string::npos && line.find(".Range get") == std::string::npos) {
      lines.push_back(line);
    }
  }
  return lines;
}

std::vector<std::string> FakeExcel::LinesStartingWith(const std::string& prefix) const {
  std::vector<std::string> lines;
  for (const std::string& line : log) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

const FakeExcel::Sheet& FakeExcel::SheetById(int id) const {
  for (const Sheet& sheet : sheets) {
    if (sheet.id == id) return sheet;
  }
  throw std::out_of_range("no sheet " + std::to_string(id));
}

void FakeExcel::Record(const std::string& line) {
  log.push_back(line);
  if (logFile) {
    std::fputs((line + "\n").c_str(), logFile);
    std::fflush(logFile);
  }
}

const FakeExcel::Failure* FakeExcel::FailureFor(const std::string& member) {
  // Counts calls that succeed too. Occurrence 2 with times 3 matches calls 2, 3 and 4; occurrence
  // 0 matches every call.
  const int count = ++callCounts[member];
  for (const Failure& failure : failures) {
    if (failure.member == member &&
        (failure.occurrence == 0 ||
         (count >= failure.occurrence && count < failure.occurrence + failure.times))) {
      return &failure;
    }
  }
  return nullptr;
}

}  // namespace rimbalo::test
