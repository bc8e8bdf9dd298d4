// The termination signals in a process of their own (forked, so that this test's process keeps its
// handlers): a signal ignored at the start stays ignored, in the program and in the children it
// forks, while the others set the flag; and once the flag is set, a child the program forks ends at
// once, before it can run anything (SDL's fallback box is such a child).
#include "platform/termination.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

// Runs body in a forked process; its exit code, or -1 when it did not exit normally.
int InAProcessOfItsOwn(const std::function<int()> &body) {
  const pid_t child = fork();
  if (child == 0)
    _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

bool Ignored(int signal) {
  struct sigaction now = {};
  return sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

TEST(Termination, SignalIgnoredAtTheStartStaysIgnoredInTheProgramAndItsChildren) {
  EXPECT_EQ(InAProcessOfItsOwn([] {
              signal(SIGHUP, SIG_IGN);
              signal(SIGTERM, SIG_DFL);
              WatchTerminationSignals();
              raise(SIGHUP);
              if (TerminationRequested() || !Ignored(SIGHUP))
                return 2;
              // A child keeps the ignored one ignored and gets the default of the other back.
              if (InAProcessOfItsOwn([] { return Ignored(SIGHUP) && !Ignored(SIGTERM) ? 0 : 3; }) != 0)
                return 3;
              raise(SIGTERM);
              return TerminationRequested() ? 0 : 4;
            }),
            0);
}

TEST(Termination, ChildForkedAfterTheSignalEndsAtOnce) {
  EXPECT_EQ(InAProcessOfItsOwn([] {
              WatchTerminationSignals();
              if (InAProcessOfItsOwn([] { return 7; }) != 7)
                return 2; // Before the signal a child runs.
              raise(SIGINT);
              // The fork hook ends the child with status 1 before its first line runs.
              return InAProcessOfItsOwn([] { return 7; }) == 1 ? 0 : 3;
            }),
            0);
}

} // namespace
