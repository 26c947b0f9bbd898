#include "dal/qelDALConnectionManager.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "platform/rtl/IniFile.h"

QEL_DEFINE_CLASS(TqelDALConnectionManager, TObject, TqelDALConnectionManagerClass,
                 TqelDALConnectionManagerClass::Make<TqelDALConnectionManager>)

namespace {

// The readable class name of a standard exception that is not one of ours.
std::string StdClassName(const std::exception& E) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(E).name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name ? name : typeid(E).name();
  std::free(name);
  return result;
}

}  // namespace

TqelDALConnectionManager::TqelDALConnectionManager()
    : FConnectionNames(std::make_unique<TStringList>()) {}

TqelDALConnectionManager::~TqelDALConnectionManager() = default;

std::string TqelDALConnectionManager::CfgFileName() const {
  return FDBConfig ? FDBConfig->FileName() : std::string();
}

void TqelDALConnectionManager::SetCfgFileName(const std::string& AValue) {
  FDBConfig.reset();
  FDBConfig = std::make_unique<TIniFile>(AValue);
  FConnectionNames->Clear();
  for (const std::string& section : FDBConfig->ReadSections()) {
    if (FDBConfig->ReadString(section, "ConnectionType", "").empty()) continue;
    // An empty description removes the entry, so such a connection is not listed.
    FConnectionNames->SetValues(section, FDBConfig->ReadString(section, "Description", section));
  }
}

std::unique_ptr<TqelDALConnection> TqelDALConnectionManager::RetriveConnection(
    TObject* aOwner, const std::string& aConnectionName) {
  const std::string prefix = "ConnectionManager.RetriveConnection('" + aConnectionName + "'): ";
  // Without a file every name is unknown rather than a null dereference.
  if (!FDBConfig || !FDBConfig->SectionExists(aConnectionName))
    throw EqelDALConnectionManager(this,
                                   prefix + "die angegebene Connection ist nicht konfiguriert");

  std::string typeID = FDBConfig->ReadString(aConnectionName, "ConnectionType", "[undefined]");
  std::unique_ptr<TqelDALConnection> connection =
      TqelDALConnectionFactory::CreateInstance(aOwner, typeID);

  std::string failedClass, failedMessage;
  try {
    for (const std::string& key : FDBConfig->ReadSection(aConnectionName))
      connection->Parameters().SetValues(key, FDBConfig->ReadString(aConnectionName, key, ""));
    connection->Setup();
    return connection;
  } catch (const Exception& e) {
    failedClass = e.ClassName();
    failedMessage = e.Message();
  } catch (const std::exception& e) {
    failedClass = StdClassName(e);
    failedMessage = e.what();
  }
  // The half-built connection goes before the failure is reported.
  connection.reset();
  throw EqelDALConnectionManager(this, prefix + "es ist eine Ausnahme der Klasse " + failedClass +
                                           " aufgetreten. Text der Ausnahme: \"" + failedMessage +
                                           "\"");
}
