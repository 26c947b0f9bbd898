#include "dal/qelDALConnectionFB.h"

#include <filesystem>

#include "dal/qelDALFBFloatLiteral.h"
#include "dal/qelDALQueryFB.h"
#include "dal/qelDALRegistration.h"
#include "platform/db/DataSet.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBQuery.h"
#include "platform/rtl/OS.h"

QEL_DEFINE_CLASS(TqelDALConnectionFB, TqelDALConnection, TqelDALConnectionClass, nullptr)
QEL_DAL_REGISTER_CONNECTION(qelDALRegisterFirebirdIB, "Firebird-IB", TqelDALConnectionFB_IB,
                            TqelDALConnectionFB)

namespace {

// Client-library error codes (isc_...) of a statement that met a row another transaction holds.
constexpr long cLockConflictCodes[] = {
    335544345,  // lock_conflict: lock conflict on no wait transaction
    335544510,  // lock_timeout: lock time-out on wait transaction
    335544336,  // deadlock
    335544451,  // update_conflict: update conflicts with concurrent update
    335544878,  // concurrent_transaction
};
// Codes of a session the server ended: shut down, killed by an administrator, network lost.
constexpr long cSessionLostCodes[] = {
    335544528,  // shutdown: database shut down
    335544856,  // att_shutdown: connection shutdown
    335544741,  // lost_db_connection: connection lost to database
    335544721,  // network_error: unable to complete network request to host
    335544726,  // net_read_err: error reading data from the connection
    335544727,  // net_write_err: error writing data to the connection
};

// The code of a call that CancelStatement stopped.
constexpr long cCancelledCode = 335544794;  // cancelled: operation was cancelled

// Codes of an attach that found no database file: the engine could not open it (a file too
// short to be a database fails with isc_io_error too, but in a read, isc_io_read_err).
constexpr long cIoErrorCode = 335544344;      // io_error: I/O error during an operation
constexpr long cIoOpenErrorCode = 335544734;  // io_open_err: error while trying to open file

// Whether AName names a database of a server ("host:/path", "host/port:path", "inet://...")
// rather than a local file.
bool IsServerDatabase(const std::string& AName) {
  return !AName.empty() && AName[0] != '/' && AName.find(':') != std::string::npos;
}

// A file name as a full path against the current folder. Names of a server's database are no
// local files and stay as they are.
std::string FullDatabasePath(const std::string& AName) {
  if (AName.empty() || IsServerDatabase(AName)) return AName;
  return std::filesystem::absolute(AName).lexically_normal().string();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TqelDALConnectionFB

TqelDALConnectionFB::TqelDALConnectionFB(TCreateKey AKey, TObject* AOwner)
    : TqelDALConnection(AKey, AOwner) {}

TqelDALConnectionFB::~TqelDALConnectionFB() = default;

void TqelDALConnectionFB::InternalQueryCreate() {
  TqelDALConnection::InternalQueryCreate();
  Fq = DAOQueryCreate();
}

Variant TqelDALConnectionFB::RetrieveIdentityValueAfterInsert(const std::string& AName) {
  Fq->Close();
  Fq->SetSQL("select gen_id(" + AName + ", 0) as Last_ID from RDB$DATABASE");
  Fq->Open();
  return Fq->DataSet().FieldByName("Last_ID")->AsVariant();
}

Variant TqelDALConnectionFB::RetrieveSequenceValue(const std::string& AName) {
  Fq->Close();
  Fq->SetSQL("select next value for " + AName + " as New_ID from RDB$DATABASE");
  Fq->Open();
  return Fq->DataSet().FieldByName("New_ID")->AsVariant();
}

std::string TqelDALConnectionFB::SQLInsertReturningKey(const std::string& AInsertSQL,
                                                       const std::string& AKeyColumn) const {
  return AInsertSQL + "\r\nreturning " + AKeyColumn;
}

void TqelDALConnectionFB::RetrieveTableList(TStringList& a_slTableNames) {
  Fq->Close();
  Fq->SetSQL(
      "select rdb$relation_name as TableName\n"
      "from rdb$relations\n"
      "where rdb$view_blr is null\n"
      "  and (rdb$system_flag is null or rdb$system_flag = 0)");
  Fq->Open();
  TDataSet& ds = Fq->DataSet();
  TField* name = ds.FieldByName("TableName");
  for (; !ds.Eof(); ds.Next()) a_slTableNames.Add(Trim(name->AsString()));
}

std::string TqelDALConnectionFB::CVToString(const Variant& a_vValue) {
  if (a_vValue.VarType() == varDate) {
    // Firebird cannot read a text with a time of day as a DATE ("conversion error from
    // string"), so a date column could be neither compared with nor given a date. A day
    // without time, written as the day alone, is read by DATE and TIMESTAMP columns alike as
    // the same instant.
    const std::string dateTime = CVDateTime(a_vValue.AsDateTime());
    if (dateTime.ends_with(" 00:00:00")) return "'" + CVDate(a_vValue.AsDateTime()) + "'";
    return "'" + dateTime + "'";
  }
  return TqelDALConnection::CVToString(a_vValue);
}

std::string TqelDALConnectionFB::CVToStringForColumn(const Variant& a_vValue,
                                                     TFieldType AColumnType) {
  if (AColumnType == TFieldType::ftBoolean && a_vValue.VarType() == varBoolean)
    return a_vValue.AsBoolean() ? "true" : "false";
  return TqelDALConnection::CVToStringForColumn(a_vValue, AColumnType);
}

bool TqelDALConnectionFB::BindsValue(const Variant& AValue) const {
  return IsBindableScalar(AValue);
}

std::string TqelDALConnectionFB::SQLSelectForUpdate(const std::string& AColumns,
                                                    const std::string& ATable,
                                                    const std::string& AWhere) const {
  return "select " + AColumns + " from " + ATable + " where " + AWhere + " with lock";
}

std::string TqelDALConnectionFB::CVBoole(bool a_bValue) {
  return a_bValue ? "1" : "0";
}

std::string TqelDALConnectionFB::CVDate(double a_dtDate) {
  return SQLDateText(a_dtDate, "-");
}

std::string TqelDALConnectionFB::CVFloat(double a_nValue) {
  return FirebirdFloatLiteral(a_nValue, SQLFloatLiteral(a_nValue));
}

// ---------------------------------------------------------------------------------------------
// TqelDALConnectionFB_IB

TqelDALConnectionFB_IB::TqelDALConnectionFB_IB(TCreateKey AKey, TObject* AOwner)
    : TqelDALConnectionFB(AKey, AOwner) {}

TqelDALConnectionFB_IB::~TqelDALConnectionFB_IB() {
  // The internal query first, then the default transaction, then the database.
  InternalQueryFree();
  FIBTransaction.reset();
  FIBDB.reset();
}

void TqelDALConnectionFB_IB::ComponentsCreate() {
  TqelDALConnectionFB::ComponentsCreate();
  FKeepConnection = false;
  FIBDB = std::make_unique<TIBDatabase>();
  FIBDB->SetLoginPrompt(false);
  FIBTransaction = std::make_unique<TIBTransaction>();
  FIBDB->SetDefaultTransaction(FIBTransaction.get());
}

const TqelDALQueryClass* TqelDALConnectionFB_IB::DAOClass() const {
  return TqelDALQueryFB_IB::StaticClassInfo();
}

void TqelDALConnectionFB_IB::ParametersApply() {
  SetUserName(Parameters().Values("User_Name"));
  SetPassword(Parameters().Values("Password"));
  std::string database = FullDatabasePath(Parameters().Values("Database"));
  Parameters().SetValues("Database", database);
  FIBDB->SetDatabaseName(database);
  FIBDB->SetSQLDialect(StrToInt(Parameters().Values("SQLDialect")));
  LoginParamsApply();
  // Every transaction the connection starts, explicit or automatic, with the same isolation.
  TStringList& tpb = FIBTransaction->Params();
  tpb.Clear();
  tpb.Add("read_committed");
  tpb.Add("rec_version");
  if (LockTimeout() > 0) {
    tpb.Add("wait");
    tpb.Add("lock_timeout=" + std::to_string(LockTimeout()));
  } else {
    tpb.Add("nowait");
  }
}

void TqelDALConnectionFB_IB::StatementStart(TqelDALStatementKind AKind) {
  TqelDALConnectionFB::StatementStart(AKind);
  FWorkBefore = FIBTransaction->InTransaction() && FIBTransaction->Changed();
  FCommittingWork = false;
}

TqelDALConnection::TStatementOutcome TqelDALConnectionFB_IB::LostStatementOutcome(
    TqelDALStatementKind AKind, bool) {
  if (AKind == TqelDALStatementKind::skOther) return TStatementOutcome::soUnknown;
  if (!FWorkBefore) return TStatementOutcome::soNotDone;
  return FCommittingWork ? TStatementOutcome::soUnknown : TStatementOutcome::soWorkLost;
}

void TqelDALConnectionFB_IB::Reconnect() {
  // The session is gone and its transaction with it: nothing is sent for it. A rollback would
  // wait for a reply without limit where the server has not noticed a network cut yet, and the
  // close would commit what the transaction's default action says.
  FIBTransaction->Abandon();
  TqelDALConnectionFB::Reconnect();
}

TqelDALConnection::TStatementFault TqelDALConnectionFB_IB::StatementFault(
    const std::exception& AFailure) const {
  const auto* error = dynamic_cast<const EIBError*>(&AFailure);
  if (!error) return TStatementFault::sfOther;
  if (error->HasIBErrorCode(cCancelledCode)) return TStatementFault::sfCancelled;
  for (long code : cSessionLostCodes)
    if (error->HasIBErrorCode(code)) return TStatementFault::sfSessionLost;
  for (long code : cLockConflictCodes)
    if (error->HasIBErrorCode(code)) return TStatementFault::sfLockConflict;
  return TStatementFault::sfOther;
}

void TqelDALConnectionFB_IB::CancelStatementExecute() {
  FIBDB->CancelOperation();
}

void TqelDALConnectionFB_IB::TranStartExecute() {
  // Statements outside a transaction of the connection ran in an automatically started one;
  // its work is committed before the explicit transaction begins.
  if (FIBTransaction->InTransaction()) {
    FCommittingWork = true;
    FIBTransaction->Commit();
    FCommittingWork = false;
  }
  FIBTransaction->StartTransaction();
  FTranAttach = FIBDB->AttachCount();
  // Work its owner has not committed is undone, not committed, when the connection closes or
  // goes away meanwhile.
  FIBTransaction->SetDefaultAction(TTransactionAction::taRollback);
}

void TqelDALConnectionFB_IB::TranCommitExecute() {
  // A COMMIT or ROLLBACK statement of a script may have ended the transaction meanwhile: that
  // was the owner's own decision, and what ran after it (in a transaction the components
  // started) is committed now. Only when the connection was closed meanwhile has the work been
  // undone without the owner's say; a commit must not report it as committed then.
  if (!FIBDB->Connected() || FIBDB->AttachCount() != FTranAttach)
    throw EIBError(
        "Firebird IB TranCommit: die mit TranStart begonnene Transaktion ist nicht mehr aktiv");
  if (FIBTransaction->InTransaction()) FIBTransaction->Commit();
  FIBTransaction->SetDefaultAction(TTransactionAction::taCommit);
}

void TqelDALConnectionFB_IB::TranRollbackExecute(std::exception_ptr) {
  // An ended transaction has nothing left to undo; raising would hide the caller's failure.
  if (FIBTransaction->InTransaction()) {
    try {
      FIBTransaction->Rollback();
    } catch (const EIBError& e) {
      if (StatementFault(e) != TStatementFault::sfSessionLost) throw;
      // The server ended the session and the transaction with it.
      FIBTransaction->Abandon();
      SessionLostFound();
    }
  }
  FIBTransaction->SetDefaultAction(TTransactionAction::taCommit);
}

void TqelDALConnectionFB_IB::DAOQueryBind(TqelDALQuery& AQuery) {
  try {
    DatasetInit(AQuery.DataSet());
  } catch (...) {
    throw EqelDALConnectionNotSupported(this,
                                        "Firebird IB DAOQueryInit: Ein DAO der Klasse " +
                                            AQuery.ClassName() + " kann nicht verarbeitet werden",
                                        std::current_exception());
  }
}

void TqelDALConnectionFB_IB::DatasetInit(TDataSet& a_ds) {
  auto* query = dynamic_cast<TIBQuery*>(&a_ds);
  if (!query)
    throw EqelDALConnectionNotSupported(
        this, "IB DatasetInit: die Methode darf nur für Datasets der Klasse " +
                  TIBQuery::StaticClassInfo()->ClassName() +
                  " aufgerufen werden. Übergeben wurde ein Dataset der Klasse " + a_ds.ClassName() +
                  ".");
  query->SetDatabase(FIBDB.get());
  query->SetTransaction(FIBTransaction.get());
}

bool TqelDALConnectionFB_IB::DatabaseExistsExecute(const std::string& ADatabaseName) {
  if (!IsServerDatabase(ADatabaseName)) return FileExists(ADatabaseName);
  // The file lies on the server's machine: only an attach can tell. One of its own, so that
  // the connection's attachment and transactions stay as they are.
  TIBDatabase probe;
  probe.SetLoginPrompt(false);
  probe.SetDatabaseName(ADatabaseName);
  probe.Params().SetValues("User_Name", UserName());
  probe.Params().SetValues("Password", Password());
  try {
    probe.Open();
  } catch (const EIBError& e) {
    // The server could not open the file: there is none. Any other failure (no server, a
    // refused login, a file that is no database) is no answer and goes to the caller.
    if (e.IBErrorCode() == cIoErrorCode && e.HasIBErrorCode(cIoOpenErrorCode)) return false;
    throw;
  }
  probe.Close();
  return true;
}

void TqelDALConnectionFB_IB::DatabaseCreateExecute(const std::string& ADatabaseName) {
  FIBDB->Close();
  // The create clauses hold the password; they must not stay in the connect parameters,
  // whatever the outcome, or every later Open would fail on them (and report them).
  const std::string oldName = FIBDB->DatabaseName();
  FIBDB->SetDatabaseName(ADatabaseName);
  FIBDB->Params().Clear();
  FIBDB->Params().Add(" user " + QuotedLiteral(UserName()) + " password " +
                      QuotedLiteral(Password()) + " ");
  FIBDB->Params().Add(" page_size 4096 ");
  // UTF8 rather than a single-byte character set: every text of the library is Unicode.
  FIBDB->Params().Add(" default character set utf8 ");
  try {
    FIBDB->CreateDatabase();
  } catch (...) {
    LoginParamsApply();
    // Nothing was created: the connection stays on the database it had.
    FIBDB->SetDatabaseName(oldName);
    throw;
  }
  LoginParamsApply();
}

void TqelDALConnectionFB_IB::DatabaseDropExecute(const std::string& ADatabaseName) {
  if (!DatabaseExistsExecute(ADatabaseName)) return;
  FIBDB->Close();
  FIBDB->SetDatabaseName(ADatabaseName);
  LoginParamsApply();
  FIBDB->Open();
  FIBDB->DropDatabase();
}

void TqelDALConnectionFB_IB::LoginParamsApply() {
  FIBDB->Params().Clear();
  FIBDB->Params().SetValues("User_Name", UserName());
  FIBDB->Params().SetValues("Password", Password());
}

void TqelDALConnectionFB_IB::KeepConnectionApply(bool AValue) {
  FKeepConnection = AValue;
}

std::string TqelDALConnectionFB_IB::InitialDatabase() const {
  return Parameters().Values("Database");
}

std::string TqelDALConnectionFB_IB::ActiveDatabase() const {
  return FIBDB->DatabaseName();
}

void TqelDALConnectionFB_IB::SetActiveDatabase(const std::string& AValue) {
  FIBDB->SetDatabaseName(AValue);
}

void TqelDALConnectionFB_IB::Open() {
  FIBDB->Open();
}

void TqelDALConnectionFB_IB::Close() {
  FIBDB->Close();
}
