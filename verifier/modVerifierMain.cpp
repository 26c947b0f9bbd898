#include "verifier/modVerifierMain.h"

#include "appdb/qelAppServiceProviderDB.h"

TmodVerifierMain::TmodVerifierMain(std::string AConnectionName)
    : FConnectionName(std::move(AConnectionName)) {
  SetAutoConnect(false);
}

TqelDALConnectionManager& TmodVerifierMain::ConnectionManager() const {
  return ASPDB()->ConnectionManager();
}

const std::string& TmodVerifierMain::ConnectionName() const {
  return ASPDB()->ConnectionName();
}

TqelDALConnection* TmodVerifierMain::Connection() const {
  return ASPDB()->Connection();
}

bool TmodVerifierMain::StartupRun() {
  // Before the inherited step, which builds the connection of the provider's section; the
  // base module's own step (run first there) does nothing the section depends on.
  if (!FConnectionName.empty()) ASPDB()->SetConnectionName(FConnectionName);
  return TdmMain::StartupRun();
}
