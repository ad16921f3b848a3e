/*
 * Finds the joining program and runs it as a child process, polling until it ends or its time is
 * up. Failures come back as message text instead of exceptions, and a failed or timed-out join has
 * its partial output removed.
 */
#include "generate/pdf/PdfJoiner.h"

#include <cstdlib>
#include <sstream>
#include <thread>

#include "base/ExecutableSearch.h"
#include "base/Utf8Path.h"
#include "res/StringTable.h"
#include "generate/pdf/ChildProcess.h"
#include "generate/pdf/FinishedPdf.h"
#include "generate/pdf/OfficeInstall.h"
#include "res/Ids.h"

namespace rimbalo {

std::optional<std::filesystem::path> FindPdfJoiner() {
#ifdef _WIN32
  if (auto found = FindOnPath({"pdfunite.exe"})) return found;
#else
  if (auto found = FindOnPath({"pdfunite"})) return found;
  if (IsExecutableFile("/usr/bin/pdfunite")) return std::filesystem::path("/usr/bin/pdfunite");
#endif
  return std::nullopt;
}

std::string JoinPdfs(const std::filesystem::path& joiner,
                     const std::vector<std::filesystem::path>& parts,
                     const std::filesystem::path& out, const std::filesystem::path& log,
                     std::chrono::milliseconds limit) {
  const std::string failed = FormatString(msg::kPdfJoinFailed, {});
  std::vector<std::string> args;
  for (const auto& part : parts) args.push_back(PathToUtf8(part));
  // pdfunite takes its last argument as the output, so this must follow all the parts.
  args.push_back(PathToUtf8(out));
  try {
    ChildProcess child = ChildProcess::Start(joiner, args, log);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!child.HasEnded()) {
      // Checked only while the child still runs, so one that ended just past the limit is still
      // judged by its document.
      if (std::chrono::steady_clock::now() > deadline) {
        child.Kill();
        std::error_code ec;
        // The error_code overload doesn't throw; an exception here would be reported below as a
        // joiner that did not start.
        std::filesystem::remove(out, ec);
        return FormatString(msg::kPdfJoinTimedOut, {});
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } catch (const std::exception&) {
    return FormatString(msg::kPdfJoinerNotStarted, {});
  }
  // Judged by the result, as the renderer's documents are, never by the exit code alone.
  if (!IsFinishedPdf(out)) {
    std::error_code ec;
    std::filesystem::remove(out, ec);
    return failed;
  }
  return {};
}

}  // namespace rimbalo
