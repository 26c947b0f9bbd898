#include "app/qelDMMain.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/OS.h"

TmodMain::~TmodMain() {
  DataModuleDestroy();
}

bool TmodMain::ActionStartup() {
  if (!FASPClass)
    throw Exception(
        "TmodMain.ActionStartup(): es ist keine Klasse für den Application-Service-Provider "
        "angegeben");
  std::unique_ptr<TqelAppServiceProvider> provider = FASPClass->Create();
  FASP = provider.get();
  RegisterAppServiceProvider(std::move(provider));
  FASP->SetAppExeName(GetModuleFileName());
  return StartupRun();
}

bool TmodMain::StartupRun() {
  return true;
}

void TmodMain::DataModuleDestroy() {
  // Only the provider this module registered is freed; freeing another module's provider would
  // leave that module holding a dangling reference.
  if (FASP && AppServiceProvider() == FASP) RegisterAppServiceProvider(nullptr);
  FASP = nullptr;
}
