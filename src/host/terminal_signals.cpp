#include "host/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/held_output.h"
#include "host/temporary_files.h"

namespace kiplex {

namespace {

constexpr int kFatalSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGABRT, SIGBUS,  SIGFPE, SIGILL};
constexpr int kChildSignals[] = {SIGINT, SIGQUIT, SIGTSTP};  // typed at a child's prompt
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kMaxSignal = 65;

// Copies for the handlers, which may use nothing that allocates.
int gFd = -1;
termios gShell{}, gProgram{};
char gGiveBack[256], gTakeAgain[256];
size_t gGiveBackLength = 0, gTakeAgainLength = 0;
// 1 while the program holds the terminal; at 0 the handlers leave its modes and screen alone.
volatile sig_atomic_t gOwned = 0;
volatile sig_atomic_t gChanged = 0;
int gWake[2] = {-1, -1};
bool gGuarded = false;
struct sigaction gPrevious[kMaxSignal];
alignas(16) char gAltStack[64 * 1024];

void WriteBytes(const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = write(gFd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    data += w;
    n -= static_cast<size_t>(w);
  }
}

// The flag carries the news and the byte only ends a poll, so a write refused by a full pipe loses
// nothing: the bytes already there wake the reader.
void Wake() {
  gChanged = 1;
  const char c = 'w';
  if (gWake[1] >= 0) (void)!write(gWake[1], &c, 1);
}

void OnFatal(int sig) {
  GiveBackTerminalNow();
  host::RemoveTemporaries();
  // SA_RESETHAND put the default action back: the signal now ends the program.
  raise(sig);
}

// An empty handler rather than SIG_IGN: a started program gets caught signals back at their
// default action but inherits ignored ones. Ctrl-C thus reaches the child as usual, while this
// program lives on.
void OnChildSignal(int) {}

void OnWinch(int) {
  const int saved = errno;
  Wake();
  errno = saved;
}

void Install(int sig, void (*handler)(int), int flags);

void OnStop(int) {
  const int saved = errno;
  const bool owned = gOwned;
  if (owned) {
    WriteBytes(gGiveBack, gGiveBackLength);
    tcsetattr(gFd, TCSADRAIN, &gShell);
  }
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stopped here until continued; OnContinue takes the terminal again
  Install(SIGTSTP, OnStop, SA_RESTART);
  errno = saved;
}

// Continued, after a stop of any kind (a SIGSTOP gives the program no word
// of it): the shell has put its own modes back meanwhile, so the program's
// modes and screen are set again before the redraw.
void OnContinue(int) {
  const int saved = errno;
  if (gOwned) {
    tcsetattr(gFd, TCSADRAIN, &gProgram);
    WriteBytes(gTakeAgain, gTakeAgainLength);
  }
  Wake();
  errno = saved;
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

size_t CopyBytes(char* to, size_t room, const std::string& from) {
  // No ending zero is stored, so the returned length must be kept with the bytes.
  const size_t n = from.size() < room ? from.size() : room;
  std::memcpy(to, from.data(), n);
  return n;
}

void InstallProgramHandlers() {
  for (int sig : kFatalSignals) {
    // A program started with interrupts or hang-ups ignored keeps them so.
    if (gPrevious[sig].sa_handler == SIG_IGN) continue;
    Install(sig, OnFatal, SA_RESETHAND | SA_ONSTACK);
  }
  Install(SIGTSTP, OnStop, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGWINCH, OnWinch, SA_RESTART);
}

}  // namespace

void GuardTerminal(const TerminalModes& modes) {
  // Only the first call saves the earlier handlers. A later call that just brings new modes would
  // otherwise save this program's own handlers, and UnguardTerminal would put those back.
  if (!gGuarded) {
    for (int sig : kFatalSignals) sigaction(sig, nullptr, &gPrevious[sig]);
    for (int sig : kOtherSignals) sigaction(sig, nullptr, &gPrevious[sig]);
    if (gWake[0] < 0 && pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
    stack_t ss;
    std::memset(&ss, 0, sizeof ss);
    ss.ss_sp = gAltStack;
    ss.ss_size = sizeof gAltStack;
    sigaltstack(&ss, nullptr);  // so that a stack overflow can still be caught
  }
  gFd = modes.fd;
  gShell = modes.shell;
  gProgram = modes.program;
  gGiveBackLength = CopyBytes(gGiveBack, sizeof gGiveBack, modes.giveBack);
  gTakeAgainLength = CopyBytes(gTakeAgain, sizeof gTakeAgain, modes.takeAgain);
  gOwned = 1;
  gGuarded = true;
  InstallProgramHandlers();
}

void UnguardTerminal() {
  if (!gGuarded) return;
  gOwned = 0;
  for (int sig : kFatalSignals) sigaction(sig, &gPrevious[sig], nullptr);
  for (int sig : kOtherSignals) sigaction(sig, &gPrevious[sig], nullptr);
  gGuarded = false;
}

void SetTerminalOwned(bool owned) {
  gOwned = owned ? 1 : 0;
  if (!gGuarded) return;
  if (owned) {
    InstallProgramHandlers();
  } else {
    // The other fatal handlers stay in place, so a SIGTERM while the child runs still removes the
    // temporary files.
    for (int sig : kChildSignals) Install(sig, OnChildSignal, SA_RESTART);
  }
}

int SignalWakeFd() { return gWake[0]; }

bool TakeScreenChanged() {
  char buf[64];
  // The pipe does not block, so the loop ends as soon as it is empty.
  if (gWake[0] >= 0)
    while (read(gWake[0], buf, sizeof buf) > 0) {
    }
  const bool changed = gChanged != 0;
  gChanged = 0;
  return changed;
}

void GiveBackTerminalNow() {
  if (!gOwned) return;
  // Cleared first, so that a fatal signal arriving during the steps below does not start them
  // again.
  gOwned = 0;
  WriteBytes(gGiveBack, gGiveBackLength);
  tcsetattr(gFd, TCSADRAIN, &gShell);
  ReleaseOutput(false);
}

}  // namespace kiplex
