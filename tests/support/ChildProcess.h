#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

// Waiting on child processes without waiting for ever, and running them as another user.

// What WaitForChild gives for a child that was still running at its deadline: neither an exit nor a
// signal to WIFEXITED and WIFSIGNALED.
constexpr int kStillRunning = -1;

// The wait status of child once it has ended. A child still running after limit is killed and
// reaped, and the result is kStillRunning.
int WaitForChild(pid_t child, std::chrono::milliseconds limit = std::chrono::seconds(120));

// Whether child still runs. Once it has ended it is reaped, and status gets its wait status; a
// child that has exited is never mistaken for a running one (its /proc entry stays while it is
// not reaped).
bool StillRunning(pid_t child, int& status);

// Makes the calling process the user nobody with the group nogroup and no other groups; false when it
// may not (only root may).
bool BecomeNobody();

// Why code running as the user nobody cannot run program, or an empty text when it can: only root
// can become nobody, and nobody cannot reach a program inside a folder private to its owner.
std::string WhyNobodyCannotRun(const std::string& program);

// Whether a program of that name is on the PATH.
bool ProgramFound(const std::string& name);
