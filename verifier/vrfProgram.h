#pragma once
/// \file
/// The check program's command line: picks the job, runs it and turns its outcome into the exit
/// code.

#include <iosfwd>
#include <string>
#include <vector>

/// Exit codes of the check program.
constexpr int vrfExitOK = 0;
constexpr int vrfExitFailed = 1;  ///< the job failed or a check found a fault
constexpr int vrfExitUsage = 2;   ///< unknown or missing option

/// Runs the program with its arguments (without the program name), writing progress and check
/// results to AOut and failures and usage to AErr; returns the exit code. AProgress: AOut is a
/// terminal, so long steps show their progress there. Raises nothing.
int VerifierRun(const std::vector<std::string>& AArgs, std::ostream& AOut, std::ostream& AErr,
                bool AProgress = false);
