// The staged check program, at work on its database, ends on SIGTERM as a program without a
// database would: kill and a session's logout end it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "platform/ibx/tests/IBChildProgramSupport.h"
#include "verifier/tests/vrfStagedTree.h"

namespace {

// Bounds of the waits, generous for a sanitizer build; a program that does not end fails
// instead of hanging the test.
constexpr int kStartSeconds = 120;
constexpr int kEndSeconds = 30;

using vrfSignal = vrfStagedTreeTest;

TEST_F(vrfSignal, SigtermEndsTheRunningChecks) {
  const std::filesystem::path tmp = FRoot / "tmp";
  std::filesystem::create_directories(tmp);
  // The whole run: the database is created anew, then every suite runs on it.
  TChildProgram program({(FRoot / "Bin" / "qelVerifier").string()},
                        {"TMPDIR=" + tmp.string() + "/"}, "/");
  // The program creates the database first, then fills it and runs the suites on it for a
  // few seconds: once the file is there, the program works on its database.
  const std::filesystem::path database = FRoot / "Data" / "qelV2Dev.fdb";
  ASSERT_TRUE(program.WaitUntil([&] { return std::filesystem::exists(database); }, kStartSeconds))
      << program.Output();
  EXPECT_TRUE(EndsBySignal(program, SIGTERM, kEndSeconds));
}

}  // namespace
