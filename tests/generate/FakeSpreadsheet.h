#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generate/SpreadsheetModel.h"

namespace rimbalo::test {

// One sheet of the fake workbook: what a run wrote into it.
struct FakeSheet {
  std::string name;
  std::map<std::string, std::string> cells;  // A1 address → number, or text in quotes
  std::map<std::string, int> alignments;
  double tabColor = -1;  // -1 until set
};

// A file the fake wrote, with the sheets as they stood at that moment.
struct FakeFile {
  std::filesystem::path path;
  bool pdf = false;
  std::vector<FakeSheet> sheets;
};

// The state behind a recording fake of the spreadsheet object model. Every call is logged
// as "Member args" into one list; a member can be told to fail at its n-th call.
class FakeSpreadsheet {
 public:
  // Configuration.
  std::string version = "16.0";
  bool startable = true;
  bool canExportPdf = true;
  std::vector<std::string> templateSheets = {"売上高", "経常利益"};
  std::vector<FailedExport> exportFailures;  // what FinishPendingExports reports
  bool writesFiles = false;                  // also puts an empty file where a file is written
  // Called with every member before it is logged, on the job's thread.
  std::function<void(const std::string& member)> onCall;

  // Makes the `nth` call (from 1) of `member` throw AutomationError.
  void FailAt(const std::string& member, int nth) { failAt_[member] = nth; }

  // Observations.
  std::vector<std::string> log;
  std::vector<std::shared_ptr<FakeSheet>> sheets;  // tab order
  std::vector<FakeFile> files;                     // in the order written

  // The logged calls that begin with `prefix`.
  std::vector<std::string> Calls(std::string_view prefix) const;
  std::vector<std::string> SheetNames() const;
  // The paths of the files written, in order, as UTF-8 with "/" separators.
  std::vector<std::string> FileNames() const;
  const FakeSheet& Sheet(int index) const { return *sheets.at(index); }

  // Logs a call and throws when it is the one told to fail.
  void Call(const std::string& member, const std::string& args = "");
  // Records a written file; throws when that path was written before.
  void Write(const std::filesystem::path& path, bool pdf);

 private:
  std::map<std::string, int> failAt_;
  std::map<std::string, int> counts_;
};

// A backend whose applications drive a FakeSpreadsheet.
class FakeBackend : public SpreadsheetBackend {
 public:
  explicit FakeBackend(FakeSpreadsheet& state) : state_(state) {}
  std::unique_ptr<Application> Start() override;
  bool CanExportPdf() const override { return state_.canExportPdf; }

 private:
  FakeSpreadsheet& state_;
};

// The text the fake logs for a number: the shortest form that reads back the same.
std::string NumberText(double value);

}  // namespace rimbalo::test
