#pragma once
// The tutorial's data module: the library's database start-up (the provider reads
// Config/AppConfig.ini, builds the main connection and opens it in its "TestDatabaseName"),
// and on the first start the database is created from Config/DBScript/tutorial.sql.

#include "appdb/dmMain.h"

class TcrmModMain : public TdmMain {
 protected:
  // The inherited step (the test database becomes the active one), then that database is
  // created and filled when it does not exist yet.
  void MainConnectionPrepare() override;
};
