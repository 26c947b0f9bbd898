/*
 * Turns the argument list into one of three jobs and the job's outcome into an exit code.
 * VerifierRun reads and validates all arguments before it starts anything, so a wrong call ends
 * with the usage text and leaves the database alone. It then calls CreateDatabase,
 * CheckDefinitions or RunChecks, each of which starts a TmodVerifierMain of its own and lends its
 * connection to the object doing the work. Exceptions that leave a job are caught in VerifierRun,
 * printed to AErr and answered with vrfExitFailed.
 */
#include "verifier/vrfProgram.h"

#include <exception>
#include <ostream>
#include <streambuf>

#include "appdb/qelAppServiceProviderDB.h"
#include "dal/qelCreateDatabase.h"
#include "dal/qelDALConnection.h"
#include "foundation/qelFileUtil.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/StringList.h"
#include "verifier/modVerifierMain.h"
#include "verifier/vrfCheckDefinitions.h"
#include "verifier/vrfSuite.h"
#include "verifier/vrfTraceFile.h"

namespace {

const char* const Usage =
    "Aufruf: qelVerifier [--connection ABSCHNITT] [--suite NAME | --create-database |\n"
    "                    --check-definitions] | --list | --help\n"
    "  (ohne Angabe)        legt die Testdatenbank der Hauptverbindung neu an (wie\n"
    "                       --create-database) und führt alle Prüfungen über die vier\n"
    "                       Beispiel-Datenobjekte aus; je Prüfung eine Zeile \"ok\" oder\n"
    "                       \"FAILED\", zuletzt \"N passed, N failed\"\n"
    "  --suite NAME         wie ohne Angabe, führt aber nur die Prüfungen NAME aus\n"
    "  --list               listet die Prüfungen (Suiten) auf\n"
    "  --connection ABSCHNITT\n"
    "                       arbeitet mit der Verbindung dieses Abschnitts aus AppConfig.ini\n"
    "                       statt mit der Hauptverbindung aus [App-Standard]\n"
    "  --create-database    löscht die Testdatenbank der Hauptverbindung (\"TestDatabaseName\"),\n"
    "                       legt sie neu an und füllt sie mit den Skripten aus Config/DBScript\n"
    "  --check-definitions  prüft die Definitionsdateien aus Config/DOD gegen die Datenbank der\n"
    "                       Hauptverbindung: jede Sicht muss sich vorbereiten lassen, jedes\n"
    "                       Tabellenfeld braucht eine Spalte, die seinen Datentyp aufnehmen kann\n"
    "  --help               zeigt diese Hilfe\n"
    "Rückgabewert: 0 ohne Fehler, 1 bei einem Fehler oder einer fehlgeschlagenen Prüfung,\n"
    "2 bei falschem Aufruf.\n";

// What the command line asks for.
struct TOptions {
  std::string Job;  // "" (the checks), "--create-database", "--check-definitions"
  // Empty means not given, here as for Job and Connection; the parser relies on that to detect
  // options given twice.
  std::string Suite;
  std::string Connection;
  bool Progress = false;
};

// A stream that drops what it gets: the creation's progress when no terminal watches.
class TNullBuffer : public std::streambuf {
 protected:
  // The buffer has no storage, so every character written arrives here. Returning it reports
  // success; returning the end-of-file value would put the stream into an error state.
  int overflow(int c) override { return c; }
};

void PrintStart(const TmodVerifierMain& AModule, std::ostream& AOut) {
  AOut << "Konfiguration: " << AModule.ASP()->AppConfig()->FileName() << "\n"
       << "Verbindung: " << AModule.ConnectionName() << "\n";
}

int CreateDatabase(const TOptions& AOptions, std::ostream& AOut) {
  // Declared first so that it outlives the job below, which only borrows its connection.
  TmodVerifierMain module(AOptions.Connection);
  if (!module.ActionStartup()) return vrfExitFailed;
  PrintStart(module, AOut);
  TqelCreateDatabase job(*module.Connection(), module.ASP()->CfgPath(), AOut);
  job.Execute();
  return vrfExitOK;
}

int CheckDefinitions(const TOptions& AOptions, std::ostream& AOut) {
  TmodVerifierMain module(AOptions.Connection);
  if (!module.ActionStartup()) return vrfExitFailed;
  PrintStart(module, AOut);
  TvrfCheckDefinitions job(*module.Connection(), AppendBackslash(module.ASP()->CfgPath()) + "DOD/",
                           AOut);
  // The number of findings is not passed on as the exit code: two findings would otherwise look
  // like vrfExitUsage.
  return job.Execute() == 0 ? vrfExitOK : vrfExitFailed;
}

int RunChecks(const TOptions& AOptions, std::ostream& AOut) {
  TmodVerifierMain module(AOptions.Connection);
  if (!module.ActionStartup()) return vrfExitFailed;
  PrintStart(module, AOut);
  TqelDALConnection& connection = *module.Connection();
  {
    // Exactly as --create-database; its progress only where someone watches.
    TNullBuffer nothing;
    // Declared after its buffer and therefore destroyed before it.
    std::ostream quiet(&nothing);
    TqelCreateDatabase job(connection, module.ASP()->CfgPath(), AOptions.Progress ? AOut : quiet);
    // An exception here leaves the function, so no check runs against a database that was only
    // partly created.
    job.Execute();
  }
  AOut << "Testdatenbank angelegt: " << connection.Parameters().Values("TestDatabaseName") << "\n";
  // TvrfCheckContext needs an open connection, and the database it opens exists in its new state
  // only after the job above.
  connection.Open();
  // As the demo program does after a successful start, but into a file of this run alone: the
  // trace checks count entries, and another run at the same time must not add to them. A file
  // left by an earlier run with the same process id is this user's and is started afresh.
  module.ASPDB()->SetDOTraceFileName(RunTraceFileName(module.ASPDB()->DOTraceFileName()));
  // Must follow the change of name: before it, the provider would still return the configured
  // trace file and that one would be deleted.
  DeleteFile(module.ASPDB()->DOTraceFileName());
  module.ASPDB()->SetDOTraceEnabled(true);
  AOut << "Protokoll: " << module.ASPDB()->DOTraceFileName() << "\n";
  TvrfCheckContext context(*module.ASPDB(), connection);
  TvrfRunner runner(context, AOut);
  // Suites run in the order of VerifierSuites, with or without a name given; the name only
  // filters.
  for (const TvrfSuite& suite : VerifierSuites())
    if (AOptions.Suite.empty() || suite.Name == AOptions.Suite) runner.Run(suite);
  runner.PrintSummary();
  connection.Close();
  // The runner keeps failures to itself instead of raising them, so its counter alone decides the
  // exit code.
  return runner.Failed() == 0 ? vrfExitOK : vrfExitFailed;
}

bool KnownSuite(const std::string& AName) {
  // The comparison is exact, including upper and lower case, just like the filter in RunChecks.
  for (const TvrfSuite& suite : VerifierSuites())
    if (suite.Name == AName) return true;
  return false;
}

}  // namespace

int VerifierRun(const std::vector<std::string>& AArgs, std::ostream& AOut, std::ostream& AErr,
                bool AProgress) {
  TOptions options;
  options.Progress = AProgress;
  // Returns the exit code as well as printing, so that each caller can report and leave in one
  // statement.
  auto usageError = [&](const std::string& AReason) {
    AErr << "qelVerifier: " << AReason << "\n" << Usage;
    return vrfExitUsage;
  };
  for (size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& arg = AArgs[i];
    // Both options count only as the sole argument; next to others they fall through and are
    // rejected as unknown.
    if ((arg == "--help" || arg == "--list") && AArgs.size() == 1) {
      if (arg == "--help") {
        AOut << Usage;
      } else {
        for (const TvrfSuite& suite : VerifierSuites())
          AOut << suite.Name << " (" << suite.Checks.size() << " Prüfungen): " << suite.Description
               << "\n";
      }
      return vrfExitOK;
    }
    if (arg == "--suite" || arg == "--connection") {
      // An empty name is refused like a missing one, because it would be indistinguishable from an
      // option not given.
      if (i + 1 >= AArgs.size() || AArgs[i + 1].empty())
        return usageError("zu \"" + arg + "\" fehlt der Name");
      std::string& target = arg == "--suite" ? options.Suite : options.Connection;
      if (!target.empty()) return usageError("\"" + arg + "\" ist doppelt angegeben");
      // Moves past the value as well: for "--suite X" the name is taken from index 1 and the loop
      // continues at index 2.
      target = AArgs[++i];
    } else if (arg == "--create-database" || arg == "--check-definitions") {
      // Also rejects the same job given twice.
      if (!options.Job.empty()) return usageError("es ist nur eine Aufgabe möglich");
      options.Job = arg;
    } else {
      return usageError("unbekannte Angabe \"" + arg + "\"");
    }
  }
  // Only RunChecks looks at the suite; with another job the name would be ignored without notice.
  if (!options.Job.empty() && !options.Suite.empty())
    return usageError("\"--suite\" gilt nicht zusammen mit \"" + options.Job + "\"");
  // Without this test a mistyped name would match no suite, run no check and end with 0 failures,
  // that is, with success.
  if (!options.Suite.empty() && !KnownSuite(options.Suite))
    return usageError("unbekannte Suite \"" + options.Suite + "\" (--list zeigt die Suiten)");
  try {
    if (options.Job == "--create-database") return CreateDatabase(options, AOut);
    if (options.Job == "--check-definitions") return CheckDefinitions(options, AOut);
    return RunChecks(options, AOut);
  } catch (const Exception& E) {
    AErr << "qelVerifier: " << E.ClassName() << ": " << E.Message() << "\n";
  } catch (const std::exception& E) {
    AErr << "qelVerifier: " << E.what() << "\n";
  }
  // Reached only after one of the handlers above, since every path through the try block returns.
  return vrfExitFailed;
}
