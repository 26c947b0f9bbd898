#pragma once
/// \file
/// The application's main data module: creates, registers and starts the service provider.

#include "app/qelAppServiceProvider.h"

/// A module is an object of its own so that it can own the components of others (the main
/// connection's).
class TmodMain : public TObject {
 public:
  TmodMain() = default;
  /// @{
  /// Unregisters (and so frees) the provider this module started.
  ~TmodMain() override;
  TmodMain(const TmodMain&) = delete;
  TmodMain& operator=(const TmodMain&) = delete;
  /// @}

  /// Creates a provider of the module's provider class, registers it, sets its AppExeName to
  /// the running program's file and returns StartupRun(). Raises Exception when the module names
  /// no provider class; failures on the way reach the caller.
  bool ActionStartup();
  /// The provider created by ActionStartup (owned by the registration), or null.
  TqelAppServiceProvider* ASP() const { return FASP; }

  /// Handler of the module's destruction: registers none, which frees the provider this module
  /// started, and clears ASP. A provider registered by someone else is left alone.
  void DataModuleDestroy();

 protected:
  /// The module's own start-up step; descendants call it first. Returns true.
  virtual bool StartupRun();

  /// Class of provider ActionStartup creates; set by the concrete module before start-up.
  const TqelAppServiceProviderClass* FASPClass = nullptr;
  /// Borrowed: the registration owns the provider.
  TqelAppServiceProvider* FASP = nullptr;
};
