// SIGINT and SIGTERM keep their meaning in a program that attaches an embedded database: the
// program (IBSignalHelper, a child process) holds an uncommitted insert when the signal comes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <optional>
#include <string>

#include "platform/ibx/IBQuery.h"
#include "platform/ibx/tests/IBChildProgramSupport.h"
#include "platform/ibx/tests/IBTestSupport.h"

namespace {

// Bounds of the waits: generous for a slow (sanitizer) build, yet a program that does not end
// fails the case instead of hanging it.
constexpr int kReadySeconds = 60;
constexpr int kEndSeconds = 30;

struct TSignalCase {
  const char* Name;
  int Signal;
  const char* Mode;   // the program's own handling of the signal (see IBSignalHelper)
  bool EndsBySignal;  // else the program goes on, commits and ends with 0
};

void PrintTo(const TSignalCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class IBSignal : public testing::TestWithParam<TSignalCase> {
 protected:
  void SetUp() override {
    FDb.Exec("create table T (ID integer not null primary key);");
    FDb.Database->Close();
  }

  int Rows() {
    FDb.Database->Open();
    TIBQuery q;
    q.SetDatabase(FDb.Database.get());
    q.SetSQL("select count(*) from T");
    q.Open();
    const int n = q.Fields()[0]->AsInteger();
    q.Close();
    FDb.Transaction->Commit();
    FDb.Database->Close();
    return n;
  }

  TIBTestDatabase FDb;
};

TEST_P(IBSignal, ProgramEndsOrDecidesAsWithoutTheEngine) {
  const TSignalCase& c = GetParam();
  TChildProgram program(
      {QEL_IB_SIGNAL_HELPER, FDb.Folder.File("test.fdb"), std::to_string(c.Signal), c.Mode});
  ASSERT_TRUE(program.WaitForOutput("ready\n", kReadySeconds)) << program.Output();
  program.Signal(c.Signal);
  if (!c.EndsBySignal) {
    EXPECT_TRUE(program.Write("commit\n"));
  }
  const std::optional<int> status = program.WaitEnd(kEndSeconds);
  ASSERT_TRUE(status.has_value()) << "still running " << kEndSeconds << " s after signal "
                                  << c.Signal << "; output:\n"
                                  << program.Output();
  if (c.EndsBySignal) {
    ASSERT_TRUE(WIFSIGNALED(*status)) << "exit code " << WEXITSTATUS(*status) << "; output:\n"
                                      << program.Output();
    EXPECT_EQ(WTERMSIG(*status), c.Signal);
    // The insert was never committed: the engine rolled it back.
    EXPECT_EQ(Rows(), 0);
  } else {
    ASSERT_TRUE(WIFEXITED(*status)) << "signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << program.Output();
    EXPECT_EQ(Rows(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IBSignal,
    testing::Values(TSignalCase{"TermEndsTheProgram", SIGTERM, "default", true},
                    TSignalCase{"IntEndsTheProgram", SIGINT, "default", true},
                    TSignalCase{"OwnTermHandlerDecides", SIGTERM, "handler", false},
                    TSignalCase{"OwnIntHandlerDecides", SIGINT, "handler", false},
                    TSignalCase{"IgnoredIntStaysIgnored", SIGINT, "ignore", false}),
    [](const testing::TestParamInfo<TSignalCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
