// The staged check program run end to end: it passes on the sample scripts and fails, naming
// the check, when the scripts leave a fault in the database.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "appdb/qelAppServiceProviderDB.h"
#include "dataobject/qelDOTrace.h"
#include "platform/rtl/OS.h"
#include "verifier/tests/vrfStagedTree.h"
#include "verifier/vrfTraceFile.h"

namespace {

class vrfChecks : public vrfStagedTreeTest {
 protected:
  // Appends AStatement to the copy's data script, so the created database holds the fault.
  void AppendToDataScript(const std::string& AStatement) {
    const std::string script =
        (FRoot / "Config" / "DBScript" / "Create qelV2Dev Database DML.sql").string();
    SaveStringToFile(script, LoadFileToString(script) + "\n" + AStatement + "\n");
  }
};

TEST_F(vrfChecks, SampleDatabasePassesEveryCheck) {
  EXPECT_EQ(RunVerifier(""), 0) << FOut << FErr;
  EXPECT_NE(FOut.find("\nok      group/sicht-zur-laufzeit\n"), std::string::npos) << FOut;
  EXPECT_NE(FOut.find(" passed, 0 failed\n"), std::string::npos) << FOut;
  EXPECT_EQ(FOut.find("FAILED"), std::string::npos) << FOut;
  // Progress of the creation only on a terminal.
  EXPECT_EQ(FOut.find("Skript \""), std::string::npos) << FOut;
  // On a server the program logs in with the login of its environment: no file of the run
  // (the INI, script logs, traces, what it printed) holds the password.
  if (FBTestServer().Active) {
    const std::string password = std::getenv("ISC_PASSWORD");
    EXPECT_EQ(LoadFileToString(IniFileName()).find("Password"), std::string::npos);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FRoot))
      if (entry.is_regular_file()) {
        EXPECT_EQ(LoadFileToString(entry.path().string()).find(password), std::string::npos)
            << entry.path();
      }
  }
}

TEST_F(vrfChecks, OneSuiteRunsAlone) {
  EXPECT_EQ(RunVerifier("--suite group"), 0) << FOut << FErr;
  EXPECT_NE(FOut.find("\n2 passed, 0 failed\n"), std::string::npos) << FOut;
  EXPECT_EQ(FOut.find("fetch/"), std::string::npos) << FOut;
}

// Another run of the program, for the same user and the same temporary folder, traces its
// statements while this run's trace checks count theirs: the entries of each run go to a file
// of its own, so both counts stay right. The other run is a process that appends to the trace
// file the program names for itself, as fast as its statements would come.
TEST_F(vrfChecks, TwoRunsAtOnceCountOnlyTheirOwnEntries) {
  const std::filesystem::path tmp = FRoot / "tmp";
  std::filesystem::create_directories(tmp);
  const std::string otherRunFile = (FRoot / "other-run.txt").string();
  const pid_t test = getpid();
  const pid_t other = fork();
  ASSERT_NE(other, -1);
  if (other == 0) {
    // The child never returns into the test program, whatever happens.
    try {
      setenv("TMPDIR", (tmp.string() + "/").c_str(), 1);
      TqelAppServiceProviderDB provider;
      provider.SetAppExeName((FRoot / "Bin" / "qelVerifier").string());
      const std::string file = RunTraceFileName(provider.DOTraceFileName());
      SaveStringToFile(otherRunFile, file);
      const timespec pause{0, 200000};  // 0.2 ms
      // Until the test stops it, or ends without doing so.
      for (uint32_t i = 1; getppid() == test; ++i) {
        DOTraceAppend(file, DOTraceEntryText(Now(), "invDOKVAT", i, "select * from INV_VAT"));
        nanosleep(&pause, nullptr);
      }
    } catch (...) {
    }
    _exit(0);
  }
  const int exitCode = RunVerifier("--suite trace");
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  EXPECT_EQ(exitCode, 0) << FOut << FErr;
  EXPECT_NE(FOut.find("\n3 passed, 0 failed\n"), std::string::npos) << FOut;
  // The other run did trace meanwhile, into a file that is not this run's.
  const std::string otherFile = LoadFileToString(otherRunFile);
  EXPECT_GT(ReadTraceEntries(otherFile).size(), 10u);
  const size_t at = FOut.find("Protokoll: ");
  ASSERT_NE(at, std::string::npos) << FOut;
  const std::string ownFile = FOut.substr(at + 11, FOut.find('\n', at) - at - 11);
  EXPECT_NE(ownFile, otherFile);
  EXPECT_EQ(ExtractFilePath(ownFile), ExtractFilePath(otherFile));
}

// In a shared temporary folder someone planted a link where the user's folder goes: nothing is
// traced through it, and the trace checks fail naming the folder.
TEST_F(vrfChecks, RefusedTraceFolderFailsTheTraceChecksNamingIt) {
  const std::filesystem::path tmp = FRoot / "tmp";
  const std::filesystem::path elsewhere = FRoot / "elsewhere";
  std::filesystem::create_directories(tmp);
  std::filesystem::create_directories(elsewhere);
  ASSERT_EQ(chmod(tmp.c_str(), 01777), 0);
  const std::string userFolder = (tmp / ("qel-" + std::to_string(geteuid()))).string();
  std::filesystem::create_directory_symlink(elsewhere, userFolder);
  EXPECT_EQ(RunVerifier("--suite trace"), 1) << FOut << FErr;
  EXPECT_NE(FOut.find("\nFAILED  trace/datei: Exception: CreatePath: Verzeichnis '" + userFolder +
                      "' wird nicht verwendet: es ist eine symbolische Verknüpfung\n"),
            std::string::npos)
      << FOut;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

// A fault the scripts leave in the database and the check that must find it.
struct TFault {
  const char* Name;
  const char* Statement;
  const char* FailedCheck;
  const char* Reason;
};

void PrintTo(const TFault& AFault, std::ostream* AOut) {
  *AOut << AFault.Name;
}

class vrfChecksFault : public vrfChecks, public testing::WithParamInterface<TFault> {};

TEST_P(vrfChecksFault, FailsNamingTheCheck) {
  const TFault& f = GetParam();
  AppendToDataScript(f.Statement);
  EXPECT_EQ(RunVerifier(""), 1) << FOut << FErr;
  const std::string line = std::string("\nFAILED  ") + f.FailedCheck + ": ";
  const size_t at = FOut.find(line);
  ASSERT_NE(at, std::string::npos) << FOut << FErr;
  EXPECT_NE(FOut.find(f.Reason, at), std::string::npos) << FOut;
  // The statement traced last follows the failure.
  EXPECT_NE(FOut.find("zuletzt protokollierte Anweisung (", at), std::string::npos) << FOut;
  EXPECT_EQ(FOut.find(" passed, 0 failed\n"), std::string::npos) << FOut;
  EXPECT_NE(FOut.find(" failed\n"), std::string::npos) << FOut;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, vrfChecksFault,
    testing::Values(
        // A second open rate overlaps the rate in force: no single rate is valid today.
        TFault{"OverlappingVatRate",
               "insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('ERM', "
               "'2022-01-01', null, 8);",
               "filter/ust-heute", "FetchByDueDate(ERM, heute) findet 2 Sätze"},
        // The inventory table lost its serial number column, which the definition reads.
        TFault{"DroppedColumn",
               "drop index IX_OBJ_INVENTORY_SERIAL;\nalter table OBJ_INVENTORY drop NUMBER_SERIAL;",
               "fetch/alle-zeilen", "Column unknown"}),
    [](const testing::TestParamInfo<TFault>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
