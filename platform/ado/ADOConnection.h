#pragma once
/// \file
/// The ADO connection component over ODBC. It takes an ADO-style connection string
/// ("Provider=...;User ID=...;Initial Catalog=...;Data Source=...") and connects through the
/// ODBC driver manager:
///   Provider          empty or an OLE DB provider of SQL Server (SQLOLEDB, SQLNCLI..., MSOLEDBSQL)
///                     selects the FreeTDS driver; "MSDASQL" makes "Data Source" the name of an
///                     ODBC data source (DSN); any other value names the ODBC driver (its name in
///                     odbcinst.ini or the full path of its library)
///   Data Source       the server ("host", "host\instance", "host,port")
///   Initial Catalog   the database, unless DefaultDatabase names another
///   User ID           the login; Integrated Security=SSPI (or True) logs in as the system user
///   Initial File Name, Server SPN   passed on when not empty
/// The password is never part of any connection string: when a login is named, the value of the
/// environment variable QEL_MSSQL_PASSWORD is handed to the driver at connect time only, and no
/// message of this component ever shows it. Without the variable the driver gets no password
/// (a DSN may hold one).

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ado/ADOError.h"
#include "platform/rtl/ClassRef.h"
#include "platform/rtl/RecentByText.h"

class TCustomADODataSet;

/// The environment variable that holds the password of the login named by "User ID".
inline constexpr const char* cADOPasswordVariable = "QEL_MSSQL_PASSWORD";

/// The ODBC connection string for an ADO connection string and a default database (empty: the
/// string's "Initial Catalog"), without any password. Raises EADOError for a part without "=".
std::string ODBCConnectionString(const std::string& AADOConnectionString,
                                 const std::string& ADefaultDatabase);

/// A connection to SQL Server (or another database behind an ODBC driver): its connection string,
/// default database and lock timeout, and the live ODBC connection.
class TADOConnection : public TObject {
 public:
  TADOConnection();
  ~TADOConnection() override;
  TADOConnection(const TADOConnection&) = delete;
  TADOConnection& operator=(const TADOConnection&) = delete;
  const TClassInfo* ClassType() const override { return StaticClassInfo(); }
  /// The descriptor of this class.
  static const TClassInfo* StaticClassInfo();

  /// The ADO connection string (see the file comment); never holds a password.
  const std::string& ConnectionString() const { return FConnectionString; }
  /// Replaces the connection string; a live connection is closed first.
  void SetConnectionString(const std::string& AValue);
  /// @{
  /// Kept for the component's shape; nothing ever prompts.
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool AValue) { FLoginPrompt = AValue; }
  /// @}
  /// @{
  /// When false, the connection disconnects whenever its last open dataset closes or a statement
  /// finished while no dataset is open; the next dataset or statement connects again.
  bool KeepConnection() const { return FKeepConnection; }
  void SetKeepConnection(bool AValue) { FKeepConnection = AValue; }
  /// @}
  /// @{
  /// The database statements work in: while connected the live connection's current database,
  /// otherwise the one the next connect chooses. Setting it while connected switches the live
  /// connection (the driver's errors raise EADOError and leave the value unchanged).
  std::string DefaultDatabase() const;
  void SetDefaultDatabase(const std::string& AValue);
  /// @}

  /// @{
  /// Milliseconds a statement on SQL Server waits for a lock another session holds before it
  /// fails with error 1222 (SET LOCK_TIMEOUT after every connect; 0: no wait); -1 leaves the
  /// server's setting. Other databases behind ODBC are left alone.
  int LockTimeout() const { return FLockTimeout; }
  void SetLockTimeout(int AValue) { FLockTimeout = AValue; }
  /// @}

  /// Whether the live connection is open.
  bool Connected() const { return FHandle != nullptr; }
  /// Whether the database behind the driver keeps every integer column in 64 bits while the
  /// driver reports them as 32-bit or smaller types (SQLite's); known once connected.
  bool WideIntegers() const { return FWideIntegers; }
  /// Connects; nothing when connected. Driver errors raise EADOError.
  void Open();
  /// Closes every open dataset of the connection, then disconnects; nothing when disconnected.
  void Close();
  /// Number of datasets of this connection that are open.
  int OpenDataSetCount() const { return FOpenDataSets; }

  /// The ODBC connection handle (SQLHDBC), connecting first when needed.
  void* Handle();
  /// Raises EADOError with the diagnostic records of an ODBC handle (AHandleType: SQL_HANDLE_...)
  /// after a failed call; AContext opens the message when not empty.
  [[noreturn]] void RaiseError(short AHandleType, void* AHandle, const std::string& AContext) const;

  /// @{
  /// How many statements prepared for bound values (SQLPrepare) the connection keeps for reuse
  /// while no dataset uses them, the least recently used freed first; 0 keeps none. 64 unless
  /// set; raises EADOError for a negative value. Lowering it frees the surplus at once.
  int StatementCacheSize() const { return FCachedStatements.Capacity(); }
  void SetStatementCacheSize(int AValue);
  /// @}
  /// Statements kept for reuse now.
  int CachedStatementCount() const { return FCachedStatements.Count(); }
  /// Statements prepared (SQLPrepare for bound values) since the connection was created: tells
  /// tests and benchmarks whether statements were reused.
  unsigned long PrepareCount() const { return FPrepareCount; }
  /// How often the connection has connected: a statement handle belongs to one connect.
  unsigned ConnectCount() const { return FConnectCount; }

  /// Asks the driver to stop the statement that runs on this connection now (SQLCancel);
  /// called from any thread. Nothing happens when none runs. The interrupted call raises
  /// EADOError with the driver's state (HY008 for an operation cancelled).
  void Cancel();

 private:
  /// Marks the span of a driver call on AStatement that may run long, for Cancel; the
  /// statement handle is not freed before it ends.
  class TRunning {
   public:
    TRunning(TADOConnection& AConnection, void* AStatement);
    ~TRunning();
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

   private:
    TADOConnection& FConnection;
  };

  friend class TCustomADODataSet;
  void DataSetAttach(TCustomADODataSet& ADataSet);
  void DataSetDetach(TCustomADODataSet& ADataSet);
  /// A dataset of the connection opened or closed, or one of its statements finished.
  void DataSetOpened() { ++FOpenDataSets; }
  void DataSetClosed();
  void StatementDone();
  /// Sends SET LOCK_TIMEOUT on the new connection; a failure closes it and raises EADOError.
  void LockTimeoutApply();
  /// @{
  /// The statement cache, for the datasets: TakeStatement hands out the kept statement of a
  /// text (nullptr when none), which is the caller's alone until it is given back;
  /// PrepareStatement prepares a new one (counted); ReturnStatement keeps a statement of the
  /// current connect (its cursor closed, its bindings reset) or frees it; ClearStatementCache
  /// frees every kept one (Close does, before it disconnects).
  void* TakeStatement(const std::string& AText);
  void* PrepareStatement(const std::string& AText);
  void ReturnStatement(const std::string& AText, void* AStatement, unsigned AConnectCount);
  void ClearStatementCache();
  /// @}

  std::string FConnectionString;
  std::string FDefaultDatabase;
  bool FLoginPrompt = true;
  bool FKeepConnection = true;
  int FOpenDataSets = 0;
  void* FEnvironment = nullptr;  ///< SQLHENV, allocated with the first connect
  void* FHandle = nullptr;       ///< SQLHDBC while connected
  bool FWideIntegers = false;
  int FLockTimeout = -1;
  std::string FPassword;  ///< only to keep it out of messages; never sent anywhere else
  std::vector<TCustomADODataSet*> FDataSets;
  /// Guards FRunningStatement; held while SQLCancel runs, so the handle stays valid.
  std::mutex FCancelMutex;
  void* FRunningStatement = nullptr;  ///< SQLHSTMT of the call in progress (TRunning)
  unsigned FConnectCount = 0;
  unsigned long FPrepareCount = 0;
  /// Frees a statement handle (SQLHSTMT) of the current connect.
  struct TStatementFree {
    void operator()(void* AStatement) const;
  };
  /// The kept statements by SQL text.
  TRecentByText<std::unique_ptr<void, TStatementFree>> FCachedStatements{64};
};
