#include "verifier/vrfProgram.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <ostream>

#include "dal/qelDALConnection.h"
#include "foundation/qelFileUtil.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "verifier/modVerifierMain.h"
#include "verifier/vrfCheckDefinitions.h"
#include "verifier/vrfCreateDatabase.h"

namespace {

const char* const Usage =
    "Aufruf: qelVerifier --create-database | --check-definitions\n"
    "  --create-database    löscht die Testdatenbank der Hauptverbindung (\"TestDatabaseName\"),\n"
    "                       legt sie neu an und füllt sie mit den Skripten aus Config/DBScript\n"
    "  --check-definitions  prüft die Definitionsdateien aus Config/DOD gegen die Datenbank der\n"
    "                       Hauptverbindung: jede Sicht muss sich vorbereiten lassen, jedes\n"
    "                       Tabellenfeld braucht eine Spalte, die seinen Datentyp aufnehmen kann\n"
    "  --help               zeigt diese Hilfe\n";

int CreateDatabase(std::ostream& AOut) {
  TmodVerifierMain module;
  if (!module.ActionStartup()) return vrfExitFailed;
  AOut << "Konfiguration: " << module.ASP()->AppConfig()->FileName() << "\n"
       << "Verbindung: " << module.ConnectionName() << "\n";
  TvrfCreateDatabase job(*module.Connection(), module.ASP()->CfgPath(), AOut);
  job.Execute();
  return vrfExitOK;
}

int CheckDefinitions(std::ostream& AOut) {
  TmodVerifierMain module;
  if (!module.ActionStartup()) return vrfExitFailed;
  AOut << "Konfiguration: " << module.ASP()->AppConfig()->FileName() << "\n"
       << "Verbindung: " << module.ConnectionName() << "\n";
  TvrfCheckDefinitions job(*module.Connection(), AppendBackslash(module.ASP()->CfgPath()) + "DOD/",
                           AOut);
  return job.Execute() == 0 ? vrfExitOK : vrfExitFailed;
}

// The jobs by option.
struct TJob {
  const char* Option;
  int (*Run)(std::ostream& AOut);
};
const TJob Jobs[] = {
    {"--create-database", CreateDatabase},
    {"--check-definitions", CheckDefinitions},
};

}  // namespace

int VerifierRun(const std::vector<std::string>& AArgs, std::ostream& AOut, std::ostream& AErr) {
  if (AArgs.size() == 1 && AArgs[0] == "--help") {
    AOut << Usage;
    return vrfExitOK;
  }
  const TJob* job = nullptr;
  for (const TJob& candidate : Jobs)
    if (AArgs.size() == 1 && AArgs[0] == candidate.Option) job = &candidate;
  if (!job) {
    for (const std::string& arg : AArgs)
      if (std::none_of(std::begin(Jobs), std::end(Jobs),
                       [&](const TJob& AJob) { return arg == AJob.Option; })) {
        AErr << "qelVerifier: unbekannte Angabe \"" << arg << "\"\n";
        break;
      }
    AErr << Usage;
    return vrfExitUsage;
  }
  try {
    return job->Run(AOut);
  } catch (const Exception& E) {
    AErr << "qelVerifier: " << E.ClassName() << ": " << E.Message() << "\n";
  } catch (const std::exception& E) {
    AErr << "qelVerifier: " << E.what() << "\n";
  }
  return vrfExitFailed;
}
