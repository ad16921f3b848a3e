#pragma once
#include <span>
#include <string>
#include <string_view>

namespace rimbalo {

// The version this build was made as ("1.1.0").
std::string_view ProgramVersion();

// What `--version` prints: the program's name and version, one line.
std::string VersionLine(std::string_view programName);

// Whether a command line (the arguments after the program's name) asks for the version
// alone; "--" ends the options, so a file may still be named "--version".
bool AsksForVersion(std::span<const std::string> args);

}  // namespace rimbalo
