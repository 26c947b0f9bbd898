/*
 * Calls VerifierRun inside the test process with an argument list and two string streams, then
 * compares the exit code and what was written to each stream. A table of cases covers help, the
 * suite list and refused arguments. Further tests run the jobs without a configuration, where each
 * has to end in a failure message, and check how a trace file name takes up the process id. The
 * tests share no state and can run in any order.
 */
#include "verifier/vrfProgram.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "verifier/vrfTraceFile.h"

namespace {

struct TCommandLineCase {
  // Becomes part of the GoogleTest name, so it must be unique in the table and consist of letters,
  // digits and underscores.
  const char* Name;
  // The arguments without the program's name: the first element is already an option.
  std::vector<std::string> Args;
  int ExitCode;
  std::string OutPart;  // expected in the output stream ("" for an empty stream)
  std::string ErrPart;  // expected in the error stream ("" for an empty stream)
};

// GoogleTest finds this overload through the namespace of the type, so it has to stay beside the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const TCommandLineCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class vrfProgramCommandLine : public testing::TestWithParam<TCommandLineCase> {};

TEST_P(vrfProgramCommandLine, ExitCodeAndMessages) {
  const TCommandLineCase& c = GetParam();
  std::ostringstream out, err;
  // EXPECT rather than ASSERT, so that a wrong exit code still lets both texts be compared.
  EXPECT_EQ(VerifierRun(c.Args, out, err), c.ExitCode);
  // The empty case needs its own branch: find("") succeeds at position 0 in any text, so a stream
  // with unexpected output would pass.
  if (c.OutPart.empty())
    EXPECT_EQ(out.str(), "");
  else
    EXPECT_NE(out.str().find(c.OutPart), std::string::npos) << out.str();
  if (c.ErrPart.empty())
    EXPECT_EQ(err.str(), "");
  else
    EXPECT_NE(err.str().find(c.ErrPart), std::string::npos) << err.str();
}

// Help and list cases write to the output stream only, usage errors to the error stream only. The
// line break before "group (" and "trace (" ties the suite name to the start of a line, and the
// trace case leaves its number of checks open. "--help" counts as an option only when it stands
// alone; beside a job it is an unknown argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, vrfProgramCommandLine,
    testing::Values(
        TCommandLineCase{
            "Help", {"--help"}, vrfExitOK, "Aufruf: qelVerifier [--connection ABSCHNITT]", ""},
        TCommandLineCase{"List", {"--list"}, vrfExitOK, "\ngroup (2 Prüfungen): ", ""},
        TCommandLineCase{"ListNamesTheTraceSuite", {"--list"}, vrfExitOK, "\ntrace (", ""},
        TCommandLineCase{
            "SuiteWithoutName", {"--suite"}, vrfExitUsage, "", "zu \"--suite\" fehlt der Name"},
        TCommandLineCase{"UnknownSuite",
                         {"--suite", "speed"},
                         vrfExitUsage,
                         "",
                         "unbekannte Suite \"speed\" (--list zeigt die Suiten)"},
        TCommandLineCase{"SuiteWithJob",
                         {"--suite", "fetch", "--create-database"},
                         vrfExitUsage,
                         "",
                         "\"--suite\" gilt nicht zusammen mit \"--create-database\""},
        TCommandLineCase{"ConnectionTwice",
                         {"--connection", "A", "--connection", "B"},
                         vrfExitUsage,
                         "",
                         "\"--connection\" ist doppelt angegeben"},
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
                         "es ist nur eine Aufgabe möglich"},
        TCommandLineCase{"HelpWithJob",
                         {"--help", "--create-database"},
                         vrfExitUsage,
                         "",
                         "unbekannte Angabe \"--help\""}),
    [](const testing::TestParamInfo<TCommandLineCase>& AInfo) {
      // Names the case in test listings and filters, for example
      // Cases/vrfProgramCommandLine.ExitCodeAndMessages/Help.
      return std::string(AInfo.param.Name);
    });

// The test program has no Config/ beside its folder, so no connection is configured: every
// job fails with the connection manager's message naming the section it looked for.
TEST(vrfProgram, JobsWithoutConfigurationFailClearly) {
  // Each argument list is paired with the section the message has to name: "Main" unless
  // "--connection" gives another. That option may stand before or after the job.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--create-database"}, "Main"},
      {{"--check-definitions"}, "Main"},
      {{}, "Main"},
      {{"--suite", "fetch"}, "Main"},
      {{"--connection", "Anders", "--suite", "fetch"}, "Anders"},
      {{"--create-database", "--connection", "Anders"}, "Anders"},
  };
  for (const auto& [args, section] : cases) {
    std::ostringstream out, err;
    // The label for failure messages; an empty list has no args[0] to take it from.
    const std::string call = args.empty() ? "(ohne Angabe)" : args[0];
    // The failure has to come back as an exit code: an exception leaving VerifierRun would fail
    // the test.
    EXPECT_EQ(VerifierRun(args, out, err), vrfExitFailed) << call;
    EXPECT_NE(err.str().find("EqelDALConnectionManager: ConnectionManager.RetriveConnection('" +
                             section + "'): die angegebene Connection ist nicht konfiguriert"),
              std::string::npos)
        << call << ": " << err.str();
  }
}

// Each run traces into a file of its own beside the name the provider derives.
TEST(vrfProgram, RunTraceFileNameHoldsTheProcessId) {
  // VerifierRun's helper is called in this same process, so getpid() gives the number expected in
  // the name.
  const std::string pid = std::to_string(getpid());
  struct Case {
    std::string Derived;
    std::string Run;
  };
  // With process id 4711 the first name becomes qelVerifier-4711-Trace.sql, the number going in
  // before the "-Trace.sql" ending. The second lacks that ending, so it is kept whole and extended
  // to other.sql-4711-Trace.sql.
  const Case cases[] = {
      {"/tmp/qel-0/KLYT/DOTrace/qelVerifier-Trace.sql",
       "/tmp/qel-0/KLYT/DOTrace/qelVerifier-" + pid + "-Trace.sql"},
      {"/x/other.sql", "/x/other.sql-" + pid + "-Trace.sql"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunTraceFileName(c.Derived), c.Run) << c.Derived;
}

}  // namespace
