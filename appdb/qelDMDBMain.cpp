#include "appdb/qelDMDBMain.h"

#include "appdb/qelAppServiceProviderDB.h"
#include "dal/qelDALConnection.h"

TmodDBMain::TmodDBMain() : FAutoConnect(true) {
  FASPClass = TqelAppServiceProviderDB::StaticClassInfo();
}

TqelAppServiceProviderDB* TmodDBMain::ASPDB() const {
  return dynamic_cast<TqelAppServiceProviderDB*>(ASP());
}

bool TmodDBMain::StartupRun() {
  if (!TmodMain::StartupRun()) return false;
  TqelAppServiceProviderDB& provider = *ASPDB();
  provider.SetOwner(this);
  try {
    provider.InitMainConnection();
    MainConnectionPrepare();
    if (FAutoConnect) provider.Connection()->Open();
  } catch (...) {
    // The program ends without its main window; a connection left attached would hold the
    // database (and an embedded one its file lock) as long as the caller keeps the provider.
    if (provider.Connection()) {
      try {
        provider.Connection()->Close();
      } catch (...) {
      }
    }
    throw;
  }
  return true;
}
