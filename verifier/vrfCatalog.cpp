#include "verifier/vrfCatalog.h"

#include "dal/qelDALConnectionFB.h"
#include "dal/qelDALConnectionPG.h"
#include "platform/rtl/StringList.h"
#include "verifier/vrfCatalogFB.h"
#include "verifier/vrfCatalogInfoSchema.h"
#include "verifier/vrfCatalogSQLite.h"
#include "verifier/vrfCheckDefinitions.h"

std::unique_ptr<TvrfCatalog> NewCatalog(TqelDALConnection& AConnection) {
  if (dynamic_cast<TqelDALConnectionFB*>(&AConnection))
    return std::make_unique<TvrfCatalogFB>(AConnection);
  if (dynamic_cast<TqelDALConnectionPG*>(&AConnection))
    return std::make_unique<TvrfCatalogPG>(AConnection);
  // The ODBC back-end is optional in the build, so the database behind it is known by the name
  // that also picks its scripts.
  if (SameText(AConnection.DBMSName(), "MSSQL"))
    return std::make_unique<TvrfCatalogMSSQL>(AConnection);
  if (SameText(AConnection.DBMSName(), "SQLite"))
    return std::make_unique<TvrfCatalogSQLite>(AConnection);
  throw EvrfCheckDefinitions(
      "Der Katalog der Datenbank (DBMS \"" + AConnection.DBMSName() +
      "\") lässt sich nicht lesen: geprüft werden Firebird, PostgreSQL, MSSQL und SQLite");
}
