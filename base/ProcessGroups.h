#pragma once

// Watching a process group end. A group killed with SIGKILL goes asynchronously: its
// processes may still run (and write) for a moment after kill() returns. Everything here
// uses only system calls, so it is safe in a signal handler. Windows has no groups: the
// calls answer as if every group had ended.

namespace rimbalo {

// Whether some process of `group` still runs. A zombie does not count: it writes nothing.
bool GroupHasLiveMember(int group);

// Waits up to `milliseconds` for every process of `group` to end; true once none runs.
bool AwaitGroupEnd(int group, int milliseconds);

// Milliseconds on a monotonic clock, for deadlines in signal handlers.
long long MonotonicMilliseconds();

// Sleeps about `milliseconds`; safe in a signal handler.
void SleepMilliseconds(int milliseconds);

}  // namespace rimbalo
