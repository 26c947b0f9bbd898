#pragma once
/// \file
/// Creates the development database of a connection from the SQL scripts of the configuration
/// folder: drops and creates the database named by the connection's parameter
/// "TestDatabaseName", then runs "DBScript/Create qelV2Dev Database DDL (<DBMS>).sql" (DBMS: the
/// connection's DBMSName), "DBScript/Create qelV2Dev Database DML.sql" and, when it exists,
/// "DBScript/Create qelV2Dev Database DML (<DBMS>).sql", writing the progress of every statement
/// to a stream.

#include <iosfwd>
#include <string>

#include "foundation/qelExceptions.h"

class TqelDALConnection;

/// A failure while creating the development database; the cause is the inner exception.
QEL_DECLARE_EXCEPTION(EqelCreateDatabase, EqelException);

/// Builds the development database of one connection from the configuration folder's scripts.
class TqelCreateDatabase {
 public:
  /// AConnection (set up, open or not) and AOut are borrowed; ACfgPath is the configuration
  /// folder that holds "DBScript/".
  TqelCreateDatabase(TqelDALConnection& AConnection, std::string ACfgPath, std::ostream& AOut);

  /// @{
  /// The DDL script for the connection's DBMS and the DML script, full names.
  std::string DDLScriptFileName() const;
  std::string DMLScriptFileName() const;
  /// @}
  /// The DML script of the connection's DBMS (run after the common one when it exists).
  std::string DBMSDMLScriptFileName() const;

  /// Drops and creates the test database and runs the scripts, each in one transaction; the
  /// connection is closed afterwards. Raises EqelCreateDatabase naming the database, or the
  /// script, statement number, line and first line of a failing statement, with the failure as
  /// inner exception and its class and message in the text. Before anything is dropped every
  /// script is checked (readable with its included files, its log writable, no statement
  /// refused); a script failing that check raises with the database untouched.
  void Execute();

 private:
  void CheckScript(const std::string& ADatabaseName, const std::string& AFileName);
  void RunScript(const std::string& AFileName);

  TqelDALConnection& FConnection;
  std::string FCfgPath;
  std::ostream& FOut;
};
