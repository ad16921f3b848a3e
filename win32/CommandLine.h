#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace rimbalo::win32 {

// The arguments of `commandLine` after the program's name, split as Windows splits them,
// in UTF-8.
std::vector<std::string> CommandLineArguments(const wchar_t* commandLine);

// The files the arguments name ("Open with", a shortcut, a command prompt), each made whole
// against `currentDir`.
std::vector<std::filesystem::path> CommandLineFiles(const std::vector<std::string>& args,
                                                    const std::filesystem::path& currentDir);

// Writes `text` where the program was started from: its standard output when it has one,
// else the console it was started in; a window program has neither of its own.
void WriteToStarter(const std::string& text);

}  // namespace rimbalo::win32
