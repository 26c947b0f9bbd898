// The staged check program run end to end: it passes on the sample scripts and fails, naming
// the check, when the scripts leave a fault in the database.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/OS.h"
#include "verifier/tests/vrfStagedTree.h"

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
}

TEST_F(vrfChecks, OneSuiteRunsAlone) {
  EXPECT_EQ(RunVerifier("--suite group"), 0) << FOut << FErr;
  EXPECT_NE(FOut.find("\n2 passed, 0 failed\n"), std::string::npos) << FOut;
  EXPECT_EQ(FOut.find("fetch/"), std::string::npos) << FOut;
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
