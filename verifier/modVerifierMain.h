#pragma once
/// \file
/// The check program's main data module: starts up as the demo program does (the database
/// service provider, the main connection from "App-Standard"/"ConnectionMain" working in its
/// "TestDatabaseName"), or on another configured connection, and leaves the connection closed so
/// that the program can create the database first.

#include <string>

#include "appdb/dmMain.h"

class TqelDALConnection;
class TqelDALConnectionManager;

/// The check program's data module (see the file comment).
class TmodVerifierMain : public TdmMain {
 public:
  /// AConnectionName: the INI section of the connection to work on; empty for the main
  /// connection the INI file names.
  explicit TmodVerifierMain(std::string AConnectionName = std::string());

  /// @{
  /// The provider's connection manager, main connection section and main connection (set up,
  /// not opened; null before start-up).
  TqelDALConnectionManager& ConnectionManager() const;
  const std::string& ConnectionName() const;
  TqelDALConnection* Connection() const;
  /// @}

 protected:
  /// Puts the chosen section in place of the INI file's main connection, then the inherited
  /// start-up.
  bool StartupRun() override;

 private:
  std::string FConnectionName;
};
