#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "generate/pdf/FilledSheet.h"

namespace rimbalo {

// What a loaded template holds that decides whether a warm export can stand for the
// saved workbook.
struct TemplateFacts {
  int sheets = 0;
  // Headers or footers print the page number or the page count.
  bool pageFields = false;
  // Headers or footers print something else that a saved workbook can change: the
  // file's name or title, the sheet's name, or a field not known here.
  bool nameFields = false;
  // Every sheet has a print area, so an export can print some sheets and leave the
  // others out by clearing theirs.
  bool printAreas = false;
};

// Where the last export's time went, in seconds, for the benchmark.
struct WarmExportTimes {
  double writes = 0;         // the template's contents given back, the run's writes made
  double recalculation = 0;  // formulas
  double charts = 0;         // charts told their data changed
  double pdf = 0;            // layout and the PDF filter
};

// One LibreOffice process that stays up, driven over its component interface through a
// private pipe: it holds the template loaded once and exports filled sheets as PDF.
// Every call may throw std::runtime_error (a dead or killed process included).
class WarmOffice {
 public:
  // Whether this build can drive LibreOffice this way at all.
  static bool Supported();

  // Starts `program` with the profile `profile` (seeded by the caller), listening on
  // the pipe `pipeName`, output appended to `log`; `environment` pairs are set over
  // this process's environment.
  WarmOffice(const std::filesystem::path& program, const std::filesystem::path& profile,
             const std::string& pipeName, const std::filesystem::path& log,
             const std::vector<std::pair<std::string, std::string>>& environment);
  // Ends the process.
  ~WarmOffice();
  WarmOffice(const WarmOffice&) = delete;
  WarmOffice& operator=(const WarmOffice&) = delete;

  // Connects, trying until `seconds` have passed.
  void Connect(int seconds);
  // Loads `templateFile` (hidden) and tells what it holds.
  TemplateFacts Load(const std::filesystem::path& templateFile);
  // Exports the template as `pdf` with the writes of `sheets` (in tab order, each its
  // template sheet): cells written for an earlier export and not now first get back
  // their template contents; the document is recalculated and its charts redrawn. Only
  // the template sheets of `sheets` are printed (the others need a print area).
  void Export(const std::vector<const FilledSheet*>& sheets, const std::filesystem::path& pdf);
  // Where the time of the last Export went.
  const WarmExportTimes& LastTimes() const { return times_; }
  // Ends the process at once; safe from another thread while a call waits on it, which
  // then throws.
  void Kill();

 private:
  struct State;
  std::unique_ptr<State> state_;
  WarmExportTimes times_;
};

}  // namespace rimbalo
