/*
 * Turns sections of an INI file into connection objects in two stages. Setting the file name opens
 * a reader and lists the sections that carry a connection type. A later request for one section
 * has the factory create that type, copies the section's keys into its parameters and runs Setup.
 * Both stages work on the same reader, so a file name has to be set before the first request.
 */
#include "dal/qelDALConnectionManager.h"

#include "platform/rtl/IniFile.h"

QEL_DEFINE_CLASS(TqelDALConnectionManager, TObject, TqelDALConnectionManagerClass,
                 TqelDALConnectionManagerClass::Make<TqelDALConnectionManager>)

TqelDALConnectionManager::TqelDALConnectionManager()
    : FConnectionNames(std::make_unique<TStringList>()) {}

TqelDALConnectionManager::~TqelDALConnectionManager() = default;

std::string TqelDALConnectionManager::CfgFileName() const {
  return FDBConfig ? FDBConfig->FileName() : std::string();
}

void TqelDALConnectionManager::SetCfgFileName(const std::string& AValue) {
  // The old reader is released first, so if the new one cannot be constructed no file is set and
  // later requests are refused as not configured.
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

  // The lookup asks the file and not ConnectionNames, so a section hidden by an empty description
  // can still be built. This step and the factory call stand outside the try, which keeps factory
  // errors unwrapped.
  std::string typeID = FDBConfig->ReadString(aConnectionName, "ConnectionType", "[undefined]");
  std::unique_ptr<TqelDALConnection> connection =
      TqelDALConnectionFactory::CreateInstance(aOwner, typeID);

  // Class and text are copied into strings because the exception object may be gone once the
  // handler ends, and the report is raised after that.
  std::string failedClass, failedMessage;
  try {
    // Every key is copied, ConnectionType and Description included, and this has to happen before
    // Setup, which works from the parameters.
    for (const std::string& key : FDBConfig->ReadSection(aConnectionName))
      connection->Parameters().SetValues(key, FDBConfig->ReadString(aConnectionName, key, ""));
    connection->Setup();
    return connection;
  } catch (const std::exception& e) {
    failedClass = ExceptionClassName(e);
    failedMessage = e.what();
  }
  // The half-built connection goes before the failure is reported.
  connection.reset();
  throw EqelDALConnectionManager(this, prefix + "es ist eine Ausnahme der Klasse " + failedClass +
                                           " aufgetreten. Text der Ausnahme: \"" + failedMessage +
                                           "\"");
}
