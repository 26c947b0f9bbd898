#pragma once
/// \file
/// The SQL Server back-end over ADO. TqelDALConnectionADO binds the connection base to an ADO
/// connection (over ODBC) and serves ADO datasets; TqelDALConnectionADO_MSSQL adds SQL Server's
/// dialect: the connection string, database services, transactions as statements, identity,
/// sequence, temporary-table and table-list queries and the literal forms.
///
/// Names that statements take as identifiers (databases, sequences, key columns) are quoted in
/// brackets, and names that go into string literals have their quotes doubled, so no name can
/// end an identifier or a literal early.
///
/// Registration: the unit registers TqelDALConnectionADO_MSSQL under the type id "ADO-MSSQL" from
/// a static object at process start; qel::dal makes every program reference
/// qelDALRegisterADOMSSQL (a linker option in dal/CMakeLists.txt), which pulls the unit in.

#include <memory>
#include <string>

#include "dal/qelDALConnection.h"

class TADOConnection;
class TADOQuery;

/// Registers "ADO-MSSQL" once per process.
extern "C" void qelDALRegisterADOMSSQL();

/// The connection over an ADO connection and ADO datasets (ODBC below); descendants build the
/// connection string.
class TqelDALConnectionADO : public TqelDALConnection {
 public:
  QEL_DECLARE_CLASS(TqelDALConnectionClass)
  /// Creates the internal query and the ADO connection (login prompt off) it runs on.
  TqelDALConnectionADO(TCreateKey AKey, TObject* AOwner);
  ~TqelDALConnectionADO() override;

  /// TqelDALQueryADO.
  const TqelDALQueryClass* DAOClass() const override;
  /// The ADO connection's keep-connection property.
  bool ActualKeepConnection() const override;
  /// The ADO connection's default database; setting it while connected switches the live
  /// connection (the driver's EADOError propagates).
  std::string ActiveDatabase() const override;
  void SetActiveDatabase(const std::string& AValue) override;

  /// Connect and disconnect the ADO connection; the driver's EADOError propagates.
  void Open() override;
  void Close() override;
  /// Binds an ADO dataset (TCustomADODataSet or a descendant) to the ADO connection; raises
  /// EqelDALConnectionNotSupported for any other dataset class.
  void DatasetInit(TDataSet& a_ds) override;
  /// IsBindableScalar: statements that differ only in their values then have one text, which
  /// the connection prepares once.
  bool BindsValue(const Variant& AValue) const override;
  /// "?", the ODBC marker, whatever the position.
  std::string ParamMarker(int AIndex) const override;

  /// The ADO connection string of the parameters.
  virtual std::string ConnectionStringBuild() = 0;

  /// The live components, for programs that need more than the connection offers.
  TADOConnection& ADOConnection() const;
  /// The internal query the connection's own statements run on.
  TADOQuery& InternalQuery() const { return *Fq; }

 protected:
  /// The ADO connection's connection string := ConnectionStringBuild.
  void ParametersApply() override;
  void DAOQueryBind(TqelDALQuery& AQuery) override;
  /// Sets the ADO connection's keep-connection property; when false, the connection
  /// disconnects at once if no dataset of it is open, and otherwise when the last one closes.
  void KeepConnectionApply(bool AValue) override;
  /// State HY008 (operation cancelled): cancelled; SQL Server's error 1222 (lock request time
  /// out period exceeded): a lock conflict.
  TStatementFault StatementFault(const std::exception& AFailure) const override;
  /// SQLCancel on the statement that runs: SQL Server undoes the statement, an open transaction
  /// stays open with the work done before it.
  void CancelStatementExecute() override;
  /// Runs a statement on the internal query (closed before and after).
  void InternalExecute(const std::string& ASQL);
  /// Opens a statement on the internal query (closed before).
  void InternalOpen(const std::string& ASQL);

 private:
  std::unique_ptr<TADOQuery> Fq;
  std::unique_ptr<TADOConnection> FADOConnection;
};

/// The SQL Server connection (type id "ADO-MSSQL"): connection string, database services,
/// transactions, identity, sequences, temporary tables, table list and literals in SQL Server's
/// dialect.
class TqelDALConnectionADO_MSSQL : public TqelDALConnectionADO {
 public:
  QEL_DECLARE_CLASS(TqelDALConnectionClass)
  using TqelDALConnectionADO::TqelDALConnectionADO;

  bool IsSupportedSequence() const override { return true; }
  bool IsSupportedIentityAfterInsert() const override { return true; }
  bool IsSupportedTempTable() const override { return true; }
  /// The parameter "Initial Catalog".
  std::string InitialDatabase() const override;

  /// "select @@identity as IdentityValue": the last identity value of the session in any scope
  /// (a trigger's insert counts too); AName is not used.
  Variant RetrieveIdentityValueAfterInsert(const std::string& AName) override;
  /// The sequence's next value (column sequenceValue).
  Variant RetrieveSequenceValue(const std::string& AName) override;
  /// The insert, storing "output inserted.<key>" in a table variable, and a select of it: the
  /// key of the row the insert itself made, whatever a trigger inserts elsewhere. (An output
  /// clause that returns rows directly is refused on tables with triggers.)
  std::string SQLInsertReturningKey(const std::string& AInsertSQL,
                                    const std::string& AKeyColumn) const override;
  /// Whether tempdb holds a user table of that name (false for an empty name, without any
  /// statement).
  bool RetrieveTempTableExists(const std::string& a_sTableName) override;
  /// Appends the names of the database's tables; the internal query stays open.
  void RetrieveTableList(TStringList& a_slTableNames) override;

  /// As the base, except that a text becomes a Unicode literal (N'...'): a plain literal is
  /// converted to the database's code page, which loses every character outside it, even on
  /// the way into an nvarchar column.
  std::string CVToString(const Variant& a_vValue) override;
  /// "select ... from ... with (updlock, rowlock) where ...": SQL Server locks through table
  /// hints.
  std::string SQLSelectForUpdate(const std::string& AColumns, const std::string& ATable,
                                 const std::string& AWhere) const override;
  /// "1" / "0".
  std::string CVBoole(bool a_bValue) override;
  /// "yyyymmdd" (CVDateTime: "yyyymmdd hh:nn:ss", with ".zzz" when the value has
  /// milliseconds).
  std::string CVDate(double a_dtDate) override;
  /// SQLFloatLiteral: independent of the regional settings.
  std::string CVFloat(double a_nValue) override;

  /// The eight parts Provider, Integrated Security, Persist Security Info, User ID, Initial
  /// Catalog (the active database), Data Source, Initial File Name and Server SPN, each present
  /// even when empty, separated by ";". A value holding ";" (or starting with a quote or blank)
  /// is quoted ("..." with quotes doubled), so it stays one value. There is no password part.
  std::string ConnectionStringBuild() override;

 protected:
  /// Raises EqelDALConnection, without showing it, when the section holds a password (Password
  /// or Pwd): the password comes from the environment variable named by cADOPasswordVariable or
  /// from an ODBC data source, never from the configuration. Then as the base.
  void ParametersApply() override;
  void TranStartExecute() override;
  void TranCommitExecute() override;
  /// "rollback tran"; when it fails and aOrigException is given, the original exception is
  /// raised again with ", CR LF, "Fehler in TranRollback(): " and the rollback's message added
  /// to its message (a non-library exception becomes an Exception with that message).
  void TranRollbackExecute(std::exception_ptr aOrigException) override;
  bool DatabaseExistsExecute(const std::string& ADatabaseName) override;
  void DatabaseCreateExecute(const std::string& ADatabaseName) override;
  /// Only when the database exists: closes the connection and drops it.
  void DatabaseDropExecute(const std::string& ADatabaseName) override;

 private:
  /// Runs AWork on a connection to "master" when the active database is ADatabaseName (it may
  /// not exist, or must not be in use), restoring the active database for the next connect.
  template <class F>
  auto OnServerLevel(const std::string& ADatabaseName, F AWork);
};

/// @{
/// Text for T-SQL: AText as a string literal ('...' with quotes doubled), as one bracketed
/// identifier ([...] with "]" doubled), and as a possibly qualified name ("dbo.Seq" becomes
/// [dbo].[Seq]; parts already in brackets stay; anything else becomes one identifier).
std::string MSSQLStringLiteral(const std::string& AText);
std::string MSSQLQuotedIdentifier(const std::string& AName);
std::string MSSQLQuotedName(const std::string& AName);
/// @}
