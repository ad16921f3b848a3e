// One workbook per company: refill the template's two sheets and save, company after company.
// The saves run three ways, to show what making them durable costs: without a sync (as a
// snapshot), each file synced before its name exists, and grouped syncs (as a run saves).
// Usage: bench_xlsx_per_company [companies]
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "BenchSupport.h"
#include "tests/xlsx/TestPackage.h"
#include "xlsx/SaveGroup.h"

// Times refilling and saving one workbook, opened once and reused by every mode in turn, so a
// later mode starts from the sheets the earlier one left filled. Each mode writes its files to a
// folder named after its printed label, and each company's time is split into filling and saving.
// Averages cover all companies, while the slowest figures leave out the first.
int main(int argc, char** argv) {
  using namespace rimbalo::xlsx;
  int companies = argc > 1 ? std::atoi(argv[1]) : 300;
  auto folder = test::TempFolder("bench-per-company");
  std::string which;
  auto file = bench::TemplateOrFixture(folder, which);

  auto start = std::chrono::steady_clock::now();
  Workbook book = Workbook::Open(file);
  double openMs = bench::MsSince(start);
  std::printf("template: %s\n", which.c_str());
  std::printf("open: %.2f ms\n", openMs);
  std::printf("companies: %d (2 sheets x 50 cells each, then save)\n", companies);

  enum class Mode { NoSync, Computed, SyncEach, Grouped };
  const struct {
    Mode mode;
    const char* name;
  } modes[] = {{Mode::NoSync, "no sync (snapshot)"},
               {Mode::Computed, "computed, no sync"},
               {Mode::SyncEach, "synced, one by one"},
               {Mode::Grouped, "synced in groups (a run)"}};
  for (const auto& m : modes) {
    const auto out = folder / m.name;
    std::filesystem::create_directories(out);
    double fillMs = 0, saveMs = 0, worst = 0, calcMs = 0, calcWorst = 0;
    bool complete = true;
    auto runStart = std::chrono::steady_clock::now();
    {
      // SaveAs is not handed the group: grouped and one-by-one saving differ here only in whether
      // this object is alive during the loop.
      std::optional<SaveGroup> group;
      if (m.mode == Mode::Grouped) group.emplace();
      for (int c = 0; c < companies; ++c) {
        auto t0 = std::chrono::steady_clock::now();
        std::string label = std::to_string(1000 + c) + "_会社" + std::to_string(c);
        bench::FillSheet(book, 0, label, 100.0 * c, true);
        book.SetTabColor(0, 0x0000FF);
        bench::FillSheet(book, 1, label, 10.0 * c, true);
        book.SetTabColor(1, 0xFF0000);
        if (m.mode == Mode::Computed) {
          auto c0 = std::chrono::steady_clock::now();
          // Calculate stands left of && so that it still runs, and is timed, after an earlier
          // company came out incomplete.
          complete = book.Calculate().complete && complete;
          double ms = bench::MsSince(c0);
          calcMs += ms;
          if (c > 0 && ms > calcWorst) calcWorst = ms;
        }
        // Taken after Calculate, so the computed mode's fill time includes calcMs. With 2 ms here
        // and 5 ms in total, 3 ms count as saving.
        double filled = bench::MsSince(t0);
        if (m.mode == Mode::NoSync || m.mode == Mode::Computed) {
          book.SaveSnapshot(out / (label + ".xlsx"));
        } else {
          book.SaveAs(out / (label + ".xlsx"));
        }
        double total = bench::MsSince(t0);
        fillMs += filled;
        saveMs += total - filled;
        if (c > 0 && total > worst) worst = total;
      }
      // Runs after the last company's timing but before the mode's total is read, so its cost
      // shows in the per-company and overall figures, not in the save figure.
      if (group) group->Place();
    }
    const double all = bench::MsSince(runStart);
    std::printf(
        "%-26s %.3f ms per company (fill %.3f ms, save %.3f ms), slowest after the first %.3f "
        "ms, %.0f ms in all\n",
        m.name, all / companies, fillMs / companies, saveMs / companies, worst, all);
    if (m.mode == Mode::Computed)
      std::printf("%-26s Calculate adds %.3f ms per company (slowest after the first %.3f ms)%s\n",
                  "", calcMs / companies, calcWorst, complete ? "" : ", INCOMPLETE");
  }
  // The path repeats the one-by-one mode's name and the label built for company 0 (1000 + 0), so
  // it must change along with either.
  std::printf("output size: %ju bytes per workbook\n",
              static_cast<uintmax_t>(
                  std::filesystem::file_size(folder / "synced, one by one" / "1000_会社0.xlsx")));
  std::printf("peak memory: %.1f MiB\n", bench::PeakMemoryMiB());
  return 0;
}
