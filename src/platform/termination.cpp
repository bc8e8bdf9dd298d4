#include "platform/termination.h"

#include <csignal>

#ifdef __linux__
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t ownFlag = 0;
// On Linux the flag lives in a shared page, so that a box's child process (forked by SDL) sees it too.
volatile std::sig_atomic_t *terminationFlag = &ownFlag;

extern "C" void OnTerminationSignal(int) { *terminationFlag = 1; }

#ifdef __linux__
// The signals that end the program, and how the program found each at its start: one ignored then
// (nohup, or a parent that wants it ignored) is left ignored, here and in every child.
struct TerminationSignal {
  int number;
  bool ignoredAtStart;
};
TerminationSignal terminationSignals[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}};

// A signal whose default action is to ignore it, so that a program the child goes on to execute
// (whose handlers are reset) is not ended by a tick that is still on its way.
constexpr int kWatchSignal = SIGURG;
constexpr long kWatchNanoseconds = 50 * 1000 * 1000;

// The process that forks, saved just before the fork, so that the child can tell whether it was
// orphaned before its death signal took hold.
pid_t forkingProcess = 0;

extern "C" void BeforeFork() { forkingProcess = getpid(); }

extern "C" void OnWatchTick(int) {
  if (*terminationFlag != 0 || getppid() != forkingProcess)
    _exit(1);
}

// In every child (SDL's message box runs in one, and so does the program SDL falls back to when that
// box fails): once the program is asked to end, the child ends at once, so that nothing the program
// starts after the signal shows a box or holds up its end. Otherwise it dies with the program, and
// ends when the program is asked to end, which a program blocked in the wait for the box cannot
// otherwise make happen. A parent that died between the fork and the prctl call has already left
// the child to another process; the check after it catches that.
extern "C" void InForkedChild() {
  if (*terminationFlag != 0)
    _exit(1);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != forkingProcess)
    _exit(1);
  struct sigaction start = {};
  for (const TerminationSignal &signal : terminationSignals) {
    start.sa_handler = signal.ignoredAtStart ? SIG_IGN : SIG_DFL;
    sigaction(signal.number, &start, nullptr);
  }
  struct sigaction watch = {};
  watch.sa_handler = OnWatchTick;
  watch.sa_flags = SA_RESTART;
  sigemptyset(&watch.sa_mask);
  sigaction(kWatchSignal, &watch, nullptr);
  // A POSIX timer, unlike an interval timer, does not survive an exec.
  struct sigevent event = {};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = kWatchSignal;
  timer_t timer;
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) == 0) {
    struct itimerspec every = {};
    every.it_interval.tv_nsec = kWatchNanoseconds;
    every.it_value.tv_nsec = kWatchNanoseconds;
    timer_settime(timer, 0, &every, nullptr);
  }
}
#endif

} // namespace

void WatchTerminationSignals() {
  static bool installed = false;
  if (installed)
    return;
  installed = true;
#ifdef __linux__
  void *page =
      mmap(nullptr, sizeof(std::sig_atomic_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page != MAP_FAILED) {
    terminationFlag = static_cast<volatile std::sig_atomic_t *>(page);
    *terminationFlag = ownFlag;
  }
  // No SA_RESTART: a blocking read (the terminal prompt of a box) returns at once with EINTR.
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (TerminationSignal &signal : terminationSignals) {
    struct sigaction before = {};
    signal.ignoredAtStart = sigaction(signal.number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN;
    if (!signal.ignoredAtStart)
      sigaction(signal.number, &action, nullptr);
  }
  pthread_atfork(BeforeFork, nullptr, InForkedChild);
#else
  std::signal(SIGTERM, OnTerminationSignal);
  std::signal(SIGINT, OnTerminationSignal);
#endif
}

bool TerminationRequested() { return *terminationFlag != 0; }

void SetTerminationRequested(bool requested) { *terminationFlag = requested ? 1 : 0; }
