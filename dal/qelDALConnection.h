#pragma once
/// \file
/// The abstract database connection and the process-wide registry of connection classes.

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "dal/qelDALQuery.h"
#include "foundation/qelExceptions.h"
#include "platform/db/DBTypes.h"
#include "platform/rtl/ClassRef.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"

class TDataSet;
class TqelDALConnection;

/// Class reference of connection classes; instances are built from their owner component.
using TqelDALConnectionClass = TClassRef<TqelDALConnection, TObject*>;

/// The abstract database connection: parameters from its configuration section, the live connection
/// of a back-end, nested transactions (only the outermost level really begins, commits or rolls
/// back), queries bound to it, statement running with lock-conflict and lost-session handling, and
/// the SQL literals of the back-end's dialect. Operations a back-end does not offer raise
/// EqelDALConnectionNotSupported.
class TqelDALConnection : public TObject {
 protected:
  /// Only Create<T>() can make this key, so no connection skips its construction hooks.
  class TCreateKey {
    friend class TqelDALConnection;
    TCreateKey() = default;
  };

 public:
  QEL_DECLARE_CLASS(TqelDALConnectionClass)

  /// Builds a connection of class T (constructor T(TCreateKey, TObject* AOwner)), then runs
  /// ComponentsCreate and InternalQueryCreate. Construction is two-phase because a virtual call
  /// inside a constructor runs the base's version, never the descendant's hook.
  template <class T>
  static std::unique_ptr<T> Create(TObject* AOwner) {
    auto connection = std::make_unique<T>(TCreateKey(), AOwner);
    connection->RunCreateHooks();
    return connection;
  }
  /// Factory for the class reference of a concrete connection class T.
  template <class T>
  static std::unique_ptr<TqelDALConnection> Make(TObject* AOwner) {
    return Create<T>(AOwner);
  }

 protected:
  /// Creates the back-end's platform components. Base: nothing.
  virtual void ComponentsCreate() {}
  /// Creates objects that need those components (e.g. an internal query). Base: nothing.
  virtual void InternalQueryCreate() {}
  /// Moves the parameters into the back-end's components (last step of Setup).
  virtual void ParametersApply() = 0;
  /// @{
  /// Really begin, commit or roll back a transaction on the database.
  virtual void TranStartExecute() = 0;
  virtual void TranCommitExecute() = 0;
  /// @}
  /// aOrigException: the failure that made the caller roll back, or null.
  virtual void TranRollbackExecute(std::exception_ptr aOrigException) = 0;
  /// Binds a query created for this connection to the live connection.
  virtual void DAOQueryBind(TqelDALQuery& AQuery) = 0;
  /// @{
  /// Database services behind DatabaseExists, DatabaseCreate and DatabaseDrop.
  virtual bool DatabaseExistsExecute(const std::string& ADatabaseName) = 0;
  virtual void DatabaseCreateExecute(const std::string& ADatabaseName) = 0;
  virtual void DatabaseDropExecute(const std::string& ADatabaseName) = 0;
  /// @}

 public:
  /// The query class this back-end serves.
  virtual const TqelDALQueryClass* DAOClass() const = 0;
  /// @{
  /// Optional services of the back-end.
  virtual bool IsSupportedSequence() const = 0;
  virtual bool IsSupportedIentityAfterInsert() const = 0;
  virtual bool IsSupportedTempTable() const = 0;
  /// @}
  /// Whether the live connection is currently held open between statements.
  virtual bool ActualKeepConnection() const = 0;

 protected:
  /// Sets the live connection's keep-connection behaviour.
  virtual void KeepConnectionApply(bool AValue) = 0;

  /// What a statement's failure means to RunStatement.
  enum class TStatementFault { sfOther, sfLockConflict, sfSessionLost, sfCancelled };
  /// Classifies AFailure, the failure of a statement of this connection. Base: sfOther.
  virtual TStatementFault StatementFault(const std::exception& AFailure) const;
  /// Whether the live session is known to be gone (the server ended it). Base: false.
  virtual bool SessionLost() const { return false; }
  /// @{
  /// The steps of a statement RunStatement runs outside a transaction of the connection, on
  /// the session it runs on, in this order: StatementStart, the statement, then StatementFinish
  /// when both succeeded, or StatementAbort when any of the three failed (first thing in the
  /// handler, before the failure is looked at; the session may be gone; it must not raise). A
  /// failure of StatementStart or StatementFinish is the statement's failure. Descendants call
  /// the inherited step first. Base: nothing.
  virtual void StatementStart(TqelDALStatementKind AKind);
  virtual void StatementFinish(TqelDALStatementKind AKind);
  virtual void StatementAbort(TqelDALStatementKind AKind);
  /// @}
  /// What became of a statement of RunStatement whose session the server ended.
  enum class TStatementOutcome {
    soNotDone,   ///< nothing of it was committed, nor lost besides: it runs once more
    soDone,      ///< it ran to its end and its work is committed: it succeeded
    soWorkLost,  ///< nothing of it was committed, but earlier work not committed yet went with
                 ///< the session: its failure is raised, so the loss is not passed over
    soUnknown,   ///< not known: EqelDALOutcomeUnknown is raised
  };
  /// Asked when the session of a statement of kind AKind outside a transaction of the
  /// connection was lost, after RunStatement tried to replace it (ASessionReplaced: a new
  /// session is open). Base: soNotDone for a read, soUnknown for any other kind.
  virtual TStatementOutcome LostStatementOutcome(TqelDALStatementKind AKind, bool ASessionReplaced);
  /// Replaces a lost session with a new one. Base: Close (its failure ignored: the session is
  /// gone), then Open, whose failure propagates.
  virtual void Reconnect();
  /// Asks the engine to stop the statement running on the live session now; called from any
  /// thread, so it must be thread-safe and do nothing when no statement runs. Base: nothing.
  virtual void CancelStatementExecute() {}
  /// Records that the server ended the session (found outside RunStatement), so the next
  /// operation outside a transaction reconnects.
  void SessionLostFound() { FSessionLost = true; }

 public:
  /// @{
  /// The configured and the active database. Base: raise EqelDALConnectionNotSupported.
  virtual std::string InitialDatabase() const;
  virtual std::string ActiveDatabase() const;
  virtual void SetActiveDatabase(const std::string& AValue);
  /// @}

  /// @{
  /// AOwner owns the platform components a back-end creates; it may be nullptr.
  TqelDALConnection(TCreateKey, TObject* AOwner);
  ~TqelDALConnection() override;
  TqelDALConnection(const TqelDALConnection&) = delete;
  TqelDALConnection& operator=(const TqelDALConnection&) = delete;
  /// @}

  /// @{
  /// Connect and disconnect the live connection; back-end errors propagate.
  virtual void Open() = 0;
  virtual void Close() = 0;
  /// @}
  /// Binds a platform dataset to the live connection. Base: nothing.
  virtual void DatasetInit(TDataSet& a_ds);
  /// Prepares a new query for this connection. Base: DAOQueryBind.
  virtual void DAOQueryInit(TqelDALQuery& a_daoQuery);
  /// @{
  /// Optional database services. Base: raise EqelDALConnectionNotSupported.
  virtual Variant RetrieveIdentityValueAfterInsert(const std::string& AName);
  virtual Variant RetrieveSequenceValue(const std::string& AName);
  /// @}
  /// The insert statement AInsertSQL extended so that opening it as a query yields one row with
  /// the column AKeyColumn of the row it inserted: the key a database assigns, read without a
  /// second statement that another insert could precede. Empty when the back-end cannot; the
  /// caller then runs AInsertSQL and RetrieveIdentityValueAfterInsert. Base: empty.
  virtual std::string SQLInsertReturningKey(const std::string& AInsertSQL,
                                            const std::string& AKeyColumn) const;
  /// A select of AColumns of the row of ATable that AWhere names, locking it against other
  /// transactions' changes until the current transaction ends: what the update check reads
  /// before it writes. Base: "select ... from ... where ... for update".
  virtual std::string SQLSelectForUpdate(const std::string& AColumns, const std::string& ATable,
                                         const std::string& AWhere) const;
  /// The field type of column AColumn of table ATable as a result of this connection gives it
  /// (ftUnknown when the table has no such column). The table's columns are read once per
  /// connection, from an empty select of the table; its failure propagates. Names compare without
  /// regard to case.
  TFieldType ColumnType(const std::string& ATable, const std::string& AColumn);
  /// Whether the temporary table a_sTableName exists. Base: raise EqelDALConnectionNotSupported.
  virtual bool RetrieveTempTableExists(const std::string& a_sTableName);
  /// Appends the database's table names to a_slTableNames.
  virtual void RetrieveTableList(TStringList& a_slTableNames);
  /// Whether the data object's writes hand AValue (in its stored form) to the engine bound to a
  /// "?" marker (TqelDALQuery::SetParams) instead of as its literal: a back-end binds what its
  /// literals cannot carry whole. The trace shows the literal either way. Base: false.
  virtual bool BindsValue(const Variant& AValue) const;
  /// The marker of the bound value at position AIndex (from 0) in a statement's text, as the
  /// back-end's queries read it (TqelDALQuery::SetParams). Base: "?".
  virtual std::string ParamMarker(int AIndex) const;
  /// The SQL literal of a value in this back-end's dialect; raises the variant's
  /// conversion errors for values that have no literal (arrays).
  virtual std::string CVToString(const Variant& a_vValue);
  /// The SQL literal of a value written to (or compared with) a column of type AColumnType
  /// (ftUnknown when the column's type is not known): the column decides where the value's own
  /// type cannot, a date-time for a TIME column becomes a time of day. Otherwise CVToString.
  virtual std::string CVToStringForColumn(const Variant& a_vValue, TFieldType AColumnType);
  /// @{
  /// The dialect's literal forms (dates, date-times and times without quotes). A value without
  /// a literal (NaN, infinity, a date outside the years 1 to 9999) raises EConvertError.
  virtual std::string CVBoole(bool a_bValue) = 0;
  virtual std::string CVDate(double a_dtDate) = 0;
  /// @}
  /// @{
  /// Base: CVDate, a blank and SQLTimeText ("hh:nn:ss", with ".zzz" when there are
  /// milliseconds, more decimals up to TimeFractionDigits when there are more).
  virtual std::string CVDateTime(double a_dtDate);
  virtual std::string CVFloat(double a_nValue) = 0;
  /// @}
  /// The time of day of a_dtTime, its date ignored. Base: SQLTimeText.
  virtual std::string CVTime(double a_dtTime);
  /// The exact decimal text of a currency value: up to four decimals, trailing zeros and a
  /// trailing decimal point dropped, "." as separator.
  static std::string CVCurrency(Currency a_cValue);
  /// AText as a string literal: in single quotes, each quote inside doubled.
  static std::string QuotedLiteral(std::string_view AText);
  /// AText between AOpen and AClose, each AClose inside doubled, so nothing in AText ends the
  /// quoted text early (literals '...', bracketed names [...], connection-string values "...").
  static std::string QuotedText(std::string_view AText, char AOpen, char AClose);

  /// Reads KeepConntion, SQLTrace, UpdateCheck, LockTimeout and DBMS from the parameters, then
  /// ParametersApply; call once after the parameters are filled. Failures of ParametersApply
  /// propagate; a LockTimeout that is no whole number of 0 or more raises EConvertError.
  void Setup();
  /// Seconds a statement waits for a row that another user's open transaction holds before it
  /// fails with EqelDALLockConflict (parameter "LockTimeout", default 5; 0: no wait at all).
  int LockTimeout() const { return FLockTimeout; }

  /// Runs AStatement, a statement of a query of this connection that may do what AKind says
  /// (the default assumes the worst). A failure because another user holds the row raises
  /// EqelDALLockConflict (wrapping the engine's error). Outside a transaction a session the
  /// server ended is replaced first, and when the server ends the session while the statement
  /// runs, a new session replaces it and the back-end tells what became of the statement
  /// (LostStatementOutcome): one that did nothing runs once more (a second failure
  /// propagates), one whose work is known to be committed succeeds without running again, and
  /// one whose outcome is not known raises EqelDALOutcomeUnknown (wrapping the engine's error)
  /// rather than doing its work twice. Reads are always run again. Inside a transaction the
  /// failure stands: the work of the transaction is gone and must not silently go on in
  /// another session; the next operation after the transaction's end reconnects.
  void RunStatement(const std::function<void()>& AStatement,
                    TqelDALStatementKind AKind = TqelDALStatementKind::skOther);
  /// Runs AFetch, the fetch of rows of an open query of this connection: a fetch that
  /// CancelStatement stopped raises EqelDALCancelled; every other failure propagates as it is.
  void RunFetch(const std::function<void()>& AFetch);
  /// Stops the statement (open, execution or fetch of rows) that runs on this connection now,
  /// in another thread; thread-safe, and nothing happens when no statement runs. The
  /// interrupted call raises EqelDALCancelled; the session stays and takes the next statement
  /// at once (no reconnect). What happens to an open transaction is the engine's choice: see
  /// the back-end.
  /// A statement that fails after such a request counts as stopped even when the driver
  /// reports the interruption in words of its own (SQLite: "interrupted").
  void CancelStatement();
  /// @{
  /// Whether the database exists, create it, drop it; back-end errors propagate.
  bool DatabaseExists(const std::string& ADatabaseName);
  void DatabaseCreate(const std::string& ADatabaseName);
  void DatabaseDrop(const std::string& ADatabaseName);
  /// @}

  /// Begins a transaction; true when this call started it on the database (outermost level).
  /// Failures of the back-end propagate and leave the level unchanged.
  bool TranStart();
  /// Ends a level; true when this call committed on the database. False, changing nothing,
  /// when no transaction is open. A failed commit propagates and keeps the level.
  bool TranCommit();
  /// As TranCommit, rolling back. aOrigException: the failure being handled
  /// (std::current_exception() in the handler), or null. It is passed as a rethrowable pointer,
  /// not as Exception*, so a back-end can raise its rollback failure as the original's own class.
  bool TranRollback(std::exception_ptr aOrigException);

  /// A new query of class DAOClass, bound to this connection; the caller owns it.
  std::unique_ptr<TqelDALQuery> DAOQueryCreate();

  /// @{
  /// Background work: while a worker thread (AWorker) uses the connection, a statement or a
  /// transaction started from any other thread first calls AStop, which must end that work and
  /// clear it (ClearBackgroundWork with the same worker) before it returns. Then no two threads
  /// ever share the connection's session. Clearing leaves the work of another worker alone.
  void SetBackgroundWork(std::function<void()> AStop, std::thread::id AWorker);
  void ClearBackgroundWork(std::thread::id AWorker);
  /// @}
  /// Calls the background work's stop when there is one and this is not its worker thread: a
  /// new worker calls it before it starts, since the connection serves one worker at a time.
  void StopBackgroundWork();

  /// The DBMS name from the parameter "DBMS" (read by Setup); names the back-end's script variants.
  const std::string& DBMSName() const { return FDBMSName; }
  /// The configured keep-connection setting (parameter "KeepConntion").
  bool KeepConnection() const { return FKeepConnection; }
  /// Stores the configured setting and applies it to the live connection at once.
  void SetKeepConnection(bool AValue);
  /// Whether the statement trace is switched on (parameter "SQLTrace" is "True").
  bool TraceEnabled() const { return FTraceEnabled; }
  /// Switches the statement trace on or off.
  void SetTraceEnabled(bool AValue) { FTraceEnabled = AValue; }
  /// @{
  /// Whether data objects created on the connection refuse to overwrite or delete a row another
  /// user changed since it was loaded (they copy the setting).
  bool UpdateCheck() const { return FUpdateCheck; }
  void SetUpdateCheck(bool AValue) { FUpdateCheck = AValue; }
  /// @}
  /// True while a transaction is open.
  bool TranActive() const { return FTranStartCount > 0; }
  /// Depth of open transactions.
  int TranStartCount() const { return FTranStartCount; }
  /// The connection's parameters (every key of its configuration section).
  TStringList& Parameters() { return *FParameters; }
  /// The connection's parameters, read only.
  const TStringList& Parameters() const { return *FParameters; }
  /// The login the back-end connects with; empty when it logs in otherwise.
  const std::string& UserName() const { return FUserName; }
  /// The password the back-end connects with; never shown in a message, log or trace.
  const std::string& Password() const { return FPassword; }

 protected:
  /// The owner component given to the constructor.
  TObject* Owner() const { return FOwner; }
  /// Sets the login (back-ends, from their parameters).
  void SetUserName(const std::string& AValue) { FUserName = AValue; }
  /// Sets the password (back-ends, from their parameters); never shown anywhere.
  void SetPassword(const std::string& AValue) { FPassword = AValue; }
  /// Raises EqelDALConnectionNotSupported naming AOperation and this connection's class.
  [[noreturn]] void RaiseNotSupported(const std::string& AOperation) const;
  /// A float as an SQL number with "." that reads back as the same double: its general text
  /// with 15 significant digits (between 0.00001 and 0.0001 written out) when that reads back,
  /// otherwise the shortest text that does (16 or 17 digits), in the same layout: exponent
  /// form ("E") below 0.00001 and from 10^15 on. NaN and infinity raise EConvertError.
  static std::string SQLFloatLiteral(double AValue);
  /// Whether AValue is a scalar the back-ends' parameters take: a number, a Boolean, a
  /// date-time or a text; not empty, Null (which stays the literal null) or an array.
  static bool IsBindableScalar(const Variant& AValue);
  /// "hh:nn:ss" of a_dtTime's time of day rounded to ADigits decimals of a second (3 to 6):
  /// ".zzz" when it has milliseconds, more digits (trailing zeros dropped) only when it has a
  /// part below the millisecond. A value without a valid date part raises EConvertError.
  static std::string SQLTimeText(double a_dtTime, int ADigits = 3);
  /// Decimals of a second that the back-end's date-time and time columns keep, for literals
  /// (CVDateTime, CVTime). Base: 3.
  virtual int TimeFractionDigits() const { return 3; }
  /// "yyyy<ASeparator>mm<ASeparator>dd" of a_dtDate; a value without a valid date raises
  /// EConvertError rather than becoming "0000-00-00" or worse inside a statement.
  static std::string SQLDateText(double a_dtDate, const char* ASeparator);

 private:
  /// ComponentsCreate, then InternalQueryCreate.
  void RunCreateHooks();
  /// Inside the handler of a statement's failure: raises EqelDALLockConflict for a lock
  /// conflict; true (and the session marked lost) when the server ended the session.
  bool StatementFailed(const std::exception& AFailure);
  /// @{
  /// StatementFault, with a failure after a cancel request counted as sfCancelled.
  TStatementFault FaultOf(const std::exception& AFailure) const;
  void ReconnectSession();
  /// @}
  /// Inside the handler of the failure of a statement outside a transaction whose session was
  /// lost: replaces the session and returns what became of the statement; raises
  /// EqelDALOutcomeUnknown when that is not known, and the failure of the new session's open
  /// when the statement is to run once more.
  TStatementOutcome StatementLost(TqelDALStatementKind AKind);

  int32_t FTranStartCount = 0;
  std::mutex FBackgroundLock;  ///< guards the two below, set and read from different threads
  std::function<void()> FBackgroundStop;
  std::thread::id FBackgroundWorker;
  std::unique_ptr<TStringList> FParameters;
  std::string FDBMSName;
  std::string FUserName;
  std::string FPassword;
  bool FKeepConnection = false;
  bool FTraceEnabled = false;
  bool FUpdateCheck = false;
  TObject* FOwner;
  int FLockTimeout = 5;
  bool FSessionLost = false;  ///< a statement found the session ended
  /// CancelStatement was called since the running statement began (set from any thread).
  std::atomic<bool> FCancelRequested{false};
  /// The link the queries of this connection hold (SetConnection). Owns nothing (its deleter
  /// does nothing); the destructor resets it, so a query that outlives the connection knows.
  std::shared_ptr<TqelDALConnection> FLink;
  /// ColumnType's columns by upper-case table name, then upper-case column name.
  std::map<std::string, std::map<std::string, TFieldType>> FColumnTypes;
};

/// The registry of connection classes by type id. Ids compare without regard to case; when an
/// id is registered twice, the first registration wins.
class TqelDALConnectionFactory {
 public:
  TqelDALConnectionFactory() = delete;
  /// Appends an entry; AConnectionClass must outlive the process's use of the registry.
  static void RegisterConnetion(const std::string& AConnectionTypeID,
                                const TqelDALConnectionClass* AConnectionClass);
  /// The class registered for the id; raises Exception when nothing or not this id is
  /// registered.
  static const TqelDALConnectionClass* RetriveConnectionClass(const std::string& AConnectionTypeID);
  /// A new connection of the class registered for the id; the caller owns it. Raises as
  /// RetriveConnectionClass; failures of the constructor propagate.
  static std::unique_ptr<TqelDALConnection> CreateInstance(TObject* AOwner,
                                                           const std::string& AConnectionTypeID);
};
