#pragma once
/// \file
/// The demo program's data module: the database start-up, working in the test database.

#include "appdb/qelDMDBMain.h"

/// The data module of the demo and check programs: the database start-up on the test database of
/// the main connection's section.
class TdmMain : public TmodDBMain {
 protected:
  /// The inherited step, then the main connection's active database := its parameter
  /// "TestDatabaseName" (empty when the section has none), whatever "Database" says.
  void MainConnectionPrepare() override;
};
