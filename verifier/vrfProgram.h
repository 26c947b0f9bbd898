#pragma once
// The check program's command line: picks the job, runs it and turns its outcome into the exit
// code.

#include <iosfwd>
#include <string>
#include <vector>

// Exit codes of the check program.
constexpr int vrfExitOK = 0;
constexpr int vrfExitFailed = 1;  // the job failed; the reason is on the error stream
constexpr int vrfExitUsage = 2;   // unknown or missing option

// Runs the program with its arguments (without the program name), writing progress to AOut
// and failures and usage to AErr; returns the exit code. Raises nothing.
int VerifierRun(const std::vector<std::string>& AArgs, std::ostream& AOut, std::ostream& AErr);
