#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dialog/CompanyListControl.h"
#include "dialog/DialogWindow.h"
#include "generate/GenerationRun.h"
#include "shared/Progress.h"
#include "shared/Shell.h"

namespace rimbalo {

// The main window's controls as plain values, with the window-wide acts logged.
class FakeDialogWindow : public DialogWindow {
 public:
  std::string Text(int id) const override {
    const auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  bool IsChecked(int id) const override { return checked.count(id) != 0; }
  void CheckRadioButton(int firstId, int lastId, int checkedId) override {
    for (int id = firstId; id <= lastId; ++id) checked.erase(id);
    checked.insert(checkedId);
  }
  int ComboIndex(int id) const override {
    const auto it = combos.find(id);
    return it == combos.end() ? -1 : it->second;
  }
  void SetComboIndex(int id, int index) override { combos[id] = index; }
  void SetEnabled(int id, bool on) override {
    log.push_back("enable " + std::to_string(id) + (on ? " on" : " off"));
    if (on) {
      disabled.erase(id);
    } else {
      disabled.insert(id);
    }
  }
  Colour ColourOf(int id) const override { return colours.at(id); }
  void SetColour(int id, Colour colour) override { colours[id] = colour; }
  void SetWaitCursor(bool waiting) override { log.push_back(waiting ? "wait on" : "wait off"); }
  void EndDialog() override { log.push_back("EndDialog"); }
  std::string ChooseDataFile() override { return chosenFile; }
  int TrackListMenu() override {
    ++menusShown;
    return menuCommand;
  }

  std::map<int, std::string> texts;
  std::set<int> checked;  // checked radio buttons
  std::map<int, int> combos;
  std::map<int, Colour> colours;
  std::vector<std::string> log;
  std::set<int> disabled;  // controls disabled now
  std::string chosenFile;  // what the file chooser answers; empty is a cancel
  int menuCommand = 0;     // what the list menu answers
  int menusShown = 0;
};

// The company list: counts what the core asks of it; the selection is set by the test.
class FakeList : public CompanyListControl {
 public:
  void Reload() override { ++reloads; }
  void FitColumnWidths() override { ++fits; }
  void RepaintRows() override { ++repaints; }
  std::vector<int> SelectedRows() const override { return selected; }

  int reloads = 0, fits = 0, repaints = 0;
  std::vector<int> selected;
};

// A job runner that holds the job until the test lets it run, as a thread would later.
class HeldRunner : public JobRunner {
 public:
  void Start(std::function<int(Messages&, Progress&)> job,
             std::function<void(int result)> done) override {
    job_ = std::move(job);
    done_ = std::move(done);
  }
  // Runs the held job to its end and hands its result back.
  void Finish(Messages& messages, Progress& progress) { done_(job_(messages, progress)); }
  bool Holding() const { return static_cast<bool>(job_); }

 private:
  std::function<int(Messages&, Progress&)> job_;
  std::function<void(int)> done_;
};

}  // namespace rimbalo
