#include "platform/ibx/IBSignals.h"

#include <fcntl.h>
#include <ibase.h>
#include <link.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace qel::ibx {

namespace {

constexpr int kSignals[2] = {SIGINT, SIGTERM};
// How long the engine may take to end its running requests before it is shut down anyway.
constexpr unsigned kShutdownTimeoutMs = 10000;
// Answers of a shutdown callback.
constexpr int kGoOn = 0;
constexpr int kRefuse = 1;

// The first signal received, 0 before.
std::atomic<int> gReceived{0};
// Set by the shutdown thread before it shuts the engine down.
std::atomic<bool> gOwnShutdown{false};
// The write end of the pipe that wakes the shutdown thread; -1 until the thread runs.
int gWakeFd = -1;
// The process the thread runs in: a child forked without a new program inherits the handler
// and the pipe, but not the thread.
pid_t gThreadProcess = 0;
bool gVetoRegistered = false;
std::mutex gMutex;

bool IsDefault(const struct sigaction& AAction) {
  return !(AAction.sa_flags & SA_SIGINFO) && AAction.sa_handler == SIG_DFL;
}

bool SameAction(const struct sigaction& A, const struct sigaction& B) {
  if ((A.sa_flags & SA_SIGINFO) != (B.sa_flags & SA_SIGINFO)) return false;
  return (A.sa_flags & SA_SIGINFO) ? A.sa_sigaction == B.sa_sigaction
                                   : A.sa_handler == B.sa_handler;
}

void SetDefault(int ASignal) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(ASignal, &dfl, nullptr);
}

[[noreturn]] void EndBySignal(int ASignal) {
  SetDefault(ASignal);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, ASignal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(ASignal);
  _exit(128 + ASignal);  // not reached: the default action of both signals ends the process
}

// Only async-signal-safe calls: the engine is shut down by the shutdown thread. Also called by
// the client library's handler while that one is installed (it calls the handler it replaced).
void OnTerminate(int ASignal) {
  int none = 0;
  if (getpid() == gThreadProcess && gReceived.compare_exchange_strong(none, ASignal)) {
    const auto byte = static_cast<unsigned char>(ASignal);
    if (write(gWakeFd, &byte, 1) == 1) return;
  }
  // A second signal while the engine shuts down (or no thread to wake): end at once.
  // The signal is blocked while its handler runs, so it arrives as soon as this one returns.
  SetDefault(ASignal);
  raise(ASignal);
}

bool IsOurs(const struct sigaction& AAction) {
  return !(AAction.sa_flags & SA_SIGINFO) && AAction.sa_handler == OnTerminate;
}

void InstallOurs(int ASignal) {
  struct sigaction ours {};
  ours.sa_handler = OnTerminate;
  ours.sa_flags = SA_RESTART;
  sigemptyset(&ours.sa_mask);
  sigaction(ASignal, &ours, nullptr);
}

// Waits for the first signal, shuts the engine down, which rolls back and detaches everything
// open, then ends the process as the signal's default action would have ended it.
void ShutdownThread(int AFd) {
  unsigned char signal = 0;
  for (;;) {
    const ssize_t n = read(AFd, &signal, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    return;
  }
  gOwnShutdown = true;
  fb_shutdown(kShutdownTimeoutMs, fb_shutrsn_signal);
  EndBySignal(signal);
}

// A program whose calls failed while the engine went down may end on its own meanwhile; it
// still ends by the signal, once the shutdown thread is done (a second signal ends it at once).
// The exit must not go on meanwhile: it would run the exit functions of the engine's plug-in
// while the shutdown unloads it.
void WaitForShutdownAtExit() {
  if (gReceived.load() == 0) return;
  for (;;) pause();
}

// How many objects the process has loaded so far (it counts up with every dlopen).
unsigned long long LoadCount() {
  unsigned long long adds = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* AInfo, size_t, void* AAdds) {
        *static_cast<unsigned long long*>(AAdds) = AInfo->dlpi_adds;
        return 1;
      },
      &adds);
  return adds;
}

// Exit functions run last registered first: the wait is registered again after a call that
// loaded libraries (the engine and its plug-ins register theirs when loaded), so that it comes
// before theirs.
void RegisterExitWait() {
  static unsigned long long registeredAt = 0;
  const unsigned long long now = LoadCount();
  if (now == registeredAt) return;
  if (std::atexit(WaitForShutdownAtExit) == 0) registeredAt = now;
}

bool StartShutdownThread() {
  if (gWakeFd >= 0) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  // The thread never runs a handler itself: it unblocks only the signal it ends the process by.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  bool started = true;
  try {
    std::thread(ShutdownThread, fds[0]).detach();
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!started) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  gWakeFd = fds[1];
  gThreadProcess = getpid();
  return true;
}

// The client library's own reaction to a signal, a shutdown of the engine after which the
// program runs on, is refused; the shutdown thread's is not.
int OnShutdownConfirmation(const int AReason, const int, void*) {
  return AReason == fb_shutrsn_signal && !gOwnShutdown.load() ? kRefuse : kGoOn;
}

void RegisterVeto() {
  if (gVetoRegistered) return;
  ISC_STATUS_ARRAY status{};
  fb_shutdown_callback(status, OnShutdownConfirmation, fb_shut_confirmation, nullptr);
  gVetoRegistered = !(status[0] == isc_arg_gds && status[1] != 0);
}

}  // namespace

TSignalGuard::TSignalGuard() {
  std::lock_guard<std::mutex> lock(gMutex);
  RegisterVeto();
  for (int i = 0; i < 2; ++i) {
    sigaction(kSignals[i], nullptr, &FBefore[i]);
    // Installed before the call: the client library, installing its handler during the call,
    // keeps calling the one it replaces, so a signal that comes meanwhile is handled too.
    if (IsDefault(FBefore[i]) && StartShutdownThread()) InstallOurs(kSignals[i]);
  }
}

TSignalGuard::~TSignalGuard() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gWakeFd >= 0) RegisterExitWait();
  for (int i = 0; i < 2; ++i) {
    struct sigaction now {};
    sigaction(kSignals[i], nullptr, &now);
    if (!IsDefault(FBefore[i]) && !IsOurs(FBefore[i])) {
      // The program's own handler or "ignore": the program decides again.
      if (!SameAction(now, FBefore[i])) sigaction(kSignals[i], &FBefore[i], nullptr);
    } else if (!IsOurs(now)) {
      if (gWakeFd >= 0)
        InstallOurs(kSignals[i]);
      else
        SetDefault(kSignals[i]);  // no thread to shut the engine down: end at once
    }
  }
}

}  // namespace qel::ibx
