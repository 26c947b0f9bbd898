#include "appdb/qelAppServiceProviderDB.h"

#include "dal/qelDALConnection.h"
#include "dal/qelDALConnectionManager.h"
#include "dataobject/qelDataObjectManager.h"
#include "foundation/qelFileUtil.h"
#include "foundation/qelOSProcedures.h"
#include "platform/rtl/IniFile.h"

QEL_DEFINE_CLASS(TqelAppServiceProviderDB, TqelAppServiceProvider, TqelAppServiceProviderClass,
                 TqelAppServiceProviderClass::Make<TqelAppServiceProviderDB>)

TqelAppServiceProviderDB::TqelAppServiceProviderDB()
    : FDataObjectManager(std::make_unique<TqelDataObjectManager>()),
      FConnectionManager(std::make_unique<TqelDALConnectionManager>()) {}

TqelAppServiceProviderDB::~TqelAppServiceProviderDB() {
  // The base's INI file object goes with the base destructor, after these; the order among
  // the owned objects is what matters: the connection before the managers.
  FConnection.reset();
  FDataObjectManager.reset();
  FConnectionManager.reset();
}

void TqelAppServiceProviderDB::SetAppExeName(const std::string& AValue) {
  TqelAppServiceProvider::SetAppExeName(AValue);
  // Only the name: the folder is created with the first entry, so a program that never traces
  // never depends on it.
  SetDOTraceFileName(AppendBackslash(GetTempFolder()) + "KLYT/DOTrace/" + AppName() + "-Trace.sql");
}

void TqelAppServiceProviderDB::SetCfgPath(const std::string& AValue) {
  TqelAppServiceProvider::SetCfgPath(AValue);
  SetConnectionName(AppConfig()->ReadString("App-Standard", "ConnectionMain", "Main"));
  FConnectionManager->SetCfgFileName(AppConfig()->FileName());
  SetDOCfgPath(AppendBackslash(AValue) + "DO");
}

void TqelAppServiceProviderDB::InitMainConnection() {
  FConnection = FConnectionManager->RetriveConnection(FOwner, FConnectionName);
}

TqelAppServiceProviderDB* AppServiceProviderDB() {
  return dynamic_cast<TqelAppServiceProviderDB*>(AppServiceProvider());
}
