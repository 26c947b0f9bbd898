#pragma once
/// \file
/// The main data module of database programs: starts the database service provider, builds the
/// main connection from the INI section the provider names, lets the program adjust it and opens
/// it.

#include "app/qelDMMain.h"

class TqelAppServiceProviderDB;

/// The main data module of database programs (see the file comment).
class TmodDBMain : public TmodMain {
 public:
  /// The module's creation: AutoConnect true, provider class TqelAppServiceProviderDB.
  TmodDBMain();

  /// Whether start-up opens the main connection (true unless set).
  bool AutoConnect() const { return FAutoConnect; }
  /// The provider started by ActionStartup as the database variant, or null.
  TqelAppServiceProviderDB* ASPDB() const;

 protected:
  /// The inherited step (false ends here), then the module becomes the provider's Owner, the
  /// main connection is built (InitMainConnection), MainConnectionPrepare runs and, when
  /// AutoConnect, the connection is opened; true. A failure on the way propagates after the main
  /// connection, if one was built, has been closed again.
  bool StartupRun() override;
  /// Adjusts the main connection before it is opened. Base: nothing.
  virtual void MainConnectionPrepare() {}
  /// False for programs that must work on the main connection before it can be opened (the
  /// check program creates its database first); set before start-up.
  void SetAutoConnect(bool AValue) { FAutoConnect = AValue; }

 private:
  bool FAutoConnect;
};
