/*
 * Runs the SQL work of a database connection along one path for errors and lost sessions, and
 * writes values as SQL literals. RunStatement brackets a statement with the start, finish and
 * abort hooks; a failure goes to StatementFailed, and a lost session goes on to StatementLost,
 * which reconnects and settles whether the statement may run again. The transaction methods share
 * FTranStartCount with it, because a session is replaced only while no transaction is open.
 * FSessionLost and FCancelRequested carry what one call learned to the next. The hooks here are
 * defaults that refuse, do nothing or give plain SQL, and a registry maps type ids to connection
 * classes.
 */
#include "dal/qelDALConnection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"

QEL_DEFINE_CLASS(TqelDALConnection, TObject, TqelDALConnectionClass, nullptr)

namespace {

constexpr const char* kCancelledText = "Die Abfrage wurde abgebrochen";

}  // namespace

// FLink points to this object with a deleter that does nothing, so releasing the last reference
// never deletes the connection. DAOQueryInit hands this link to the queries.
TqelDALConnection::TqelDALConnection(TCreateKey, TObject* AOwner)
    : FParameters(std::make_unique<TStringList>()),
      FOwner(AOwner),
      FLink(this, [](TqelDALConnection*) {}) {}

TqelDALConnection::~TqelDALConnection() {
  FLink.reset();
}

// Runs apart from the constructor, where a virtual call would not yet reach a derived class's
// override.
void TqelDALConnection::RunCreateHooks() {
  ComponentsCreate();
  InternalQueryCreate();
}

// Must not return: the value-returning defaults that call it have no return statement of their
// own.
void TqelDALConnection::RaiseNotSupported(const std::string& AOperation) const {
  throw EqelDALConnectionNotSupported("Methode " + AOperation + "() wird von Connectionklasse " +
                                      ClassName() + " nicht unterstützt");
}

std::string TqelDALConnection::InitialDatabase() const {
  RaiseNotSupported("GetInitialDatabase");
}

std::string TqelDALConnection::ActiveDatabase() const {
  RaiseNotSupported("GetActiveDatabase");
}

void TqelDALConnection::SetActiveDatabase(const std::string&) {
  RaiseNotSupported("SetActiveDatabase");
}

void TqelDALConnection::DatasetInit(TDataSet&) {}

// The link is set first, so DAOQueryBind works on a query that already knows its connection.
void TqelDALConnection::DAOQueryInit(TqelDALQuery& a_daoQuery) {
  a_daoQuery.SetConnection(FLink);
  DAOQueryBind(a_daoQuery);
}

// With this default no failure counts as a lock conflict or a lost session; a cancellation is
// still recognised, through FCancelRequested in FaultOf.
TqelDALConnection::TStatementFault TqelDALConnection::StatementFault(const std::exception&) const {
  return TStatementFault::sfOther;
}

void TqelDALConnection::StatementStart(TqelDALStatementKind) {}

void TqelDALConnection::StatementFinish(TqelDALStatementKind) {}

void TqelDALConnection::StatementAbort(TqelDALStatementKind) {}

// A read has changed nothing and can simply run again. Any other kind may have taken effect before
// the session broke, so repeating it could do the work twice.
TqelDALConnection::TStatementOutcome TqelDALConnection::LostStatementOutcome(
    TqelDALStatementKind AKind, bool) {
  return AKind == TqelDALStatementKind::skRead ? TStatementOutcome::soNotDone
                                               : TStatementOutcome::soUnknown;
}

void TqelDALConnection::Reconnect() {
  try {
    Close();
  } catch (...) {
    // Ending a session the server has ended already may fail; it is gone either way.
  }
  Open();
}

// The mark is cleared only once Reconnect has returned. If opening fails it stays set, and the
// next RunStatement outside a transaction tries again.
void TqelDALConnection::ReconnectSession() {
  Reconnect();
  FSessionLost = false;
}

// The flag is set before the request goes out, so that the error it provokes already finds it when
// FaultOf looks.
void TqelDALConnection::CancelStatement() {
  FCancelRequested = true;
  CancelStatementExecute();
}

// Only an unclassified failure is read as a cancellation. A lock conflict or lost session that
// happens after a cancel request keeps its own meaning, so a dead session is still marked and
// replaced.
TqelDALConnection::TStatementFault TqelDALConnection::FaultOf(
    const std::exception& AFailure) const {
  const TStatementFault fault = StatementFault(AFailure);
  if (fault == TStatementFault::sfOther && FCancelRequested) return TStatementFault::sfCancelled;
  return fault;
}

// Returns true only for a lost session and false when the caller should rethrow the failure as it
// is; lock conflicts and cancellations leave as their own exceptions. Call it only inside a catch
// handler, since std::current_exception() supplies the inner exception.
bool TqelDALConnection::StatementFailed(const std::exception& AFailure) {
  switch (FaultOf(AFailure)) {
    case TStatementFault::sfLockConflict:
      throw EqelDALLockConflict(this,
                                "Der Datensatz wird gerade von einem anderen Benutzer geändert; "
                                "bitte später erneut versuchen",
                                std::current_exception());
    case TStatementFault::sfCancelled:
      throw EqelDALCancelled(this, kCancelledText, std::current_exception());
    case TStatementFault::sfSessionLost:
      // Inside a transaction nobody reconnects at this point; the mark waits until a statement
      // runs at level zero.
      FSessionLost = true;
      return true;
    case TStatementFault::sfOther:
      break;
  }
  return false;
}

// The stop hook and the worker's id change together under the lock, so a reader never pairs one
// worker's hook with another's id.
void TqelDALConnection::SetBackgroundWork(std::function<void()> AStop, std::thread::id AWorker) {
  std::lock_guard lock(FBackgroundLock);
  FBackgroundStop = std::move(AStop);
  FBackgroundWorker = AWorker;
}

void TqelDALConnection::ClearBackgroundWork(std::thread::id AWorker) {
  std::lock_guard lock(FBackgroundLock);
  // A worker that finishes late must not remove the hook its successor has registered in the
  // meantime.
  if (FBackgroundWorker != AWorker) return;
  FBackgroundStop = nullptr;
  FBackgroundWorker = std::thread::id();
}

void TqelDALConnection::StopBackgroundWork() {
  std::function<void()> stop;
  {
    std::lock_guard lock(FBackgroundLock);
    // The worker's own statements come through here too; without the id check the worker would try
    // to join itself.
    if (!FBackgroundStop || FBackgroundWorker == std::this_thread::get_id()) return;
    // A copy is called, because the worker may clear the member through ClearBackgroundWork while
    // the stop is still waiting for it.
    stop = FBackgroundStop;
  }
  // Outside the lock: the stop joins the worker, whose own statements read the hook.
  stop();
}

// Runs AStatement, and outside a transaction runs it a second time if the session was lost and the
// statement is known not to have taken effect. AStatement must therefore be repeatable from its
// beginning.
void TqelDALConnection::RunStatement(const std::function<void()>& AStatement,
                                     TqelDALStatementKind AKind) {
  StopBackgroundWork();
  // Not done inside a transaction: a new session would lack the work done so far, and later
  // statements would run as if it were there.
  if (FTranStartCount == 0 && (FSessionLost || SessionLost())) ReconnectSession();
  FCancelRequested = false;
  // Within a transaction there are no hooks and no second run. StatementFailed either throws its
  // own exception or returns, and then the original failure is rethrown.
  if (FTranStartCount != 0) {
    try {
      AStatement();
    } catch (const std::exception& e) {
      StatementFailed(e);
      throw;
    }
    return;
  }
  for (int run = 1;; ++run) {
    try {
      StatementStart(AKind);
      AStatement();
      StatementFinish(AKind);
      return;
    } catch (const std::exception& e) {
      // Also reached when StatementStart itself fails, so an override must cope with a statement
      // that never began. It runs before the failure is classified, because StatementFailed may
      // throw.
      StatementAbort(AKind);
      if (!StatementFailed(e)) throw;
      switch (StatementLost(AKind)) {
        case TStatementOutcome::soNotDone:
          // One repetition is the limit. Run 1 loses the session, StatementLost reconnects and the
          // loop goes on to run 2; if that is lost as well, its failure goes to the caller.
          if (run > 1) throw;
          break;
        case TStatementOutcome::soDone:
          // The statement took effect although its answer was lost, so this counts as success;
          // another run would apply it twice.
          return;
        case TStatementOutcome::soWorkLost:
        case TStatementOutcome::soUnknown:
          throw;
      }
    }
  }
}

// Call it only inside the handler of the lost statement, whose exception is kept first as the
// cause to report. The outcome is asked for even when reconnecting failed, with the flag telling
// the back-end whether it has a session to look with.
TqelDALConnection::TStatementOutcome TqelDALConnection::StatementLost(TqelDALStatementKind AKind) {
  const std::exception_ptr failure = std::current_exception();
  std::exception_ptr reconnectFailure;
  try {
    ReconnectSession();
  } catch (...) {
    // The session stays marked lost: the next operation tries again.
    reconnectFailure = std::current_exception();
  }
  const TStatementOutcome outcome = LostStatementOutcome(AKind, !reconnectFailure);
  if (outcome == TStatementOutcome::soUnknown)
    throw EqelDALOutcomeUnknown(this, EqelDALOutcomeUnknown::kText, failure);
  // The statement could be repeated, but there is no session to repeat it on, so the caller gets
  // the reason the reconnect failed.
  if (outcome == TStatementOutcome::soNotDone && reconnectFailure)
    std::rethrow_exception(reconnectFailure);
  return outcome;
}

// A fetch is never repeated. A cancellation gets its own exception, and every other failure passes
// through unchanged.
void TqelDALConnection::RunFetch(const std::function<void()>& AFetch) {
  FCancelRequested = false;
  try {
    AFetch();
  } catch (const std::exception& e) {
    if (FaultOf(e) == TStatementFault::sfCancelled)
      throw EqelDALCancelled(this, kCancelledText, std::current_exception());
    throw;
  }
}

Variant TqelDALConnection::RetrieveIdentityValueAfterInsert(const std::string&) {
  RaiseNotSupported("RetrieveIdentityValue");
}

Variant TqelDALConnection::RetrieveSequenceValue(const std::string&) {
  RaiseNotSupported("RetrieveSequenceValue");
}

bool TqelDALConnection::RetrieveTempTableExists(const std::string&) {
  RaiseNotSupported("RetrieveTempTableExists");
}

void TqelDALConnection::RetrieveTableList(TStringList&) {
  RaiseNotSupported("RetrieveTableList");
}

std::string TqelDALConnection::SQLInsertReturningKey(const std::string&, const std::string&) const {
  return std::string();
}

std::string TqelDALConnection::SQLSelectForUpdate(const std::string& AColumns,
                                                  const std::string& ATable,
                                                  const std::string& AWhere) const {
  return "select " + AColumns + " from " + ATable + " where " + AWhere + " for update";
}

// Asks the database once per table and answers later calls from FColumnTypes, keyed by upper-case
// names so that spelling does not matter. The entry is added after the query has succeeded, so a
// failing select leaves nothing behind. An unknown column gives ftUnknown.
TFieldType TqelDALConnection::ColumnType(const std::string& ATable, const std::string& AColumn) {
  const std::string table = UpperCase(ATable);
  auto found = FColumnTypes.find(table);
  if (found == FColumnTypes.end()) {
    // The result's own field types: the same mapping a select of the table's rows gets, with
    // no row read.
    std::unique_ptr<TqelDALQuery> query = DAOQueryCreate();
    query->SetSQL("select * from " + ATable + " where 1 = 0");
    query->Open();
    std::map<std::string, TFieldType> columns;
    const TDataSet& result = query->DataSet();
    for (int i = 0; i < result.FieldCount(); ++i)
      columns[UpperCase(result.Fields()[i]->FieldName())] = result.Fields()[i]->DataType();
    query->Close();
    found = FColumnTypes.emplace(table, std::move(columns)).first;
  }
  const auto column = found->second.find(UpperCase(AColumn));
  return column == found->second.end() ? TFieldType::ftUnknown : column->second;
}

bool TqelDALConnection::BindsValue(const Variant&) const {
  return false;
}

bool TqelDALConnection::IsBindableScalar(const Variant& AValue) {
  return !AValue.IsArray() &&
         (AValue.IsString() || AValue.IsNumeric() || AValue.VarType() == varDate);
}

std::string TqelDALConnection::ParamMarker(int) const {
  return "?";
}

// Text is quoted, while what remains after the cases, such as integers, goes out as its plain
// text. The text O'Neil becomes 'O''Neil'.
std::string TqelDALConnection::CVToString(const Variant& a_vValue) {
  switch (a_vValue.VarType()) {
    case varEmpty:
    case varNull:
      return "null";
    case varSingle:
    case varDouble:
      return CVFloat(a_vValue.AsFloat());
    case varCurrency:
      // The scaled integer is exact; a double would lose digits beyond the 15th.
      return CVCurrency(a_vValue.AsCurrency());
    case varDate:
      return "'" + CVDateTime(a_vValue.AsDateTime()) + "'";
    case varBoolean:
      return CVBoole(a_vValue.AsBoolean());
    default:
      break;
  }
  if (a_vValue.IsString()) return QuotedLiteral(a_vValue.AsString());
  return a_vValue.AsString();
}

// Only a date-time value for a time column is treated apart; a null for such a column still
// becomes "null" through CVToString.
std::string TqelDALConnection::CVToStringForColumn(const Variant& a_vValue,
                                                   TFieldType AColumnType) {
  // A date-time literal is no time for Firebird or PostgreSQL, even with the date part zero.
  if (AColumnType == TFieldType::ftTime && a_vValue.VarType() == varDate)
    return "'" + CVTime(a_vValue.AsDateTime()) + "'";
  return CVToString(a_vValue);
}

std::string TqelDALConnection::CVDateTime(double a_dtDate) {
  return CVDate(a_dtDate) + " " + SQLTimeText(a_dtDate, TimeFractionDigits());
}

std::string TqelDALConnection::CVTime(double a_dtTime) {
  return SQLTimeText(a_dtTime, TimeFractionDigits());
}

std::string TqelDALConnection::CVCurrency(Currency a_cValue) {
  return a_cValue.ToText();
}

std::string TqelDALConnection::QuotedLiteral(std::string_view AText) {
  return QuotedText(AText, '\'', '\'');
}

// Only the closing character is doubled, since it alone could end the quoted text early: a]b
// between [ and ] becomes [a]]b].
std::string TqelDALConnection::QuotedText(std::string_view AText, char AOpen, char AClose) {
  std::string r(1, AOpen);
  for (char c : AText) {
    if (c == AClose) r += AClose;
    r += c;
  }
  return r + AClose;
}

// ParametersApply comes last, so it finds the fields already set. A flag is on only for the text
// "True". An absent LockTimeout means 5 seconds, "0" is accepted and "-1" raises before FDBMSName
// is set.
void TqelDALConnection::Setup() {
  SetKeepConnection(SameText(Parameters().Values("KeepConntion"), "True"));
  SetTraceEnabled(SameText(Parameters().Values("SQLTrace"), "True"));
  SetUpdateCheck(SameText(Parameters().Values("UpdateCheck"), "True"));
  const std::string lockTimeout = Trim(Parameters().Values("LockTimeout"));
  FLockTimeout = lockTimeout.empty() ? 5 : StrToInt(lockTimeout);
  if (FLockTimeout < 0)
    throw EConvertError("LockTimeout: '" + lockTimeout + "' ist keine Sekundenzahl ab 0");
  FDBMSName = Parameters().Values("DBMS");
  ParametersApply();
}

bool TqelDALConnection::DatabaseExists(const std::string& ADatabaseName) {
  return DatabaseExistsExecute(ADatabaseName);
}

void TqelDALConnection::DatabaseCreate(const std::string& ADatabaseName) {
  DatabaseCreateExecute(ADatabaseName);
}

void TqelDALConnection::DatabaseDrop(const std::string& ADatabaseName) {
  DatabaseDropExecute(ADatabaseName);
}

// The field holds the configured wish. TranStart applies true without touching it, so that commit
// and rollback can restore the setting from it.
void TqelDALConnection::SetKeepConnection(bool AValue) {
  FKeepConnection = AValue;
  KeepConnectionApply(AValue);
}

// Returns true only for the call that really begins a transaction; nested calls just raise the
// level.
bool TqelDALConnection::TranStart() {
  // RunStatement stops the worker as well, but a nested start does not get there, and the keep
  // setting below should not change while the worker is running.
  StopBackgroundWork();
  bool started = false;
  if (FTranStartCount == 0) {
    // The live connection must stay connected for the whole transaction.
    KeepConnectionApply(true);
    // Outside a transaction: a lost session is replaced before the transaction begins. Beginning
    // changes nothing; what a back-end commits on the way is its own to tell.
    RunStatement([this] { TranStartExecute(); }, TqelDALStatementKind::skRead);
    started = true;
  }
  // Counted only after the begin succeeded. Until then the level is zero, which is what lets
  // RunStatement replace a lost session and begin again.
  ++FTranStartCount;
  return started;
}

// Commits only at the outermost level. After two TranStart calls the first commit lowers the level
// from 2 to 1 and returns false; the second commits and returns true. Without an open transaction
// it does nothing and returns false.
bool TqelDALConnection::TranCommit() {
  if (FTranStartCount <= 0) return false;
  bool committed = false;
  if (FTranStartCount == 1) {
    try {
      TranCommitExecute();
    } catch (...) {
      // The level stays open, so the caller's rollback is the outermost one.
      KeepConnectionApply(FKeepConnection);
      throw;
    }
    KeepConnectionApply(FKeepConnection);
    committed = true;
  }
  --FTranStartCount;
  return committed;
}

// A nested rollback only lowers the level, so the outermost caller must roll back too for the work
// to be undone. The original exception is passed on to the back-end.
bool TqelDALConnection::TranRollback(std::exception_ptr aOrigException) {
  if (FTranStartCount <= 0) return false;
  bool rolledBack = false;
  if (FTranStartCount == 1) {
    try {
      TranRollbackExecute(aOrigException);
    } catch (...) {
      KeepConnectionApply(FKeepConnection);
      throw;
    }
    KeepConnectionApply(FKeepConnection);
    rolledBack = true;
  }
  --FTranStartCount;
  return rolledBack;
}

std::unique_ptr<TqelDALQuery> TqelDALConnection::DAOQueryCreate() {
  std::unique_ptr<TqelDALQuery> query = DAOClass()->Create();
  DAOQueryInit(*query);
  return query;
}

// ---------------------------------------------------------------------------------------------

namespace {

struct TConnectionEntry {
  std::string TypeID;
  const TqelDALConnectionClass* ConnectionClass;
};

// Absent until the first registration, so "nothing registered" can be told from "unknown id".
std::unique_ptr<std::vector<TConnectionEntry>>& Registry() {
  // Built on the first call, so classes can register from static initialisers of other source
  // files whatever order those run in.
  static std::unique_ptr<std::vector<TConnectionEntry>> registry;
  return registry;
}

}  // namespace

// Duplicates are not refused; RetriveConnectionClass returns the first match, so the earlier
// registration wins.
void TqelDALConnectionFactory::RegisterConnetion(const std::string& AConnectionTypeID,
                                                 const TqelDALConnectionClass* AConnectionClass) {
  auto& registry = Registry();
  if (!registry) registry = std::make_unique<std::vector<TConnectionEntry>>();
  registry->push_back({AConnectionTypeID, AConnectionClass});
}

const TqelDALConnectionClass* TqelDALConnectionFactory::RetriveConnectionClass(
    const std::string& AConnectionTypeID) {
  const auto& registry = Registry();
  if (!registry)
    throw Exception(
        "TqelDALConnectionFactory.RetriveConnectionClass(): es ist noch keine "
        "Connection-Klasse registriert");
  for (const TConnectionEntry& entry : *registry)
    if (SameText(entry.TypeID, AConnectionTypeID)) return entry.ConnectionClass;
  throw Exception("TqelDALConnectionFactory.RetriveConnectionClass(): die Connection-Klasse \"" +
                  AConnectionTypeID + "\" ist nicht registriert");
}

std::unique_ptr<TqelDALConnection> TqelDALConnectionFactory::CreateInstance(
    TObject* AOwner, const std::string& AConnectionTypeID) {
  return RetriveConnectionClass(AConnectionTypeID)->Create(AOwner);
}

namespace {

// The 15-digit text: general form, and between 0.00001 and 0.0001, where the general form
// would switch to the exponent already, written out with 15 significant digits.
std::string FifteenDigitText(double AValue) {
  const double magnitude = std::fabs(AValue);
  if (magnitude >= 0.00001 && magnitude < 0.0001) {
    char buf[64];
    // From 0.00001 on, the first significant digit is at the fifth decimal place, so 15 digits
    // reach at most the 19th.
    auto res = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::fixed, 19);
    // The padding zeros go: 0.0000120000000000000 becomes 0.000012. The value is not zero, so the
    // loop stops at a digit.
    std::string text(buf, res.ptr);
    while (text.back() == '0') text.pop_back();
    return text;
  }
  return FloatToStr(AValue, '.');
}

bool ReadsBackAs(const std::string& AText, double AValue) {
  double back = 0;
  auto res = std::from_chars(AText.data(), AText.data() + AText.size(), back);
  return res.ec == std::errc() && back == AValue;
}

// The shortest text that reads back as AValue, laid out as FifteenDigitText does.
std::string ShortestText(double AValue) {
  char buf[64];
  const double magnitude = std::fabs(AValue);
  // Zero would fall through to the exponent form, but it does not get here, because its 15-digit
  // text already reads back exactly.
  if (magnitude >= 0.00001 && magnitude < 1e15) {
    auto res = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::fixed);
    return std::string(buf, res.ptr);
  }
  auto res = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::scientific);
  std::string text(buf, res.ptr);
  // "1.5e+20" -> "1.5E20", "5e-324" stays "5E-324"
  const size_t e = text.find('e');
  std::string exponent = text.substr(e + 1);
  const bool negative = exponent[0] == '-';
  // Starts behind the sign and skips leading zeros but keeps the last digit: "-07" gives "7", and
  // the result ends in "E-7".
  size_t first = 1;
  while (first + 1 < exponent.size() && exponent[first] == '0') ++first;
  return text.substr(0, e) + "E" + (negative ? "-" : "") + exponent.substr(first);
}

}  // namespace

std::string TqelDALConnection::SQLFloatLiteral(double AValue) {
  // NAN and INF are no SQL numbers; the statement would fail, or name a column of that name.
  if (!std::isfinite(AValue))
    throw EConvertError("'" + FloatToStr(AValue, '.') + "' ist kein gültiger Gleitkommawert");
  // The short text is preferred while it is exact. The sum 0.1 + 0.2 gives "0.3", which reads back
  // as a different double, so ShortestText supplies 0.30000000000000004.
  std::string text = FifteenDigitText(AValue);
  if (ReadsBackAs(text, AValue)) return text;
  return ShortestText(AValue);
}

std::string TqelDALConnection::SQLTimeText(double a_dtTime, int ADigits) {
  CheckDateTimeRange(a_dtTime);
  ADigits = std::clamp(ADigits, 3, 6);
  int64_t unitsPerSecond = 1;
  for (int i = 0; i < ADigits; ++i) unitsPerSecond *= 10;
  // The time of day counts away from zero before 1899-12-30, as the platform's values do. A
  // value that rounds up to the next midnight keeps the last unit of its own day, since the
  // date is written apart from the time.
  const double day = std::fabs(a_dtTime - std::trunc(a_dtTime));
  // With three digits a day has 86400000 units. A time of 0.999999999999 rounds to all of them and
  // is held at 86399999, written 23:59:59.999.
  const int64_t unitsPerDay = 86400 * unitsPerSecond;
  const int64_t units =
      std::min<int64_t>(std::llround(day * static_cast<double>(unitsPerDay)), unitsPerDay - 1);
  const int64_t seconds = units / unitsPerSecond;
  int64_t fraction = units % unitsPerSecond;
  char buf[40];
  int length = std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                             static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  if (fraction != 0) {
    int digits = ADigits;
    // Trailing zeros go, down to three digits. With six digits, 500000 becomes ".500", and 250
    // becomes 25 at width 5, written ".00025"; the width keeps the leading zeros.
    while (digits > 3 && fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    std::snprintf(buf + length, sizeof buf - static_cast<size_t>(length), ".%0*lld", digits,
                  static_cast<long long>(fraction));
  }
  return buf;
}

// The separator may be empty: day 45292 gives 2024-01-01 with "-" and 20240101 without one. Zero
// padding keeps the parts at fixed places.
std::string TqelDALConnection::SQLDateText(double a_dtDate, const char* ASeparator) {
  CheckDateTimeRange(a_dtDate);
  int y, m, d;
  DecodeDate(a_dtDate, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%s%02d%s%02d", y, ASeparator, m, ASeparator, d);
  return buf;
}
