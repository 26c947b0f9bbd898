#include "dal/qelDALConnectionPG.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

#include "dal/qelDALQueryPG.h"
#include "dal/qelDALRegistration.h"
#include "platform/db/DataSet.h"
#include "platform/pq/PQConnection.h"
#include "platform/pq/PQQuery.h"

QEL_DAL_REGISTER_CONNECTION(qelDALRegisterPostgreSQL, "PostgreSQL", TqelDALConnectionPG,
                            TqelDALConnection)

TqelDALConnectionPG::TqelDALConnectionPG(TCreateKey AKey, TObject* AOwner)
    : TqelDALConnection(AKey, AOwner) {}

TqelDALConnectionPG::~TqelDALConnectionPG() {
  // The internal query before the connection component it is bound to.
  Fq.reset();
  FPQ.reset();
}

void TqelDALConnectionPG::ComponentsCreate() {
  TqelDALConnection::ComponentsCreate();
  FPQ = std::make_unique<TPQConnection>();
}

// The query is bound to FPQ, so ComponentsCreate has to run first.
void TqelDALConnectionPG::InternalQueryCreate() {
  TqelDALConnection::InternalQueryCreate();
  Fq = DAOQueryCreate();
}

const TqelDALQueryClass* TqelDALConnectionPG::DAOClass() const {
  return TqelDALQueryPG::StaticClassInfo();
}

// The password check comes first, so a refused configuration changes nothing in FPQ. The lock
// timeout is multiplied by 1000 for the server: 5 becomes 5000, and 0 or less becomes 1. The cap
// of 2000000 keeps the product at 2000000000, below the 32-bit limit of 2147483647.
void TqelDALConnectionPG::ParametersApply() {
  if (!Parameters().Values("Password").empty())
    throw EqelDALConnection(
        this,
        "PostgreSQL: das Kennwort gehört nicht in die Konfiguration; libpq liest es aus der "
        "Umgebungsvariablen PGPASSWORD oder aus der Datei ~/.pgpass");
  SetUserName(Parameters().Values("User_Name"));
  FPQ->SetHost(Parameters().Values("Host"));
  FPQ->SetPort(Parameters().Values("Port"));
  FPQ->SetUserName(UserName());
  FPQ->SetDatabaseName(Parameters().Values("Database"));
  const std::string timeout = Parameters().Values("ConnectTimeout");
  // An empty ConnectTimeout counts as 0; text that is no whole number makes StrToInt raise.
  FPQ->SetConnectTimeout(timeout.empty() ? 0 : StrToInt(timeout));
  // The server's lock_timeout 0 waits without limit: no wait at all is its shortest wait.
  FPQ->SetLockTimeout(LockTimeout() > 0 ? std::min(LockTimeout(), 2000000) * 1000 : 1);
}

TqelDALConnection::TStatementFault TqelDALConnectionPG::StatementFault(
    const std::exception& AFailure) const {
  const auto* error = dynamic_cast<const EPQError*>(&AFailure);
  if (!error) return TStatementFault::sfOther;
  const std::string& state = error->SQLState();
  if (state == "57014") return TStatementFault::sfCancelled;
  if (state == "55P03" || state == "40P01") return TStatementFault::sfLockConflict;
  // The server refuses a wrong number of bound values as a protocol violation, but the
  // session goes on.
  if (state == "08P01" && FPQ->Connected()) return TStatementFault::sfOther;
  // A connection closed on purpose raises class 08 too, but has no session to replace.
  if ((state.starts_with("08") || state == "57P01" || state == "57P02") && FPQ->Handle())
    return TStatementFault::sfSessionLost;
  return TStatementFault::sfOther;
}

void TqelDALConnectionPG::CancelStatementExecute() {
  FPQ->Cancel();
}

// The handle outlives a session that the server ended but not a deliberate Close, so a handle
// without a live connection marks the loss.
bool TqelDALConnectionPG::SessionLost() const {
  return FPQ->Handle() && !FPQ->Connected();
}

void TqelDALConnectionPG::StatementStart(TqelDALStatementKind AKind) {
  TqelDALConnection::StatementStart(AKind);
  FTrack = TTrack::tNone;
  FTrackXid.clear();
  FBlockBefore = false;
  // A closed connection: the statement raises that itself.
  if (!FPQ->Connected()) return;
  // A result still streaming is read to its end first, as before any statement, so that the
  // session's state is the server's.
  FPQ->Claim(nullptr);
  FBlockBefore = FPQ->InTransaction();
  if (AKind != TqelDALStatementKind::skChange || FBlockBefore) return;
  FTrack = TTrack::tBegin;
  FTrackXid = BeginTracked();
  FTrack = TTrack::tStatement;
}

void TqelDALConnectionPG::StatementFinish(TqelDALStatementKind AKind) {
  TqelDALConnection::StatementFinish(AKind);
  if (FTrack != TTrack::tStatement) return;
  FTrack = TTrack::tCommit;
  // The rows of an open result are read before the commit; a failed one failed the block.
  FPQ->Claim(nullptr);
  if (FPQ->TransactionFailed())
    throw EPQError(
        "PostgreSQL: die Anweisung ist beim Lesen ihres Ergebnisses fehlgeschlagen; der Server "
        "hat ihre Änderungen verworfen",
        "25P02");
  FPQ->Execute("commit");
  FTrack = TTrack::tNone;
}

void TqelDALConnectionPG::StatementAbort(TqelDALStatementKind AKind) {
  TqelDALConnection::StatementAbort(AKind);
  // Not begun here, gone with the session, or ended by the statement's own text.
  if (FTrack == TTrack::tNone || !FPQ->Connected() || !FPQ->InTransaction()) return;
  try {
    FPQ->Execute("rollback");
  } catch (const std::exception&) {
    // A session that cannot end its block is replaced before the next operation.
    SessionLostFound();
  }
}

TqelDALConnection::TStatementOutcome TqelDALConnectionPG::LostStatementOutcome(
    TqelDALStatementKind AKind, bool ASessionReplaced) {
  const TStatementOutcome outcome =
      TqelDALConnection::LostStatementOutcome(AKind, ASessionReplaced);
  if (FBlockBefore)
    return AKind == TqelDALStatementKind::skRead ? TStatementOutcome::soWorkLost
                                                 : TStatementOutcome::soUnknown;
  switch (FTrack) {
    case TTrack::tNone:
      return outcome;
    case TTrack::tBegin:
      return TStatementOutcome::soNotDone;
    case TTrack::tStatement:
    case TTrack::tCommit:
      break;
  }
  if (!ASessionReplaced) return TStatementOutcome::soUnknown;
  const std::string status = TrackedStatus();
  if (status == "aborted") return TStatementOutcome::soNotDone;
  if (status == "committed" && FTrack == TTrack::tCommit) return TStatementOutcome::soDone;
  return TStatementOutcome::soUnknown;
}

std::string TqelDALConnectionPG::BeginTracked() {
  return FPQ->ExecuteValue("begin; select txid_current()").value_or(std::string());
}

std::string TqelDALConnectionPG::TrackedStatus() {
  // The session that ran the block may still be ending it (a server ends a session it was told
  // to end a moment later), or still be there (a network cut it has not noticed yet).
  for (int attempt = 0;; ++attempt) {
    std::string status;
    try {
      status = PQResultValue(FPQ->ExecuteParams("select txid_status($1::bigint)", {FTrackXid}))
                   .value_or(std::string());
    } catch (const std::exception&) {
      return std::string();
    }
    if (status != "in progress" || attempt == 40) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string TqelDALConnectionPG::InitialDatabase() const {
  return Parameters().Values("Database");
}

std::string TqelDALConnectionPG::ActiveDatabase() const {
  return FPQ->DatabaseName();
}

void TqelDALConnectionPG::SetActiveDatabase(const std::string& AValue) {
  FPQ->SetDatabaseName(AValue);
}

void TqelDALConnectionPG::Open() {
  FPQ->Open();
}

void TqelDALConnectionPG::Close() {
  FPQ->Close();
}

void TqelDALConnectionPG::DatasetInit(TDataSet& a_ds) {
  auto* query = dynamic_cast<TPQQuery*>(&a_ds);
  if (!query)
    throw EqelDALConnectionNotSupported(
        this, "PostgreSQL DatasetInit: die Methode darf nur für Datasets der Klasse " +
                  TPQQuery::StaticClassInfo()->ClassName() +
                  " aufgerufen werden. Übergeben wurde ein Dataset der Klasse " + a_ds.ClassName() +
                  ".");
  query->SetConnection(FPQ.get());
}

// Any failure of DatasetInit is replaced by an error naming the query class, and the caught
// exception is passed along as its cause.
void TqelDALConnectionPG::DAOQueryBind(TqelDALQuery& AQuery) {
  try {
    DatasetInit(AQuery.DataSet());
  } catch (...) {
    throw EqelDALConnectionNotSupported(this,
                                        "PostgreSQL DAOQueryInit: Ein DAO der Klasse " +
                                            AQuery.ClassName() + " kann nicht verarbeitet werden",
                                        std::current_exception());
  }
}

void TqelDALConnectionPG::KeepConnectionApply(bool AValue) {
  FKeepConnection = AValue;
}

void TqelDALConnectionPG::TranStartExecute() {
  FPQ->Execute("begin");
  // Read after "begin" has succeeded, so the number belongs to the session that holds the
  // transaction. TranCommitExecute compares it to detect a reconnect.
  FTranSession = FPQ->SessionCount();
}

// The checks run from the outside in: same session, block still open, block not failed. If the
// transaction began in session 3 and the count is now 4, the commit is refused, because the new
// session knows nothing of the earlier work. The 08006 raised there lets StatementFault treat it
// like a server-reported loss while a handle exists.
void TqelDALConnectionPG::TranCommitExecute() {
  if (!FPQ->Connected() || FPQ->SessionCount() != FTranSession)
    throw EPQError(
        "PostgreSQL TranCommit: die mit TranStart begonnene Transaktion ist nicht mehr aktiv; "
        "die Verbindung zum Server war unterbrochen und der Server hat die Änderungen verworfen",
        "08006");
  if (!FPQ->InTransaction()) return;
  // After a failed statement the server ignores everything up to the end of the transaction,
  // and answers COMMIT with a rollback that reports no error.
  if (FPQ->TransactionFailed()) {
    // The rollback ends the failed block before the error is raised, so the session accepts
    // statements again.
    FPQ->Execute("rollback");
    throw EPQError(
        "PostgreSQL TranCommit: eine Anweisung der Transaktion ist fehlgeschlagen; der Server "
        "hat die Transaktion abgebrochen und ihre Änderungen verworfen",
        "25P02");
  }
  FPQ->Execute("commit");
}

void TqelDALConnectionPG::TranRollbackExecute(std::exception_ptr) {
  // A lost session took its transaction with it; raising would hide the caller's failure.
  if (!FPQ->Connected() || !FPQ->InTransaction()) return;
  // The session can also break during the rollback itself. That case is recorded and swallowed,
  // since the server discards the work anyway; other errors go on to the caller.
  try {
    FPQ->Execute("rollback");
  } catch (const EPQError& e) {
    if (StatementFault(e) != TStatementFault::sfSessionLost) throw;
    SessionLostFound();
  }
}

// Each call opens a new session, which ends when the caller drops the pointer. PostgreSQL refuses
// to create or drop a database inside a transaction block, so a session apart from FPQ keeps these
// commands out of a transaction open there. The lock timeout is not carried over.
std::unique_ptr<TPQConnection> TqelDALConnectionPG::MaintenanceConnection() const {
  auto connection = std::make_unique<TPQConnection>();
  connection->SetHost(FPQ->Host());
  connection->SetPort(FPQ->Port());
  connection->SetUserName(FPQ->UserName());
  connection->SetConnectTimeout(FPQ->ConnectTimeout());
  const std::string name = Parameters().Values("MaintenanceDatabase");
  connection->SetDatabaseName(name.empty() ? "postgres" : name);
  connection->Open();
  return connection;
}

bool TqelDALConnectionPG::DatabaseExistsExecute(const std::string& ADatabaseName) {
  // The temporary connection is destroyed at the end of this statement, while the result lives on
  // for the row count. The name travels as a parameter, needs no quoting and is compared with
  // exact case.
  TPQResult result = MaintenanceConnection()->ExecuteParams(
      "select 1 from pg_database where datname = $1", {ADatabaseName});
  return PQResultRows(result) > 0;
}

// The name is quoted, so "Sales" keeps its capital instead of being folded to sales. PostgreSQL
// accepts an encoding that differs from the default template's only with template0. If creation
// fails, the exception leaves before FPQ is touched and the old connection stays as it was.
void TqelDALConnectionPG::DatabaseCreateExecute(const std::string& ADatabaseName) {
  // UTF8 whatever the server's default: every text of the library is Unicode.
  MaintenanceConnection()->Execute("create database " + PQQuoteIdentifier(ADatabaseName) +
                                   " encoding 'UTF8' template template0");
  // As a created Firebird database is attached: the connection continues on the new one.
  FPQ->Close();
  // The component refuses a new database name while connected, so this has to stand between Close
  // and Open.
  FPQ->SetDatabaseName(ADatabaseName);
  FPQ->Open();
}

// After dropping its own database the connection stays closed. A database that does not exist is
// no error.
void TqelDALConnectionPG::DatabaseDropExecute(const std::string& ADatabaseName) {
  // The server drops no database a session is connected to, this one's included.
  if (FPQ->DatabaseName() == ADatabaseName) FPQ->Close();
  MaintenanceConnection()->Execute("drop database if exists " + PQQuoteIdentifier(ADatabaseName));
}

Variant TqelDALConnectionPG::RetrieveIdentityValueAfterInsert(const std::string&) {
  // Fq is shared and left open on its last result, so each method using it closes it before
  // setting new SQL. lastval() fails if the session has not yet drawn a sequence value.
  Fq->Close();
  Fq->SetSQL("select lastval() as Last_ID");
  Fq->Open();
  return Fq->DataSet().FieldByName("Last_ID")->AsVariant();
}

// The server reads the text inside the literal as an identifier: Seq_A is looked up as seq_a
// unless the name carries its own double quotes.
Variant TqelDALConnectionPG::RetrieveSequenceValue(const std::string& AName) {
  Fq->Close();
  // Backslashes in the literal are plain characters: every session of the connection
  // component has standard_conforming_strings on.
  Fq->SetSQL("select nextval(" + QuotedLiteral(AName) + ") as New_ID");
  Fq->Open();
  return Fq->DataSet().FieldByName("New_ID")->AsVariant();
}

// The clause is appended as plain text, so AInsertSQL must not end in a semicolon and AKeyColumn
// must already be quoted where it needs to be.
std::string TqelDALConnectionPG::SQLInsertReturningKey(const std::string& AInsertSQL,
                                                       const std::string& AKeyColumn) const {
  return AInsertSQL + "\r\nreturning " + AKeyColumn;
}

// For Tmp_A both Tmp_A and tmp_a match. A session that has made no temporary table has no such
// schema, so no row is found. Running on FPQ leaves the result open in Fq undisturbed.
bool TqelDALConnectionPG::RetrieveTempTableExists(const std::string& a_sTableName) {
  TPQResult result = FPQ->ExecuteParams(
      "select 1 from pg_class where relnamespace = pg_my_temp_schema() and relkind = 'r' "
      "and relname::text in ($1::text, lower($1::text))",
      {a_sTableName});
  return PQResultRows(result) > 0;
}

// Names are added to what the list already holds. The schema is not part of the entry, so equal
// names in two schemas appear twice, and the view lists just the tables the user may access.
void TqelDALConnectionPG::RetrieveTableList(TStringList& a_slTableNames) {
  Fq->Close();
  Fq->SetSQL(
      "select table_name as TableName\n"
      "from information_schema.tables\n"
      "where table_type = 'BASE TABLE'\n"
      "  and table_schema not in ('pg_catalog', 'information_schema')\n"
      "order by table_name");
  Fq->Open();
  TDataSet& ds = Fq->DataSet();
  TField* name = ds.FieldByName("TableName");
  for (; !ds.Eof(); ds.Next()) a_slTableNames.Add(name->AsString());
}

// True for an ftInteger column gives 1, whereas the same value for a column type outside these
// three takes the base's path.
std::string TqelDALConnectionPG::CVToStringForColumn(const Variant& a_vValue,
                                                     TFieldType AColumnType) {
  const bool integerColumn = AColumnType == TFieldType::ftSmallint ||
                             AColumnType == TFieldType::ftInteger ||
                             AColumnType == TFieldType::ftLargeint;
  if (integerColumn && a_vValue.VarType() == varBoolean) return a_vValue.AsBoolean() ? "1" : "0";
  return TqelDALConnection::CVToStringForColumn(a_vValue, AColumnType);
}

bool TqelDALConnectionPG::BindsValue(const Variant& AValue) const {
  return IsBindableScalar(AValue);
}

std::string TqelDALConnectionPG::ParamMarker(int AIndex) const {
  return "$" + std::to_string(AIndex + 1);
}

std::string TqelDALConnectionPG::CVBoole(bool a_bValue) {
  return a_bValue ? "true" : "false";
}

std::string TqelDALConnectionPG::CVDate(double a_dtDate) {
  return SQLDateText(a_dtDate, "-");
}

std::string TqelDALConnectionPG::CVFloat(double a_nValue) {
  // NaN and the infinities have no number literal; quoted, they are the float types' own texts.
  if (std::isnan(a_nValue)) return "'NaN'";
  if (std::isinf(a_nValue)) return a_nValue > 0 ? "'Infinity'" : "'-Infinity'";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, a_nValue);
  return std::string(buf, res.ptr);
}
