#pragma once
#include <filesystem>

// What the program leaves behind when a signal ends it: child process groups still
// running, a staging folder, the temporary file of a save in progress. Registered while
// they exist; the handler stops the program's other threads (so nothing new is made),
// ends the groups and waits, bounded, until their processes are gone, removes the paths,
// then lets the signal end the program. On Windows the job objects end the children; the
// calls do nothing there.

namespace rimbalo {

// Installs the handler for SIGTERM, SIGINT and SIGHUP (and a real-time signal that stops
// the other threads while it runs). Call once, early in main, before any thread starts.
void InstallExitCleanup();

// Makes the next ending signal a request to stop: the handler only notes it (StopSignal
// tells it), and the program stops its work, keeps what it finished and then ends itself
// with EndByStopSignal. A second ending signal, or `graceSeconds` without the program
// ending, ends it at once as before. Undone by DisarmGentleStop (a noted signal stays).
void ArmGentleStop(int graceSeconds);
void DisarmGentleStop();
// The ending signal that asked to stop, 0 while none has.
int StopSignal();
// Cleans up as the handler does and ends the program by the signal StopSignal tells.
[[noreturn]] void EndByStopSignal();

// Marks process group `group` (a child's pid) to be killed if the program is ended.
void TrackChildGroup(int group);
// Forgets `group`, once the child has been ended and reaped.
void ForgetChildGroup(int group);

// Marks `path` (a file or a folder with everything in it) to be removed if the program is
// ended. Returns a ticket for ForgetPath; -1 only for an empty path or one longer than the
// system takes (nothing can have been made under it).
int TrackPath(const std::filesystem::path& path);
// Forgets the path of `ticket` (nothing for -1), once it is gone or kept for good.
void ForgetPath(int ticket);

// Holds the ending signals back in this thread while it lives. Make a file (or start a
// process) and track it under one: a signal arriving between the two (it lands most often
// right as the creating call returns) would otherwise find it made but not yet tracked.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  unsigned released_ = 0;  // the signals this one blocked, one bit each, to unblock again
};

// Ends every tracked group and removes every tracked path now, as the handler does.
// Only for tests: the handler calls it before the signal ends the program.
void RunExitCleanupForTest();

}  // namespace rimbalo
