/*
 * Plays the spreadsheet application in memory, from starting it and opening a workbook down to
 * single cells. The objects handed out are thin: they refer to one shared state and pass their
 * calls through its log, which is also where a chosen call is made to fail. Sheets are shared by
 * pointer, so a range or tab changes the sheet that the workbook lists. Writing a file stores a
 * copy of the sheets, which later changes no longer reach. The state must outlive all objects made
 * from it.
 */
#include "tests/generate/FakeSpreadsheet.h"

#include <fstream>

#include <algorithm>
#include <charconv>

#include "base/Utf8Text.h"
#include "generate/AutomationError.h"
#include "shared/Progress.h"

namespace rimbalo::test {
namespace {

// The generic form has "/" separators on Windows too, and the bytes stay UTF-8, so tests can
// compare paths as plain strings on any platform.
std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// Folds ASCII letters only. Bytes of multi-byte UTF-8 characters fall outside A to Z and pass
// unchanged.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

class FakeRange : public Range {
 public:
  FakeRange(FakeSpreadsheet& state, std::shared_ptr<FakeSheet> sheet, std::string cell)
      : state_(state), sheet_(std::move(sheet)), cell_(std::move(cell)) {}
  void PutValue2(const std::string& text) override {
    // The call comes before the write, here and in the other setters: when it throws, the cell
    // keeps what it had, or stays absent if it was never written.
    state_.Call("Range.Value2", cell_ + " \"" + text + "\"");
    // Quotes keep text apart from numbers: the text 2 is stored as "2" with its quotes, the number
    // 2 without them.
    sheet_->cells[cell_] = "\"" + text + "\"";
  }
  void PutValue2(double number) override {
    state_.Call("Range.Value2", cell_ + " " + NumberText(number));
    sheet_->cells[cell_] = NumberText(number);
  }
  void PutHorizontalAlignment(int16_t alignment) override {
    state_.Call("Range.HorizontalAlignment", cell_ + " " + std::to_string(alignment));
    sheet_->alignments[cell_] = alignment;
  }

 private:
  FakeSpreadsheet& state_;
  std::shared_ptr<FakeSheet> sheet_;
  std::string cell_;
};

class FakeTab : public Tab {
 public:
  FakeTab(FakeSpreadsheet& state, std::shared_ptr<FakeSheet> sheet)
      : state_(state), sheet_(std::move(sheet)) {}
  void PutColor(double bgr) override {
    state_.Call("Tab.Color", NumberText(bgr));
    sheet_->tabColor = bgr;
  }

 private:
  FakeSpreadsheet& state_;
  std::shared_ptr<FakeSheet> sheet_;
};

class FakeWorksheet : public Worksheet {
 public:
  FakeWorksheet(FakeSpreadsheet& state, std::shared_ptr<FakeSheet> sheet)
      : state_(state), sheet_(std::move(sheet)) {}
  std::unique_ptr<Range> GetRange(const std::string& cell1, const std::string& cell2) override {
    state_.Call("Worksheet.Range", cell1 + " " + cell2);
    // Only the first corner is written to; the second one appears in the log alone.
    return std::make_unique<FakeRange>(state_, sheet_, cell1);
  }
  // Puts a full copy, with cells, alignments and colour, directly behind the given sheet. That
  // sheet must be in the current workbook, because its position in the list is used without a
  // check.
  void Copy(Worksheet& after) override {
    auto& target = dynamic_cast<FakeWorksheet&>(after).sheet_;
    state_.Call("Worksheet.Copy", sheet_->name + " after " + target->name);
    auto copy = std::make_shared<FakeSheet>(*sheet_);
    // Takes the first free number from 2 on: copying 売上高 twice gives 売上高 (2) and 売上高 (3).
    for (int n = 2;; ++n) {
      copy->name = sheet_->name + " (" + std::to_string(n) + ")";
      if (!Taken(copy->name)) break;
    }
    auto at = std::find(state_.sheets.begin(), state_.sheets.end(), target);
    state_.sheets.insert(at + 1, copy);
  }
  void PutName(const std::string& name) override {
    state_.Call("Worksheet.Name", name);
    // The limit counts UTF-16 units, so a character outside the BMP counts as two. A refused name
    // is already in the log, but the sheet keeps its old one.
    if (Utf16Length(name) > 31 || Taken(name)) {  // counted as the spreadsheet counts
      throw AutomationError("このシート名は使用できません: " + name);
    }
    sheet_->name = name;
  }
  std::unique_ptr<Tab> GetTab() override {
    state_.Call("Worksheet.Tab");
    return std::make_unique<FakeTab>(state_, sheet_);
  }

 private:
  bool Taken(const std::string& name) const {
    return std::any_of(state_.sheets.begin(), state_.sheets.end(), [&](const auto& other) {
      // The sheet itself is left out, so it can be given its own name again or change only its
      // case. Otherwise a and A count as the same name.
      return other != sheet_ && Lower(other->name) == Lower(name);
    });
  }

  FakeSpreadsheet& state_;
  std::shared_ptr<FakeSheet> sheet_;
};

class FakeSheets : public Sheets {
 public:
  explicit FakeSheets(FakeSpreadsheet& state) : state_(state) {}
  // Written straight to the log, as in the other destructors: Call may throw, and an exception
  // leaving a destructor ends the program. The entries let a test check the order of release.
  ~FakeSheets() override { state_.log.push_back("release Sheets"); }
  std::unique_ptr<Worksheet> Item(int16_t index) override {
    state_.Call("Sheets.Item", std::to_string(index));
    // Indexes start at 1 as in the spreadsheet's own object model, so 1 is the first entry of the
    // list and 0 is refused.
    if (index < 1 || index > static_cast<int>(state_.sheets.size())) {
      throw AutomationError("インデックスが有効範囲にありません");
    }
    return std::make_unique<FakeWorksheet>(state_, state_.sheets[index - 1]);
  }

 private:
  FakeSpreadsheet& state_;
};

class FakeWorkbook : public Workbook {
 public:
  explicit FakeWorkbook(FakeSpreadsheet& state) : state_(state) {}
  ~FakeWorkbook() override { state_.log.push_back("release Workbook"); }
  std::unique_ptr<Sheets> GetSheets() override {
    state_.Call("Workbook.Sheets");
    return std::make_unique<FakeSheets>(state_);
  }
  void SaveAs(const std::filesystem::path& file) override {
    state_.Call("Workbook.SaveAs", PathText(file));
    state_.Write(file, false);
  }
  void ExportAsFixedFormat(const std::filesystem::path& file) override {
    state_.Call("Workbook.ExportAsFixedFormat", PathText(file));
    state_.Write(file, true);
  }
  void PutSaved(bool saved) override { state_.Call("Workbook.Saved", saved ? "true" : "false"); }

 private:
  FakeSpreadsheet& state_;
};

class FakeWorkbooks : public Workbooks {
 public:
  explicit FakeWorkbooks(FakeSpreadsheet& state) : state_(state) {}
  ~FakeWorkbooks() override { state_.log.push_back("release Workbooks"); }
  std::unique_ptr<Workbook> Open(const std::filesystem::path& file) override {
    state_.Call("Workbooks.Open", PathText(file));
    // Opening replaces the sheets of the workbook opened before, as the state holds only one at a
    // time. Files already written keep their own copies.
    state_.sheets.clear();
    for (const std::string& name : state_.templateSheets) {
      state_.sheets.push_back(std::make_shared<FakeSheet>(FakeSheet{name, {}, {}, -1}));
    }
    return std::make_unique<FakeWorkbook>(state_);
  }

 private:
  FakeSpreadsheet& state_;
};

class FakeApplication : public Application {
 public:
  explicit FakeApplication(FakeSpreadsheet& state) : state_(state) {}
  ~FakeApplication() override { state_.log.push_back("release Application"); }
  std::string GetVersion() override {
    state_.Call("Application.Version");
    return state_.version;
  }
  std::unique_ptr<Workbooks> GetWorkbooks() override {
    state_.Call("Application.Workbooks");
    return std::make_unique<FakeWorkbooks>(state_);
  }
  void PutVisible(bool visible) override {
    state_.Call("Application.Visible", visible ? "true" : "false");
  }
  void Quit() override { state_.Call("Application.Quit"); }
  std::vector<FailedExport> FinishPendingExports(Progress& /*progress*/) override {
    state_.Call("Application.FinishPendingExports");
    // Returns what the test configured, whatever was exported before.
    return state_.exportFailures;
  }
  // Stands in for a backend that stages its exports: failures come at the end.
  bool ExportsLater() const override { return true; }

 private:
  FakeSpreadsheet& state_;
};

}  // namespace

std::string NumberText(double value) {
  char text[64];
  // to_chars writes no terminating zero, so the end comes from the result. Whole numbers get no
  // decimal point: 2.0 becomes 2.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::vector<std::string> FakeSpreadsheet::Calls(std::string_view prefix) const {
  std::vector<std::string> found;
  for (const std::string& entry : log) {
    // A plain prefix match, so "Workbook" also finds entries of Workbooks; add the dot to keep
    // them apart.
    if (entry.starts_with(prefix)) found.push_back(entry);
  }
  return found;
}

std::vector<std::string> FakeSpreadsheet::FileNames() const {
  std::vector<std::string> names;
  for (const FakeFile& file : files) names.push_back(PathText(file.path));
  return names;
}

std::vector<std::string> FakeSpreadsheet::SheetNames() const {
  std::vector<std::string> names;
  for (const auto& sheet : sheets) names.push_back(sheet->name);
  return names;
}

// Counts run per member from the state's creation, including calls made before FailAt was set.
// Only the call with exactly that number fails; the next one succeeds again.
void FakeSpreadsheet::Call(const std::string& member, const std::string& args) {
  // Runs first, so a hook that throws leaves the call neither logged nor counted.
  if (onCall) onCall(member);
  // Logged before the failure check, so a failing call is in the log as well.
  log.push_back(args.empty() ? member : member + " " + args);
  const int count = ++counts_[member];
  const auto fail = failAt_.find(member);
  if (fail != failAt_.end() && fail->second == count) {
    throw AutomationError(member + " に失敗しました (" + std::to_string(count) + ")");
  }
}

void FakeSpreadsheet::Write(const std::filesystem::path& path, bool pdf) {
  for (const FakeFile& file : files) {
    // Refuses a second write to the same path, so a run that would overwrite its own output fails
    // visibly. Nothing is recorded or created in that case.
    if (file.path == path) throw AutomationError("既に存在するため保存しません: " + PathText(path));
  }
  if (writesFiles) std::ofstream(path) << "";
  FakeFile file{path, pdf, {}};
  // Copies the sheet itself and not the pointer; otherwise later edits would change the recorded
  // file.
  for (const auto& sheet : sheets) file.sheets.push_back(*sheet);
  files.push_back(std::move(file));
}

std::unique_ptr<Application> FakeBackend::Start() {
  // Logged even when the start fails. As it doesn't go through Call, FailAt has no effect here; a
  // failed start is set with startable and gives a null pointer.
  state_.log.push_back("Start");
  if (!state_.startable) return nullptr;
  return std::make_unique<FakeApplication>(state_);
}

}  // namespace rimbalo::test
