#pragma once
/// \file
/// The InterBase client database and transaction components over the Firebird client library.
/// A database without a host name ("/path/file.fdb") is opened by the embedded engine in this
/// process; "host:/path" goes to a server. Connections always use the character set UTF8.

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ibx/IBError.h"
#include "platform/rtl/ClassRef.h"
#include "platform/rtl/RecentByText.h"
#include "platform/rtl/StringList.h"

namespace Firebird {
class IAttachment;
class IStatement;
class ITransaction;
}  // namespace Firebird

class TIBDatabase;
class TIBTransaction;

/// Something that holds client-library objects of a database or transaction (a query's
/// statement and cursor) and must let go of them before the database detaches or the
/// transaction ends. Components register themselves while they are bound.
class TIBClientObject {
 public:
  virtual ~TIBClientObject() = default;
  /// The transaction is about to commit or roll back: finish with its cursor.
  virtual void TransactionEnding(TIBTransaction& ATransaction) = 0;
  /// The database is about to detach: free every statement.
  virtual void DatabaseDisconnecting(TIBDatabase& ADatabase) = 0;
  /// The component is being destroyed: forget the pointer to it.
  virtual void ComponentFreed(TObject& AComponent) = 0;
};

/// A statement prepared on one attachment of a database, as a component keeps it: the database
/// holds it for reuse (TIBDatabase::TakeStatement) while no component uses it. Descendants free
/// their client-library objects when destroyed.
class TIBCachedStatement {
 public:
  /// A statement prepared while the database's AttachCount was AAttachCount.
  explicit TIBCachedStatement(unsigned AAttachCount) : FAttachCount(AAttachCount) {}
  virtual ~TIBCachedStatement() = default;
  TIBCachedStatement(const TIBCachedStatement&) = delete;
  TIBCachedStatement& operator=(const TIBCachedStatement&) = delete;
  /// The attachment (TIBDatabase::AttachCount) the statement was prepared on.
  unsigned AttachCount() const { return FAttachCount; }

 private:
  unsigned FAttachCount;
};

/// One database file with its attachment.
class TIBDatabase : public TObject {
 public:
  TIBDatabase();
  ~TIBDatabase() override;
  TIBDatabase(const TIBDatabase&) = delete;
  TIBDatabase& operator=(const TIBDatabase&) = delete;
  const TClassInfo* ClassType() const override { return StaticClassInfo(); }
  /// The descriptor of this class.
  static const TClassInfo* StaticClassInfo();

  /// The database: a file path for the embedded engine, "host:/path" for a server.
  const std::string& DatabaseName() const { return FDatabaseName; }
  /// Raises EIBError while connected.
  void SetDatabaseName(const std::string& AValue);
  /// Connect parameters as name=value entries: "user_name", "password", "sql_role_name" and
  /// "lc_ctype" (only UTF8). CreateDatabase reads clause lines instead (see there). Messages
  /// about them never show a value, which may be a password.
  TStringList& Params() { return FParams; }
  /// The connect parameters, read only.
  const TStringList& Params() const { return FParams; }
  /// The SQL dialect of the connection, 3 unless set.
  int SQLDialect() const { return FSQLDialect; }
  /// 1, 2 or 3 (the dialects the engine knows); raises EIBError for other values.
  void SetSQLDialect(int AValue);
  /// @{
  /// Kept for the component's shape; nothing ever prompts.
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool AValue) { FLoginPrompt = AValue; }
  /// @}

  /// @{
  /// The transaction that queries and scripts use when they name none (borrowed).
  TIBTransaction* DefaultTransaction() const { return FDefaultTransaction; }
  void SetDefaultTransaction(TIBTransaction* AValue);
  /// @}

  /// Whether the database is attached.
  bool Connected() const { return FAttachment != nullptr; }
  /// How often the database has been attached (opened or created): tells a holder whether the
  /// attachment is still the one it began work in.
  unsigned AttachCount() const { return FAttachCount; }
  /// Opens (Open) or closes (Close) the database, with their failures.
  void SetConnected(bool AValue) { AValue ? Open() : Close(); }
  /// Attaches with the connect parameters; client-library errors raise EIBError.
  void Open();
  /// Ends the transactions of this database with their default action, lets the bound queries
  /// free their statements and detaches. Nothing happens when not connected.
  void Close();
  /// Creates the database file DatabaseName and stays attached to it. Params holds the clauses
  /// of the create-database statement, one or more per line: "user '<name>'",
  /// "password '<password>'", "page_size <bytes>", "default character set <name>". Raises
  /// EIBError when connected, for an unknown clause, or for a failure of the engine.
  void CreateDatabase();
  /// Drops the attached database file; raises EIBError when not connected.
  void DropDatabase();

  /// The client library's attachment, nullptr while not connected (for the components).
  Firebird::IAttachment* Handle() const { return FAttachment; }
  /// Raises EIBError "Die Datenbank ist nicht geöffnet" unless connected.
  void CheckActive() const;

  /// Asks the engine to stop the statement call (open, execution, fetch) that runs on this
  /// database now; called from any thread. Nothing happens when no call runs. The interrupted
  /// call raises EIBError isc_cancelled; the attachment and its transaction stay usable.
  void CancelOperation();

  /// Marks the span of a statement's engine call, for CancelOperation. Components hold one
  /// around every call that may run long (a cursor's open and fetch, an execution).
  class TRunning {
   public:
    /// Counts a call as running on ADatabase until the object goes away.
    explicit TRunning(TIBDatabase& ADatabase);
    ~TRunning();
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

   private:
    TIBDatabase& FDatabase;
  };

  /// Prepares AText in ATransaction on the attachment with the client library's prepare flags
  /// AFlags, counted by PrepareCount; the client library's errors raise EIBError.
  Firebird::IStatement* PrepareStatement(TIBTransaction& ATransaction, const std::string& AText,
                                         unsigned AFlags);
  /// Statements prepared on this database since it was created (by queries and scripts): tells
  /// tests and benchmarks whether statements were reused.
  unsigned long PrepareCount() const { return FPrepareCount; }

  /// @{
  /// How many prepared statements no component uses the database keeps for reuse, the least
  /// recently used given up first; 0 keeps none. 0 unless set: with statements kept, the client
  /// library was seen to wait without limit for the server when it gave up the transaction of
  /// a session an administrator had ended, so keeping them stays a choice of the caller until
  /// that is understood. Raises EIBError for a negative value. Lowering it frees the surplus at
  /// once.
  int StatementCacheSize() const;
  void SetStatementCacheSize(int AValue);
  /// @}
  /// Prepared statements kept for reuse now.
  int CachedStatementCount() const;
  /// The kept statement of the SQL text AText, taken out of the cache: it is the caller's alone
  /// until it gives it back (ReturnStatement), so no two components ever share one. nullptr
  /// when none is kept.
  std::unique_ptr<TIBCachedStatement> TakeStatement(const std::string& AText);
  /// Gives a statement of the SQL text AText back for reuse. One of an earlier attachment, or
  /// one given while not connected, is freed instead, as is the least recently used beyond
  /// StatementCacheSize.
  void ReturnStatement(const std::string& AText, std::unique_ptr<TIBCachedStatement> AStatement);
  /// Frees every kept statement; Close and DropDatabase do so.
  void ClearStatementCache();
  /// Frees the kept statements of every database component of this process attached to
  /// ADatabaseName (this one's included): the components call it before a DDL statement runs,
  /// because a prepared statement keeps the tables it reads in use, on any attachment, and the
  /// engine refuses to drop or alter a table in use. Statements a component still uses stay.
  static void ClearStatementCaches(const std::string& ADatabaseName);

  /// Registers a component that holds objects of this database (see TIBClientObject).
  void AddClient(TIBClientObject* AClient);
  /// Unregisters a component; nothing when it is not registered.
  void RemoveClient(TIBClientObject* AClient);
  /// Registers a transaction of this database, ended by Close.
  void AddTransaction(TIBTransaction* ATransaction);
  /// Unregisters a transaction; nothing when it is not registered.
  void RemoveTransaction(TIBTransaction* ATransaction);

 private:
  void AttachWith(const std::vector<unsigned char>& ADpb, bool ACreate);
  /// @{
  /// Every database component of the process, for ClearStatementCaches, and its guard.
  static std::mutex& DatabaseRegistryMutex();
  static std::vector<TIBDatabase*>& DatabaseRegistry();
  /// @}
  void NotifyDisconnecting();
  void ReleaseAttachment();

  std::string FDatabaseName;
  TStringList FParams;
  int FSQLDialect = 3;
  bool FLoginPrompt = false;
  TIBTransaction* FDefaultTransaction = nullptr;
  Firebird::IAttachment* FAttachment = nullptr;
  unsigned FAttachCount = 0;
  /// Guards FRunning and FCancelSent, and keeps the call from ending while a cancel is sent.
  std::mutex FCancelMutex;
  int FRunning = 0;          ///< statement calls in progress (TRunning)
  bool FCancelSent = false;  ///< a cancel went to the engine during the calls in progress
  std::vector<TIBClientObject*> FClients;
  std::vector<TIBTransaction*> FTransactions;
  unsigned long FPrepareCount = 0;
  /// Guards the kept statements: ClearStatementCaches reaches them from any thread.
  mutable std::mutex FCacheMutex;
  /// The kept statements by SQL text.
  TRecentByText<std::unique_ptr<TIBCachedStatement>> FCachedStatements;
};

/// What a transaction does when its database closes while it is active.
enum class TTransactionAction { taCommit, taRollback };

/// One transaction of a database. Its parameters default to read committed, record version,
/// wait: a statement sees what others committed before it and waits for locked rows.
class TIBTransaction : public TObject {
 public:
  TIBTransaction();
  ~TIBTransaction() override;
  TIBTransaction(const TIBTransaction&) = delete;
  TIBTransaction& operator=(const TIBTransaction&) = delete;
  const TClassInfo* ClassType() const override { return StaticClassInfo(); }
  /// The descriptor of this class.
  static const TClassInfo* StaticClassInfo();

  /// The database the transaction runs on (borrowed); nullptr when none.
  TIBDatabase* DefaultDatabase() const { return FDatabase; }
  /// Raises EIBError while active.
  void SetDefaultDatabase(TIBDatabase* AValue);
  /// One option per line: read_committed, rec_version, no_rec_version, concurrency,
  /// consistency, wait, nowait, read, write, and lock_timeout=N (with wait: a statement waits at
  /// most N seconds for a row another transaction holds). Read when the transaction starts.
  TStringList& Params() { return FParams; }
  /// @{
  /// What the transaction does when its database closes while it is active; taCommit unless set.
  TTransactionAction DefaultAction() const { return FDefaultAction; }
  void SetDefaultAction(TTransactionAction AValue) { FDefaultAction = AValue; }
  /// @}

  /// Whether the transaction is active.
  bool InTransaction() const { return FTransaction != nullptr; }
  /// Whether the transaction is active, as InTransaction.
  bool Active() const { return InTransaction(); }
  /// How often the transaction has started: tells a holder whether the active transaction is
  /// still the one it started.
  unsigned StartCount() const { return FStartCount; }
  /// Whether a statement other than a select ran in the transaction since it started (or last
  /// committed or rolled back retaining): work that a lost attachment takes with it.
  bool Changed() const { return FChanged; }
  /// Called by the components after such a statement ran.
  void MarkChanged() { FChanged = true; }
  /// Raises EIBError when already active, without a connected database, or for an unknown
  /// parameter; client-library errors raise EIBError.
  void StartTransaction();
  /// Starts the transaction unless it is active (statements need one).
  void EnsureStarted();
  /// @{
  /// Commit and Rollback end the transaction; the bound queries first fetch their remaining
  /// rows so that what they show stays readable. Raise EIBError when not active.
  void Commit();
  void Rollback();
  /// @}
  /// Forgets a transaction whose attachment is gone (the server ended it with the session):
  /// its handle is released without a commit or rollback, which could only fail.
  void Abandon();
  /// @{
  /// Make the work permanent (or undo it) and go on in the same transaction context.
  void CommitRetaining();
  void RollbackRetaining();
  /// @}

  /// The client library's transaction, nullptr while not active (for the components).
  Firebird::ITransaction* Handle() const { return FTransaction; }
  /// Registers a component that holds objects of this transaction (see TIBClientObject).
  void AddClient(TIBClientObject* AClient);
  /// Unregisters a component; nothing when it is not registered.
  void RemoveClient(TIBClientObject* AClient);
  /// Called by the database when it goes away.
  void DatabaseFreed();

 private:
  void CheckInTransaction() const;
  void NotifyEnding();
  void End(bool ACommit);

  TIBDatabase* FDatabase = nullptr;
  TStringList FParams;
  TTransactionAction FDefaultAction = TTransactionAction::taCommit;
  Firebird::ITransaction* FTransaction = nullptr;
  unsigned FStartCount = 0;
  bool FChanged = false;
  std::vector<TIBClientObject*> FClients;
};
