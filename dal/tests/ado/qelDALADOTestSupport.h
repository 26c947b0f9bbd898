#pragma once
// What the tests of the ADO back-end share: the SQLite ODBC driver, which runs the ODBC layer
// for real without a server, and ADO-MSSQL connections to SQLite database files in a fresh
// temporary folder.

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>

#include "dal/qelDALConnectionADO.h"

// The full path of the SQLite ODBC driver's library found when the build was configured, or
// empty.
std::string SQLiteODBCDriver();

// Skips the current test when the SQLite ODBC driver is missing, saying how to install it.
#define QEL_REQUIRE_SQLITE_ODBC()                                                       \
  if (SQLiteODBCDriver().empty())                                                       \
  GTEST_SKIP() << "the SQLite ODBC driver was not found when the build was configured " \
                  "(install libsqliteodbc and configure again)"

// A set-up ADO-MSSQL connection whose provider is the SQLite ODBC driver and whose active
// database is the file AFileName (created on first connect); not connected.
std::unique_ptr<TqelDALConnectionADO_MSSQL> NewSQLiteConnection(const std::string& AFileName,
                                                                bool AKeepConnection = true);

// The SQL Server dialect over the SQLite ODBC driver, with SQLite's own transaction statements
// in place of the T-SQL ones SQLite does not know, so that data objects can post through it.
class TSQLiteConnection : public TqelDALConnectionADO_MSSQL {
 public:
  using TqelDALConnectionADO_MSSQL::TqelDALConnectionADO_MSSQL;

  // SQLite knows no row locks or table hints: a writing transaction locks the whole file.
  std::string SQLSelectForUpdate(const std::string& AColumns, const std::string& ATable,
                                 const std::string& AWhere) const override {
    return "select " + AColumns + " from " + ATable + " where " + AWhere;
  }

 protected:
  void TranStartExecute() override { InternalExecute("begin"); }
  void TranCommitExecute() override { InternalExecute("commit"); }
  void TranRollbackExecute(std::exception_ptr) override { InternalExecute("rollback"); }
};

// A set-up TSQLiteConnection (keeping its connection) on the database file AFileName, created on
// first connect.
std::unique_ptr<TSQLiteConnection> NewSQLiteTransactionConnection(const std::string& AFileName);
