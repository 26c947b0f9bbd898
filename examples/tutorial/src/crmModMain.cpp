#include "crmModMain.h"

#include "appdb/qelAppServiceProviderDB.h"
#include "dal/qelDALConnection.h"
#include "dal/qelSQLScript.h"
#include "foundation/qelFileUtil.h"

void TcrmModMain::MainConnectionPrepare() {
  TdmMain::MainConnectionPrepare();
  TqelDALConnection& connection = *ASPDB()->Connection();
  const std::string database = connection.ActiveDatabase();
  if (connection.DatabaseExists(database)) return;

  connection.DatabaseCreate(database);
  TqelSQLScript script(connection);
  script.SetFileName(AppendBackslash(ASP()->CfgPath()) + "DBScript/tutorial.sql");
  try {
    // One transaction: a failing statement rolls back everything before it.
    script.Execute();
  } catch (...) {
    // An empty database would be taken for a ready one at the next start.
    connection.Close();
    connection.DatabaseDrop(database);
    throw;
  }
  // Start-up opens the connection afresh on the finished database.
  connection.Close();
}
