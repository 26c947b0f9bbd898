#include "app/qelAppServiceProvider.h"

#include "foundation/qelFileUtil.h"
#include "foundation/qelFuncCommon.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/OS.h"

QEL_DEFINE_CLASS(TqelAppServiceProvider, TObject, TqelAppServiceProviderClass,
                 TqelAppServiceProviderClass::Make<TqelAppServiceProvider>)

namespace {

// The registration; a function-level static so it exists before first use from any unit's
// initialisation and is destroyed (freeing the provider) at process end.
std::unique_ptr<TqelAppServiceProvider>& Registered() {
  static std::unique_ptr<TqelAppServiceProvider> provider;
  return provider;
}

}  // namespace

TqelAppServiceProvider::TqelAppServiceProvider() : FAppConfigFileName("AppConfig.ini") {}

TqelAppServiceProvider::~TqelAppServiceProvider() = default;

void TqelAppServiceProvider::SetAppExeName(const std::string& AValue) {
  FAppExeName = AValue;
  FAppName = FileNameWithoutExt(AValue);
  SetBinPath(ExtractFilePath(AValue));
}

void TqelAppServiceProvider::SetBinPath(const std::string& AValue) {
  FBinPath = AValue;
  std::string prog = ExtractParentPath(AValue, TSysCharSet{U'/'});
  // A program in the root folder has no parent folder; its folders lie below the root, not
  // below the current folder as an empty ProgPath would make them.
  if (prog.empty() && !AValue.empty() && AValue[0] == PathDelim) prog.assign(1, PathDelim);
  SetProgPath(prog);
  SetDataPath(AppendBackslash(ProgPath()) + "Data");
  SetCfgPath(AppendBackslash(ProgPath()) + "Config");
  SetRptPath(AppendBackslash(CfgPath()) + "Report");
}

void TqelAppServiceProvider::SetProgPath(const std::string& AValue) {
  FProgPath = AValue;
}

void TqelAppServiceProvider::SetCfgPath(const std::string& AValue) {
  FCfgPath = AValue;
  FreeAndClear(FAppConfig);
  FAppConfig = std::make_unique<TIniFile>(AppendBackslash(AValue) + FAppConfigFileName);
}

void TqelAppServiceProvider::SetDataPath(const std::string& AValue) {
  FDataPath = AValue;
}

void TqelAppServiceProvider::SetRptPath(const std::string& AValue) {
  FRptPath = AValue;
}

TqelAppServiceProvider* AppServiceProvider() {
  return Registered().get();
}

void RegisterAppServiceProvider(std::unique_ptr<TqelAppServiceProvider> AProvider) {
  FreeAndClear(Registered());
  Registered() = std::move(AProvider);
}
