#pragma once
/// \file
/// The service provider of database programs: besides folders and the application INI file it
/// owns the connection manager, the data-object manager and the main connection, knows the INI
/// section of the main connection and holds the data objects' trace settings.

#include <memory>
#include <string>

#include "app/qelAppServiceProvider.h"

class TqelDALConnection;
class TqelDALConnectionManager;
class TqelDataObjectManager;

/// The service provider of database programs (see the file comment); registered process-wide,
/// reached through AppServiceProvider.
class TqelAppServiceProviderDB : public TqelAppServiceProvider {
 public:
  QEL_DECLARE_CLASS(TqelAppServiceProviderClass)

  /// Creates both managers; tracing off, no main connection.
  TqelAppServiceProviderDB();
  /// Frees the INI file object, then the main connection and both managers.
  ~TqelAppServiceProviderDB() override;

  /// The inherited derivation, then the trace file "<AppName>-Trace.sql" in the folder
  /// "KLYT/DOTrace/" below the user's temporary folder (GetTempFolder). Nothing is created
  /// here: the first trace entry creates the folder, private to the user.
  void SetAppExeName(const std::string& AValue) override;
  /// The inherited step, then ConnectionName from "App-Standard"/"ConnectionMain" (default
  /// "Main"), the connection manager pointed at the same INI file, and DOCfgPath.
  void SetCfgPath(const std::string& AValue) override;

  /// Connection := the connection manager's connection of the section ConnectionName, set up
  /// but not open. Raises the manager's exceptions; Connection stays unset then.
  void InitMainConnection();

  /// The data-object manager (owned).
  TqelDataObjectManager& DataObjectManager() const { return *FDataObjectManager; }
  /// The connection manager (owned), pointed at the application INI file.
  TqelDALConnectionManager& ConnectionManager() const { return *FConnectionManager; }
  /// The main connection, or null before InitMainConnection.
  TqelDALConnection* Connection() const { return FConnection.get(); }
  /// @{
  /// The INI section that describes the main connection ("Main" unless the INI file names another).
  const std::string& ConnectionName() const { return FConnectionName; }
  void SetConnectionName(const std::string& AValue) { FConnectionName = AValue; }
  /// @}
  /// @{
  /// Handed to the main connection as owner of its components; borrowed.
  TObject* Owner() const { return FOwner; }
  void SetOwner(TObject* AValue) { FOwner = AValue; }
  /// @}
  /// @{
  /// The configuration folder followed by "/DO".
  const std::string& DOCfgPath() const { return FDOCfgPath; }
  void SetDOCfgPath(const std::string& AValue) { FDOCfgPath = AValue; }
  /// @}

  bool DOTraceEnabled() const override { return FDOTraceEnabled; }
  /// Switches the tracing of every data object on or off.
  void SetDOTraceEnabled(bool AValue) { FDOTraceEnabled = AValue; }
  std::string DOTraceFileName() const override { return FDOTraceFileName; }
  /// Sets the trace file's full name.
  void SetDOTraceFileName(const std::string& AValue) { FDOTraceFileName = AValue; }

 private:
  std::unique_ptr<TqelDataObjectManager> FDataObjectManager;
  std::unique_ptr<TqelDALConnectionManager> FConnectionManager;
  std::unique_ptr<TqelDALConnection> FConnection;
  std::string FConnectionName;
  TObject* FOwner = nullptr;
  std::string FDOCfgPath;
  std::string FDOTraceFileName;
  bool FDOTraceEnabled = false;
};

/// The registered provider as the database variant, or null when none is registered or it is
/// not one.
TqelAppServiceProviderDB* AppServiceProviderDB();
