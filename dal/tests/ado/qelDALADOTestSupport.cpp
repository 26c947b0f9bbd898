/*
 * Configures connections that run the SQL Server back-end's own code on an SQLite file. Parameters
 * are filled first because Setup works from them, and the file is named last as the active
 * database. Nothing connects here, so a wrong driver or path shows only when a test opens the
 * connection or runs a statement.
 */
#include "dal/tests/ado/qelDALADOTestSupport.h"

std::string SQLiteODBCDriver() {
  return QEL_SQLITE_ODBC_DRIVER;
}

std::unique_ptr<TqelDALConnectionADO_MSSQL> NewSQLiteConnection(const std::string& AFileName,
                                                                bool AKeepConnection) {
  auto connection = TqelDALConnection::Create<TqelDALConnectionADO_MSSQL>(nullptr);
  connection->Parameters().SetValues("Provider", SQLiteODBCDriver());
  connection->Parameters().SetValues("KeepConntion", AKeepConnection ? "True" : "False");
  connection->Parameters().SetValues("DBMS", "MSSQL");
  connection->Setup();
  connection->SetActiveDatabase(AFileName);
  return connection;
}

std::unique_ptr<TSQLiteConnection> NewSQLiteTransactionConnection(const std::string& AFileName) {
  auto connection = TqelDALConnection::Create<TSQLiteConnection>(nullptr);
  connection->Parameters().SetValues("Provider", SQLiteODBCDriver());
  connection->Parameters().SetValues("KeepConntion", "True");
  connection->Setup();
  connection->SetActiveDatabase(AFileName);
  return connection;
}
