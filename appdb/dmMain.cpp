/*
 * Lets the inherited step prepare the main connection, then switches it to the database named by
 * TestDatabaseName.
 */
#include "appdb/dmMain.h"

#include "appdb/qelAppServiceProviderDB.h"
#include "dal/qelDALConnection.h"
#include "platform/rtl/StringList.h"

void TdmMain::MainConnectionPrepare() {
  TmodDBMain::MainConnectionPrepare();
  TqelDALConnection& connection = *ASPDB()->Connection();
  connection.SetActiveDatabase(connection.Parameters().Values("TestDatabaseName"));
}
