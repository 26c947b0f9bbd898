#include "verifier/modVerifierMain.h"

#include "dal/qelDALConnection.h"
#include "dal/qelDALConnectionManager.h"
#include "platform/rtl/IniFile.h"

TmodVerifierMain::TmodVerifierMain()
    : FConnectionManager(std::make_unique<TqelDALConnectionManager>()) {
  FASPClass = TqelAppServiceProvider::StaticClassInfo();
}

TmodVerifierMain::~TmodVerifierMain() {
  FConnection.reset();
  FConnectionManager.reset();
}

bool TmodVerifierMain::StartupRun() {
  if (!TmodMain::StartupRun()) return false;
  const TIniFile& config = *ASP()->AppConfig();
  FConnectionName = config.ReadString("App-Standard", "ConnectionMain", "Main");
  FConnectionManager->SetCfgFileName(config.FileName());
  FConnection = FConnectionManager->RetriveConnection(nullptr, FConnectionName);
  return true;
}
