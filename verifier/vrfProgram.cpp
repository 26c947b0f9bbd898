#include "verifier/vrfProgram.h"

#include <exception>
#include <ostream>

#include "dal/qelDALConnection.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "verifier/modVerifierMain.h"
#include "verifier/vrfCreateDatabase.h"

namespace {

const char* const Usage =
    "Aufruf: qelVerifier --create-database\n"
    "  --create-database  löscht die Testdatenbank der Hauptverbindung (\"TestDatabaseName\"),\n"
    "                     legt sie neu an und füllt sie mit den Skripten aus Config/DBScript\n"
    "  --help             zeigt diese Hilfe\n";

int CreateDatabase(std::ostream& AOut) {
  TmodVerifierMain module;
  if (!module.ActionStartup()) return vrfExitFailed;
  AOut << "Konfiguration: " << module.ASP()->AppConfig()->FileName() << "\n"
       << "Verbindung: " << module.ConnectionName() << "\n";
  TvrfCreateDatabase job(*module.Connection(), module.ASP()->CfgPath(), AOut);
  job.Execute();
  return vrfExitOK;
}

}  // namespace

int VerifierRun(const std::vector<std::string>& AArgs, std::ostream& AOut, std::ostream& AErr) {
  if (AArgs.size() == 1 && AArgs[0] == "--help") {
    AOut << Usage;
    return vrfExitOK;
  }
  if (AArgs.size() != 1 || AArgs[0] != "--create-database") {
    for (const std::string& arg : AArgs)
      if (arg != "--create-database") {
        AErr << "qelVerifier: unbekannte Angabe \"" << arg << "\"\n";
        break;
      }
    AErr << Usage;
    return vrfExitUsage;
  }
  try {
    return CreateDatabase(AOut);
  } catch (const Exception& E) {
    AErr << "qelVerifier: " << E.ClassName() << ": " << E.Message() << "\n";
  } catch (const std::exception& E) {
    AErr << "qelVerifier: " << E.what() << "\n";
  }
  return vrfExitFailed;
}
