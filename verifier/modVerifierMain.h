#pragma once
// The check program's main data module: starts the application service provider like every
// program of the library (folders derived from the program's own file, "AppConfig.ini" in the
// configuration folder) and builds the main connection from the INI section that
// "App-Standard"/"ConnectionMain" names.

#include <memory>
#include <string>

#include "app/qelDMMain.h"

class TqelDALConnection;
class TqelDALConnectionManager;

class TmodVerifierMain : public TmodMain {
 public:
  // Names TqelAppServiceProvider as the provider class.
  TmodVerifierMain();
  // Frees the main connection and the manager before the provider goes.
  ~TmodVerifierMain() override;

  // The connection manager; start-up points it at the application INI file.
  TqelDALConnectionManager& ConnectionManager() const { return *FConnectionManager; }
  // Section name of the main connection ("Main" when the INI file names none).
  const std::string& ConnectionName() const { return FConnectionName; }
  // The main connection, set up but not opened; null before start-up.
  TqelDALConnection* Connection() const { return FConnection.get(); }

 protected:
  // The inherited step, then points the connection manager at "AppConfig.ini" and builds the
  // main connection. Raises the manager's exceptions when the section is missing or faulty.
  bool StartupRun() override;

 private:
  std::unique_ptr<TqelDALConnectionManager> FConnectionManager;
  std::string FConnectionName;
  std::unique_ptr<TqelDALConnection> FConnection;
};
