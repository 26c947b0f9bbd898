/*
 * Starts a program with fork and execve, its standard streams tied to a socket and a pipe, and
 * follows it until it ends. WaitForOutput and WaitEnd go through WaitUntil, which alternates
 * between the caller's condition, a waitpid that does not block and a short read of the pipe, so
 * the child cannot stall on a full pipe while a test waits. Once Reap has collected the wait
 * status, FEnded keeps the process id from being signalled or waited for again. EndsBySignal joins
 * a signal and WaitEnd into one test result.
 */
#include "platform/ibx/tests/IBChildProgramSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

TChildProgram::TChildProgram(const std::vector<std::string>& AArgs,
                             const std::vector<std::string>& AEnvironment,
                             const std::string& AFolder) {
  if (AArgs.empty()) throw std::runtime_error("TChildProgram: no program");
  // Everything the child needs is prepared before fork: this process has threads (the
  // engine's), so the child may only make async-signal-safe calls until it runs the program.
  std::vector<char*> argv;
  for (const std::string& arg : AArgs) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (const std::string& entry : AEnvironment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  int input[2], output[2];
  // A socket for the input: writing to a program that is gone fails instead of raising SIGPIPE.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0)
    throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
  }
  FPid = fork();
  if (FPid == 0) {
    // An ignored signal and the signal mask survive execve, so both are reset here; otherwise the
    // program would inherit what this process does with them.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGINT, &dfl, nullptr);
    sigaction(SIGTERM, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The copies dup2 makes lack the close-on-exec flag and stay open in the program, while the
    // original ends close at execve.
    if (dup2(input[1], STDIN_FILENO) < 0 || dup2(output[1], STDOUT_FILENO) < 0 ||
        dup2(output[1], STDERR_FILENO) < 0)
      _exit(126);
    if (!AFolder.empty() && chdir(AFolder.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // Without closing its copy of the write end this process would never read an end of the output.
  close(input[1]);
  close(output[1]);
  FInput = input[0];
  FOutputFd = output[0];
  if (FPid < 0) {
    close(FInput);
    close(FOutputFd);
    throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  }
}

TChildProgram::~TChildProgram() {
  if (!FEnded) {
    kill(FPid, SIGKILL);
    Reap(0);
  }
  close(FInput);
  close(FOutputFd);
}

bool TChildProgram::ReadOutput(int AMilliseconds) {
  pollfd fd{FOutputFd, POLLIN, 0};
  if (poll(&fd, 1, AMilliseconds) <= 0) return false;
  char buf[4096];
  ssize_t n = read(FOutputFd, buf, sizeof buf);
  if (n > 0) {
    FOutput.append(buf, static_cast<size_t>(n));
    return true;
  }
  // At the end of the output, wait as asked instead of polling a pipe that stays readable.
  if (n == 0 && AMilliseconds > 0) usleep(static_cast<useconds_t>(AMilliseconds) * 1000);
  return false;
}

bool TChildProgram::Reap(int AOptions) {
  if (FEnded) return true;
  pid_t r;
  do {
    r = waitpid(FPid, &FStatus, AOptions);
  } while (r < 0 && errno == EINTR);
  if (r == FPid) FEnded = true;
  return FEnded;
}

bool TChildProgram::WaitUntil(const std::function<bool()>& APredicate, int ASeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ASeconds);
  for (;;) {
    if (APredicate()) return true;
    if (Reap(WNOHANG)) {
      // The program may have written its last text just before it ended, so the pipe is emptied
      // before the condition is judged a last time.
      while (ReadOutput(0)) {
      }
      return APredicate();
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Waiting in slices of 20 ms bounds how late an end of the program or the deadline is noticed.
    ReadOutput(20);
  }
}

bool TChildProgram::WaitForOutput(const std::string& AText, int ASeconds) {
  return WaitUntil([&] { return FOutput.find(AText) != std::string::npos; }, ASeconds);
}

bool TChildProgram::Write(const std::string& AText) {
  size_t done = 0;
  while (done < AText.size()) {
    // send may take only a part of the text, so the loop goes on behind the bytes already
    // accepted.
    ssize_t n = send(FInput, AText.data() + done, AText.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void TChildProgram::Signal(int ASignal) {
  if (!FEnded) kill(FPid, ASignal);
}

bool TChildProgram::CatchesSignal(int ASignal) const {
  // SigCgt is a hexadecimal mask in which bit n - 1 stands for signal n: SIGTERM, 15, is bit 14,
  // so a mask of 4002 shows handlers for SIGTERM and SIGINT.
  std::ifstream status("/proc/" + std::to_string(FPid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (ASignal - 1)) & 1;
  return false;
}

std::optional<int> TChildProgram::WaitEnd(int ASeconds) {
  // The condition never holds, so WaitUntil returns when the program has ended or time is up;
  // FEnded tells which.
  if (WaitUntil([] { return false; }, ASeconds) || FEnded) return FStatus;
  kill(FPid, SIGKILL);
  Reap(0);
  while (ReadOutput(0)) {
  }
  return std::nullopt;
}

::testing::AssertionResult EndsBySignal(TChildProgram& AProgram, int ASignal, int ASeconds) {
  AProgram.Signal(ASignal);
  const std::optional<int> status = AProgram.WaitEnd(ASeconds);
  if (!status)
    return ::testing::AssertionFailure()
           << "still running " << ASeconds << " s after signal " << ASignal << "; output:\n"
           << AProgram.Output();
  if (!WIFSIGNALED(*status))
    return ::testing::AssertionFailure() << "exit code " << WEXITSTATUS(*status) << "; output:\n"
                                         << AProgram.Output();
  if (WTERMSIG(*status) != ASignal)
    return ::testing::AssertionFailure()
           << "ended by signal " << WTERMSIG(*status) << ", not " << ASignal << "; output:\n"
           << AProgram.Output();
  return ::testing::AssertionSuccess();
}
