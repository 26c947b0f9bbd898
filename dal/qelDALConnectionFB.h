#pragma once
/// \file
/// The Firebird/InterBase back-end. TqelDALConnectionFB holds the Firebird SQL dialect
/// (generators, sequences, system tables, literal forms) and an internal query for its own
/// statements; TqelDALConnectionFB_IB binds it to the InterBase client components.
///
/// Registration: the unit registers TqelDALConnectionFB_IB under the type id "Firebird-IB"
/// from a static object at process start. A static library only contributes the units a
/// program references, so qel::dal makes every program that links it reference
/// qelDALRegisterFirebirdIB (a linker option in dal/CMakeLists.txt), which pulls this unit and
/// its registration in. Calling qelDALRegisterFirebirdIB again does nothing.

#include <memory>
#include <string>

#include "dal/qelDALConnection.h"

class TIBDatabase;
class TIBTransaction;

/// Registers "Firebird-IB" once per process.
extern "C" void qelDALRegisterFirebirdIB();

/// The common part of the Firebird connections: sequences, identity read back, returning clause,
/// table list and the Firebird literal forms, run on an internal query.
class TqelDALConnectionFB : public TqelDALConnection {
 public:
  QEL_DECLARE_CLASS(TqelDALConnectionClass)
  /// A connection owned by AOwner (see TqelDALConnection::Create).
  TqelDALConnectionFB(TCreateKey AKey, TObject* AOwner);
  ~TqelDALConnectionFB() override;

  bool IsSupportedSequence() const override { return true; }
  bool IsSupportedTempTable() const override { return false; }

  /// The generator's current value (not advanced) as column Last_ID; database errors
  /// propagate. The internal query stays open on the result.
  Variant RetrieveIdentityValueAfterInsert(const std::string& AName) override;
  /// The sequence's next value (advancing it) as column New_ID; as above.
  Variant RetrieveSequenceValue(const std::string& AName) override;
  /// AInsertSQL, a line break and "returning <AKeyColumn>".
  std::string SQLInsertReturningKey(const std::string& AInsertSQL,
                                    const std::string& AKeyColumn) const override;
  /// Appends the names of the user tables (no views, no system tables), trimmed.
  void RetrieveTableList(TStringList& a_slTableNames) override;

  /// As the base, except that a date-time without time of day becomes the day alone
  /// ('2014-07-13'), which DATE columns can read.
  std::string CVToString(const Variant& a_vValue) override;
  /// As the base, except that a Boolean for a BOOLEAN column becomes true / false: that type
  /// reads neither 1 nor 0, while the integer flag columns read 1 and 0 but no true.
  std::string CVToStringForColumn(const Variant& a_vValue, TFieldType AColumnType) override;
  /// "1" / "0", for the integer flag columns.
  std::string CVBoole(bool a_bValue) override;
  /// "yyyy-mm-dd" (CVDateTime: "yyyy-mm-dd hh:nn:ss", with ".zzz" when the value has
  /// milliseconds, ".zzzz" for tenths of a millisecond).
  std::string CVDate(double a_dtDate) override;
  /// Every scalar value the query component binds (Null, integers, currency, floats, Booleans,
  /// date-times, texts): statements that differ only in their values then have one text, which
  /// the database prepares once (and a text literal could hold at most 16383 characters).
  /// False for empty and arrays.
  bool BindsValue(const Variant& AValue) const override;
  /// 4: timestamps and times keep tenths of a millisecond.
  int TimeFractionDigits() const override { return 4; }
  /// "select ... from ... where ... with lock".
  std::string SQLSelectForUpdate(const std::string& AColumns, const std::string& ATable,
                                 const std::string& AWhere) const override;
  /// SQLFloatLiteral when Firebird reads that text back as the same double; otherwise (the
  /// server reads some 16- and 17-digit texts and most exponents beyond 22 a unit off, and no
  /// text below 1E-308) the exact product "(m*power(2e0,e))" of an integer and a power of two.
  std::string CVFloat(double a_nValue) override;

 protected:
  /// Creates the internal query with DAOQueryCreate (bound to this connection).
  void InternalQueryCreate() override;
  /// The internal query the connection's own statements run on.
  TqelDALQuery& InternalQuery() const { return *Fq; }
  /// Frees the internal query (descendants free it before their components).
  void InternalQueryFree() { Fq.reset(); }

 private:
  std::unique_ptr<TqelDALQuery> Fq;
};

/// The Firebird connection over the InterBase client components (type id "Firebird-IB"): one
/// database component and its default transaction; an embedded database file or a server.
class TqelDALConnectionFB_IB : public TqelDALConnectionFB {
 public:
  QEL_DECLARE_CLASS(TqelDALConnectionClass)
  /// Creates the database and transaction components as owned by AOwner (see
  /// TqelDALConnection::Create).
  TqelDALConnectionFB_IB(TCreateKey AKey, TObject* AOwner);
  ~TqelDALConnectionFB_IB() override;

  /// TqelDALQueryFB_IB.
  const TqelDALQueryClass* DAOClass() const override;
  bool IsSupportedIentityAfterInsert() const override { return true; }
  /// The last value KeepConnectionApply stored; the database stays attached regardless.
  bool ActualKeepConnection() const override { return FKeepConnection; }

  /// The parameter "Database" (a full path after Setup).
  std::string InitialDatabase() const override;
  /// The database component's database name; setting it raises EIBError while attached.
  std::string ActiveDatabase() const override;
  void SetActiveDatabase(const std::string& AValue) override;

  /// Attach and detach the database; client-library errors raise EIBError. Detaching (and
  /// destroying the connection) commits what statements did outside TranStart, and rolls back
  /// a transaction begun with TranStart that was not finished.
  void Open() override;
  void Close() override;
  /// Binds a TIBQuery to the database and its default transaction; raises
  /// EqelDALConnectionNotSupported for any other dataset class.
  void DatasetInit(TDataSet& a_ds) override;

  /// The live components, for programs that need more than the connection offers.
  TIBDatabase& IBDatabase() const { return *FIBDB; }
  /// The default transaction component of the database.
  TIBTransaction& IBTransaction() const { return *FIBTransaction; }

 protected:
  void ComponentsCreate() override;
  /// User, password, database (made a full path), SQL dialect (EConvertError when it is no
  /// whole number), the connect parameters and the lock timeout of the transactions.
  void ParametersApply() override;
  void TranStartExecute() override;
  /// Commits what runs in the default transaction, also when a script's COMMIT or ROLLBACK
  /// ended the one TranStart began; raises EIBError when the connection was closed meanwhile
  /// (which undid the work) or the server ended the session.
  void TranCommitExecute() override;
  /// Rolls back; when the server ended the session the transaction went with it: nothing is
  /// raised, and the next operation reconnects.
  void TranRollbackExecute(std::exception_ptr aOrigException) override;
  void DAOQueryBind(TqelDALQuery& AQuery) override;
  bool DatabaseExistsExecute(const std::string& ADatabaseName) override;
  void DatabaseCreateExecute(const std::string& ADatabaseName) override;
  void DatabaseDropExecute(const std::string& ADatabaseName) override;
  void KeepConnectionApply(bool AValue) override;
  /// The cancelled code: cancelled; lock time-out, lock conflict, deadlock and update conflict
  /// codes: a lock conflict; the
  /// codes of a shut-down database or a broken connection: a lost session.
  TStatementFault StatementFault(const std::exception& AFailure) const override;
  /// The engine's cancel of the running call: the statement's own changes are undone, the
  /// transaction stays open with the work done before it.
  void CancelStatementExecute() override;
  /// Notes whether the automatically started transaction holds changes nothing has committed
  /// yet, for LostStatementOutcome.
  void StatementStart(TqelDALStatementKind AKind) override;
  /// Statements outside TranStart run in a transaction the components start, which the
  /// connection commits only in TranStart and Close (the query components never commit on their
  /// own): a lost session took the statement's work with it, uncommitted. So a read or a plain
  /// change runs once more, unless earlier changes of that transaction went with the session
  /// (soWorkLost) or TranStart was committing them when it ended (soUnknown). A statement of
  /// kind skOther may have committed by itself (a script's COMMIT, a DDL statement, which the
  /// script commits at once under AUTODDL, an autonomous transaction): soUnknown.
  TStatementOutcome LostStatementOutcome(TqelDALStatementKind AKind,
                                         bool ASessionReplaced) override;
  /// Rolls the automatically started transaction back first, so that closing the session it
  /// lost never commits it, then the inherited step.
  void Reconnect() override;

 private:
  /// The connect parameters of the login: "User_Name" and "Password" (entries left out when
  /// empty), nothing else.
  void LoginParamsApply();

  std::unique_ptr<TIBDatabase> FIBDB;
  std::unique_ptr<TIBTransaction> FIBTransaction;
  bool FKeepConnection = false;
  unsigned FTranAttach = 0;  ///< the database's AttachCount when TranStart began the transaction
  /// The automatically started transaction held uncommitted changes when the statement of
  /// RunStatement began.
  bool FWorkBefore = false;
  /// TranStartExecute is committing the automatically started transaction.
  bool FCommittingWork = false;
};
