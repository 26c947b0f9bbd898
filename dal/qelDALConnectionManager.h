#pragma once
/// \file
/// Builds named connections from the connection sections of the connection INI file.

#include <memory>
#include <string>

#include "dal/qelDALConnection.h"
#include "foundation/qelExceptions.h"
#include "platform/rtl/ClassRef.h"
#include "platform/rtl/StringList.h"

class TIniFile;
class TqelDALConnectionManager;

/// Class reference of connection managers.
using TqelDALConnectionManagerClass = TClassRef<TqelDALConnectionManager>;

/// Builds the named connections of the application INI file: each section with a "ConnectionType"
/// describes one connection, created through the connection registry and set up from the section's
/// keys.
class TqelDALConnectionManager : public TObject {
 public:
  QEL_DECLARE_CLASS(TqelDALConnectionManagerClass)

  TqelDALConnectionManager();
  ~TqelDALConnectionManager() override;
  TqelDALConnectionManager(const TqelDALConnectionManager&) = delete;
  TqelDALConnectionManager& operator=(const TqelDALConnectionManager&) = delete;

  /// The connection INI file's name; empty while none is set.
  std::string CfgFileName() const;
  /// Reads the file (a missing file has no sections) and rebuilds ConnectionNames.
  void SetCfgFileName(const std::string& AValue);
  /// One entry per configured connection: section name=description, in file order.
  const TStringList& ConnectionNames() const { return *FConnectionNames; }

  /// A new connection, set up but not opened, built from the section aConnectionName; the
  /// caller owns it. Raises EqelDALConnectionManager for a section that does not exist or when
  /// filling the parameters or Setup fails; failures of the factory (unknown or missing type id)
  /// and of the connection's construction propagate unchanged.
  std::unique_ptr<TqelDALConnection> RetriveConnection(TObject* aOwner,
                                                       const std::string& aConnectionName);

 private:
  std::unique_ptr<TIniFile> FDBConfig;
  std::unique_ptr<TStringList> FConnectionNames;
};
