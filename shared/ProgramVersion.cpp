/*
 * Gives the build's version text and the `--version` line, and scans arguments in order, so
 * whichever of "--" and "--version" stands first decides.
 */
#include "shared/ProgramVersion.h"

namespace rimbalo {

std::string_view ProgramVersion() {
  return RIMBALO_VERSION;
}

std::string VersionLine(std::string_view programName) {
  return std::string(programName) + " " + std::string(ProgramVersion()) + "\n";
}

bool AsksForVersion(std::span<const std::string> args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--version") return true;
  }
  return false;
}

}  // namespace rimbalo
