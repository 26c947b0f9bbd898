#include "verifier/vrfProgram.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct TCommandLineCase {
  const char* Name;
  std::vector<std::string> Args;
  int ExitCode;
  std::string OutPart;  // expected in the output stream ("" for an empty stream)
  std::string ErrPart;  // expected in the error stream ("" for an empty stream)
};

void PrintTo(const TCommandLineCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class vrfProgramCommandLine : public testing::TestWithParam<TCommandLineCase> {};

TEST_P(vrfProgramCommandLine, ExitCodeAndMessages) {
  const TCommandLineCase& c = GetParam();
  std::ostringstream out, err;
  EXPECT_EQ(VerifierRun(c.Args, out, err), c.ExitCode);
  if (c.OutPart.empty())
    EXPECT_EQ(out.str(), "");
  else
    EXPECT_NE(out.str().find(c.OutPart), std::string::npos) << out.str();
  if (c.ErrPart.empty())
    EXPECT_EQ(err.str(), "");
  else
    EXPECT_NE(err.str().find(c.ErrPart), std::string::npos) << err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, vrfProgramCommandLine,
    testing::Values(
        TCommandLineCase{
            "Help", {"--help"}, vrfExitOK, "Aufruf: qelVerifier --create-database", ""},
        TCommandLineCase{"NoOption", {}, vrfExitUsage, "", "Aufruf: qelVerifier --create-database"},
        TCommandLineCase{"UnknownOption",
                         {"--create-db"},
                         vrfExitUsage,
                         "",
                         "unbekannte Angabe \"--create-db\""},
        TCommandLineCase{"ExtraArgument",
                         {"--create-database", "now"},
                         vrfExitUsage,
                         "",
                         "unbekannte Angabe \"now\""},
        TCommandLineCase{"HelpNamesEveryJob",
                         {"--help"},
                         vrfExitOK,
                         "  --check-definitions  prüft die Definitionsdateien aus Config/DOD",
                         ""},
        TCommandLineCase{"ExtraArgumentAfterCheck",
                         {"--check-definitions", "--all"},
                         vrfExitUsage,
                         "",
                         "unbekannte Angabe \"--all\""},
        TCommandLineCase{"TwoJobs",
                         {"--create-database", "--check-definitions"},
                         vrfExitUsage,
                         "",
                         "Aufruf: qelVerifier --create-database | --check-definitions"},
        TCommandLineCase{"HelpWithJob",
                         {"--help", "--create-database"},
                         vrfExitUsage,
                         "",
                         "unbekannte Angabe \"--help\""}),
    [](const testing::TestParamInfo<TCommandLineCase>& AInfo) {
      return std::string(AInfo.param.Name);
    });

// The test program has no Config/ beside its folder, so the main connection ("Main" by
// default) is not configured: every job fails with the connection manager's message.
TEST(vrfProgram, JobsWithoutConfigurationFailClearly) {
  for (const char* job : {"--create-database", "--check-definitions"}) {
    std::ostringstream out, err;
    EXPECT_EQ(VerifierRun({job}, out, err), vrfExitFailed) << job;
    EXPECT_NE(
        err.str().find("EqelDALConnectionManager: ConnectionManager.RetriveConnection('Main'): "
                       "die angegebene Connection ist nicht konfiguriert"),
        std::string::npos)
        << job << ": " << err.str();
  }
}

}  // namespace
