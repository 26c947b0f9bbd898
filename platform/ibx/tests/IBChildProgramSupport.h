#pragma once
// A program run as a child process of a test, for tests of how programs end: its standard
// input is a socket the test writes to, its standard and error output go to one pipe the test
// reads. Every wait is bounded; a child still running when the object goes away is killed.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TChildProgram {
 public:
  // Starts AArgs[0] (a path) with AArgs as its arguments, in AFolder when given, with this
  // process's environment plus the "NAME=value" entries of AEnvironment. SIGINT and SIGTERM
  // start with their default action and unblocked, whatever this process does with them.
  // Raises std::runtime_error when the program cannot be started.
  explicit TChildProgram(const std::vector<std::string>& AArgs,
                         const std::vector<std::string>& AEnvironment = {},
                         const std::string& AFolder = std::string());
  ~TChildProgram();
  TChildProgram(const TChildProgram&) = delete;
  TChildProgram& operator=(const TChildProgram&) = delete;

  pid_t Pid() const { return FPid; }
  // What the program has written so far (read while waiting).
  const std::string& Output() const { return FOutput; }
  // Waits until APredicate holds, reading the output meanwhile; false when the program ended
  // or ASeconds passed first.
  bool WaitUntil(const std::function<bool()>& APredicate, int ASeconds);
  // Waits until the output holds AText; false when the program ended or ASeconds passed first.
  bool WaitForOutput(const std::string& AText, int ASeconds);
  // Writes AText to the program's input; false when that failed (the program is gone).
  bool Write(const std::string& AText);
  void Signal(int ASignal);
  // Whether the program has a handler of its own for ASignal now (read from /proc): a program
  // on the client library has one for SIGTERM from its first attach on.
  bool CatchesSignal(int ASignal) const;
  // Waits up to ASeconds for the program to end and returns its wait status (see waitpid);
  // a program still running then is killed and nothing is returned.
  std::optional<int> WaitEnd(int ASeconds);

 private:
  // Reads what the output pipe has, waiting at most AMilliseconds for something to arrive;
  // false when nothing came.
  bool ReadOutput(int AMilliseconds);
  bool Reap(int AOptions);

  pid_t FPid = -1;
  int FInput = -1;
  int FOutputFd = -1;
  bool FEnded = false;
  int FStatus = 0;
  std::string FOutput;
};

// Sends ASignal to AProgram and waits up to ASeconds for it to end: success when it ended by
// that signal; otherwise a failure that says how it ended, or that it still ran, with its output.
::testing::AssertionResult EndsBySignal(TChildProgram& AProgram, int ASignal, int ASeconds);
