#pragma once
/// \file
/// The PostgreSQL back-end over libpq: the PostgreSQL dialect (sequences, identity keys read
/// with lastval(), temporary tables, the catalogue, literal forms) bound to the PostgreSQL
/// client components.
///
/// Parameters of its configuration section: Host (a server name or address, or the folder of
/// the server's Unix socket), Port, Database, User_Name; MaintenanceDatabase names the database
/// the database services connect to (default "postgres"). The password is never a parameter:
/// libpq reads it from PGPASSWORD or the user's ~/.pgpass.
///
/// Registration: the unit registers TqelDALConnectionPG under the type id "PostgreSQL" from a
/// static object at process start; qel::dal makes every program that links it reference
/// qelDALRegisterPostgreSQL (a linker option in dal/CMakeLists.txt), which pulls the unit in.

#include <memory>
#include <string>

#include "dal/qelDALConnection.h"

class TPQConnection;

/// Registers "PostgreSQL" once per process.
extern "C" void qelDALRegisterPostgreSQL();

/// The PostgreSQL connection over libpq (type id "PostgreSQL").
class TqelDALConnectionPG : public TqelDALConnection {
 public:
  QEL_DECLARE_CLASS(TqelDALConnectionClass)
  /// Creates the session component as owned by AOwner (see TqelDALConnection::Create).
  TqelDALConnectionPG(TCreateKey AKey, TObject* AOwner);
  ~TqelDALConnectionPG() override;

  /// TqelDALQueryPG.
  const TqelDALQueryClass* DAOClass() const override;
  bool IsSupportedSequence() const override { return true; }
  bool IsSupportedIentityAfterInsert() const override { return true; }
  bool IsSupportedTempTable() const override { return true; }
  /// The last value KeepConnectionApply stored; the session stays open regardless.
  bool ActualKeepConnection() const override { return FKeepConnection; }

  /// The parameter "Database".
  std::string InitialDatabase() const override;
  /// The connection component's database; setting it raises EPQError while connected.
  std::string ActiveDatabase() const override;
  void SetActiveDatabase(const std::string& AValue) override;

  /// Connect (a lost session is replaced by a new one) and disconnect; EPQError propagates.
  /// Disconnecting rolls back a transaction begun with TranStart that was not finished.
  void Open() override;
  void Close() override;
  /// Binds a TPQQuery to the connection; raises EqelDALConnectionNotSupported for any other
  /// dataset class.
  void DatasetInit(TDataSet& a_ds) override;

  /// lastval(): the value the session's last nextval gave, an identity key included, as column
  /// Last_ID; per session, so other sessions' inserts cannot change it. AName is not needed.
  Variant RetrieveIdentityValueAfterInsert(const std::string& AName) override;
  /// nextval of the sequence AName (advancing it) as column New_ID.
  Variant RetrieveSequenceValue(const std::string& AName) override;
  /// AInsertSQL, a line break and "returning <AKeyColumn>".
  std::string SQLInsertReturningKey(const std::string& AInsertSQL,
                                    const std::string& AKeyColumn) const override;
  /// Whether the session has a temporary table of that name (as written or folded to lower
  /// case, as the server folds names without quotes).
  bool RetrieveTempTableExists(const std::string& a_sTableName) override;
  /// Appends the names of the user tables of all schemas (no views, no temporary or system
  /// tables), as the catalogue spells them (names created without quotes in lower case).
  void RetrieveTableList(TStringList& a_slTableNames) override;

  /// As the base, except that a Boolean for an integer column (a flag of 0 and 1) becomes 1 / 0,
  /// which such a column reads where it reads no true.
  std::string CVToStringForColumn(const Variant& a_vValue, TFieldType AColumnType) override;
  /// Every assigned scalar value (text, number, currency, date-time, Boolean): the data
  /// object's writes send it bound, as an unnamed statement's parameter that no connection
  /// pooler needs to keep (see TPQQuery::SetParams for each kind's text).
  bool BindsValue(const Variant& AValue) const override;
  /// "$" and AIndex + 1: the server's markers count from 1.
  std::string ParamMarker(int AIndex) const override;
  /// "true" / "false".
  std::string CVBoole(bool a_bValue) override;
  /// "yyyy-mm-dd" (CVDateTime: "yyyy-mm-dd hh:nn:ss", with ".zzz" when the value has
  /// milliseconds, up to six decimals for microseconds).
  std::string CVDate(double a_dtDate) override;
  /// 6: timestamps and times keep microseconds.
  int TimeFractionDigits() const override { return 6; }
  /// The shortest text that reads back as the same double, "." as separator; independent of
  /// the regional settings. NaN and the infinities become 'NaN', 'Infinity' and '-Infinity',
  /// which the server reads as such for float columns.
  std::string CVFloat(double a_nValue) override;

  /// The live component, for programs that need more than the connection offers.
  TPQConnection& PQConnection() const { return *FPQ; }

 protected:
  void ComponentsCreate() override;
  void InternalQueryCreate() override;
  /// Host, port, database, user, lock timeout. Raises EqelDALConnection when the section holds a
  /// password: it belongs in PGPASSWORD or ~/.pgpass, never in a file of the program.
  void ParametersApply() override;
  void TranStartExecute() override;
  /// Raises EPQError when the session that began the transaction is gone (the server undid the
  /// work) and when a statement failed inside it (the server undid the work; it is rolled back
  /// here); neither is reported as committed. A COMMIT or ROLLBACK a script ran itself was the
  /// owner's decision: what ran after it is committed already.
  void TranCommitExecute() override;
  /// Rolls back; nothing when the session is gone (its transaction went with it; the next
  /// operation reconnects).
  void TranRollbackExecute(std::exception_ptr aOrigException) override;
  void DAOQueryBind(TqelDALQuery& AQuery) override;
  /// The database services connect to the maintenance database with the same host, port and
  /// user. Create makes a UTF8 database from template0 and leaves the connection open on it.
  bool DatabaseExistsExecute(const std::string& ADatabaseName) override;
  void DatabaseCreateExecute(const std::string& ADatabaseName) override;
  void DatabaseDropExecute(const std::string& ADatabaseName) override;
  void KeepConnectionApply(bool AValue) override;
  /// The server's cancel request: the statement is undone; inside a transaction block the
  /// server fails the block (every statement up to its end is refused, the commit rolls back).
  void CancelStatementExecute() override;
  /// SQLSTATE 57014 (query_canceled): cancelled; 55P03 (lock_timeout) and 40P01 (deadlock): a
  /// lock conflict; class 08 and 57P01,
  /// 57P02 (an administrator or a shutdown ended the session): a lost session, except 08P01 on
  /// a session still there (a number of bound values the statement does not take).
  TStatementFault StatementFault(const std::exception& AFailure) const override;
  /// A session was open and the server ended it.
  bool SessionLost() const override;
  /// Outside a transaction block the server commits every statement on its own (autocommit),
  /// so a statement whose reply is lost may have been committed or not. A plain change
  /// (skChange) therefore runs in a transaction block whose id is known before it runs: "begin"
  /// and "select txid_current()" in one round trip, the statement, then "commit"
  /// (StatementFinish). Nothing else is put in a block: statements that cannot run in one
  /// (CREATE DATABASE, VACUUM, CREATE INDEX CONCURRENTLY, ALTER SYSTEM, a CALL that commits)
  /// would fail there. A statement inside a block a statement of the caller began, not
  /// TranStart, runs as it is.
  void StatementStart(TqelDALStatementKind AKind) override;
  /// Commits the block StatementStart began. A row of an open result that failed to arrive
  /// failed the block: then EPQError (SQLSTATE 25P02) is raised and nothing is committed.
  void StatementFinish(TqelDALStatementKind AKind) override;
  /// Rolls back the block StatementStart began, while the session is there.
  void StatementAbort(TqelDALStatementKind AKind) override;
  /// For a statement StatementStart put in a block, the server's record of the block on the
  /// new session (txid_status, asked for up to two seconds while it is "in progress"):
  /// aborted, or lost before the statement was sent: soNotDone; committed while the commit's
  /// reply was awaited: soDone (the statement's reply, its rows and count, had arrived);
  /// committed earlier (the statement's own text committed, and what followed is not known),
  /// in progress, or no answer: soUnknown. Another read runs once more; any other statement is
  /// soUnknown, and one in a block the caller began loses that block: soWorkLost for a read.
  TStatementOutcome LostStatementOutcome(TqelDALStatementKind AKind,
                                         bool ASessionReplaced) override;

 private:
  /// A connection to the maintenance database, open.
  std::unique_ptr<TPQConnection> MaintenanceConnection() const;

  /// The block StatementStart began: "begin" and the transaction id in one round trip.
  std::string BeginTracked();
  /// txid_status of the block StatementStart began, asked on the current session; empty
  /// without an answer.
  std::string TrackedStatus();

  /// How far a statement of RunStatement in a block of its own has come.
  enum class TTrack {
    tNone,       ///< not in a block of its own
    tBegin,      ///< the block is being begun: the statement was not sent
    tStatement,  ///< the statement was sent
    tCommit,     ///< its reply arrived; the commit was sent
  };

  std::unique_ptr<TPQConnection> FPQ;
  std::unique_ptr<TqelDALQuery> Fq;
  bool FKeepConnection = false;
  unsigned FTranSession = 0;  ///< the session TranStart began the transaction in
  TTrack FTrack = TTrack::tNone;
  std::string FTrackXid;      ///< the id of the block StatementStart began
  bool FBlockBefore = false;  ///< the statement began inside a block the caller began
};
