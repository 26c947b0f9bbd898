#pragma once
/// \file
/// The PostgreSQL client connection component over libpq. It connects with host (a name, an
/// address or the folder of the server's Unix socket), port, database and user; the password is
/// never handed to it: libpq takes it from PGPASSWORD or the user's ~/.pgpass itself, so no
/// setting, message or trace of this program ever holds it.
///
/// Every session is set up alike: client encoding UTF8, standard_conforming_strings on (a
/// backslash in a literal is an ordinary character), DateStyle ISO (the text form the queries
/// read dates in) and float output with every digit.
///
/// One connection runs one command at a time. A query streaming its rows (TPQQuery) holds the
/// connection until its last row is read; any other command first has that query fetch its
/// remaining rows into its buffer, so its result stays complete.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/pq/PQError.h"
#include "platform/rtl/ClassRef.h"

struct pg_conn;
struct pg_result;
struct pg_cancel;
class TPQConnection;

/// What a component bound to a connection is told.
class TPQClient {
 public:
  /// Another command needs the connection: read what is still pending on it.
  virtual void ConnectionNeeded(TPQConnection& AConnection) = 0;
  /// The session ends (closed or lost): drop what belongs to it.
  virtual void ConnectionEnding(TPQConnection& AConnection) = 0;
  /// The connection component goes away.
  virtual void ConnectionFreed(TPQConnection& AConnection) = 0;

 protected:
  ~TPQClient() = default;
};

/// A result of the client library, freed with the holder.
struct TPQResultDeleter {
  /// Frees AResult.
  void operator()(pg_result* AResult) const;
};
/// An owned result of the client library.
using TPQResult = std::unique_ptr<pg_result, TPQResultDeleter>;

/// The values of a statement's markers $1, $2, ... in the text form the server reads for the
/// column's type (each NUL-terminated; a null pointer is a null), borrowed for the call. Sent
/// with the statement as an unnamed statement of the extended protocol: nothing of it stays on
/// the server, so a connection pooler in transaction mode may hand the next statement to
/// another session. Every value's type is left to the server, which infers it from where its
/// marker stands, as it does for a quoted literal.
using TPQValues = std::vector<const char*>;

/// A session with a PostgreSQL server over libpq: connect settings, the live session, its
/// transaction state and cancellation.
class TPQConnection : public TObject {
 public:
  TPQConnection();
  ~TPQConnection() override;
  TPQConnection(const TPQConnection&) = delete;
  TPQConnection& operator=(const TPQConnection&) = delete;

  /// @{
  /// Connect settings; empty values are left to libpq's defaults (PGHOST, ...). They take
  /// effect at the next Open.
  const std::string& Host() const { return FHost; }
  void SetHost(std::string AValue) { FHost = std::move(AValue); }
  /// @}
  /// The server's port (empty: libpq's default).
  const std::string& Port() const { return FPort; }
  /// Sets the port; takes effect at the next Open.
  void SetPort(std::string AValue) { FPort = std::move(AValue); }
  /// The database to connect to (empty: libpq's default).
  const std::string& DatabaseName() const { return FDatabaseName; }
  /// Raises EPQError while connected.
  void SetDatabaseName(std::string AValue);
  /// The login (empty: libpq's default); its password comes from libpq's own sources (PGPASSWORD,
  /// the password file).
  const std::string& UserName() const { return FUserName; }
  /// Sets the login; takes effect at the next Open.
  void SetUserName(std::string AValue) { FUserName = std::move(AValue); }
  /// @{
  /// Seconds a connect may take; 0 waits as long as the system does.
  int ConnectTimeout() const { return FConnectTimeout; }
  void SetConnectTimeout(int AValue) { FConnectTimeout = AValue; }
  /// @}
  /// @{
  /// Milliseconds a statement waits for a lock another session holds before it fails with
  /// SQLSTATE 55P03 (lock_timeout of every session); 0 leaves the server's setting.
  int LockTimeout() const { return FLockTimeout; }
  void SetLockTimeout(int AValue) { FLockTimeout = AValue; }
  /// @}

  /// Connects; nothing when connected. A session that was lost is replaced by a new one.
  /// Raises EPQError (SQLSTATE "08001") when the server cannot be reached or refuses.
  void Open();
  /// Ends the session; the server rolls back an open transaction. Nothing when not connected.
  void Close();
  /// Whether a session is open and was not found lost.
  bool Connected() const;
  /// Raises EPQError unless connected.
  void CheckActive() const;
  /// Counts the sessions begun: a transaction begun in one session cannot be ended in another.
  unsigned SessionCount() const { return FSessionCount; }
  /// Whether the session is inside a transaction block (BEGIN ... COMMIT).
  bool InTransaction() const;
  /// Whether a statement failed inside the transaction block: the server then ignores every
  /// statement up to its end, and answers COMMIT with a rollback.
  bool TransactionFailed() const;

  /// Runs one or several statements (separated by ";"); their rows are dropped. Returns the rows
  /// the last statement changed (-1 when it reports none). Raises EPQError for the server's
  /// errors, for a text holding a NUL character and when not connected.
  long Execute(const std::string& ASQL);
  /// Runs one statement with the values AValues bound to its markers (none: as Execute, several
  /// statements allowed); returns the rows it changed. The server refuses a number of values
  /// other than the statement's markers (SQLSTATE 08P01, the session stays) and a value its
  /// parameter cannot take; both raise EPQError in the server's words, the latter naming the
  /// parameter's position when the server does.
  long Execute(const std::string& ASQL, const TPQValues& AValues);
  /// As Execute, and returns the first value of the last statement's first row; nothing for a
  /// null or no row.
  std::optional<std::string> ExecuteValue(const std::string& ASQL);
  /// Runs one statement with text parameters ($1, $2, ...) and returns its whole result; raises
  /// as Execute.
  TPQResult ExecuteParams(const std::string& ASQL, const std::vector<std::string>& AParams);

  /// Has the server parse and plan ASQL as the unnamed statement without running it (its
  /// markers' types inferred); raises as Execute.
  void PrepareUnnamed(const std::string& ASQL);

  /// Asks the server to stop the command that runs on this session now; called from any
  /// thread. Nothing happens when no command runs. The interrupted call raises EPQError with
  /// SQLSTATE 57014; the session stays usable (an open transaction block is failed, as the
  /// server handles every error inside one).
  void Cancel();
  /// Asks the server to stop the command of this session whatever runs now; for a component
  /// on the connection's own thread that drops a result it no longer wants.
  void CancelCommand();

  /// Marks the span of a call that waits for the server, for Cancel. The components hold one
  /// around every such call (a command's execution, the next row of a result).
  class TRunning {
   public:
    /// Counts a call as waiting for the server of AConnection until the object goes away.
    explicit TRunning(TPQConnection& AConnection);
    ~TRunning();
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

   private:
    TPQConnection& FConnection;
  };

  /// For the query components.
  pg_conn* Handle() const { return FHandle; }
  /// Registers a component that reads from this connection.
  void AddClient(TPQClient* AClient);
  /// Unregisters a component; nothing when it is not registered.
  void RemoveClient(TPQClient* AClient);
  /// Makes AClient the one that reads from the connection now (null: nobody); before that the
  /// client reading so far is told to finish.
  void Claim(TPQClient* AClient);
  /// The component reading from the connection now; nullptr when none.
  TPQClient* Reader() const { return FReader; }
  /// AClient has read everything: nobody reads from the connection now.
  void Release(TPQClient* AClient) {
    if (FReader == AClient) FReader = nullptr;
  }
  /// Raises EPQError for a failed result (or none), reporting a lost session as such;
  /// AContext starts the message.
  [[noreturn]] void RaiseResultError(const pg_result* AResult, const std::string& AContext);
  /// Raises EPQError for a text the server would cut at a NUL character.
  static void CheckText(const std::string& ASQL);
  /// Execute's work; AValue, when given, receives ExecuteValue's value.
  long RunText(const std::string& ASQL, const TPQValues& AValues,
               std::optional<std::string>* AValue);
  /// Sends ASQL with AValues bound (none: as a plain text, which may hold several statements)
  /// for its results to be read with PQgetResult; raises EPQError, AContext starting the
  /// message, when the client library cannot send it. The caller has claimed the connection.
  void Send(const std::string& ASQL, const TPQValues& AValues, const std::string& AContext);
  /// The requests this component sent that wait for the server's reply (statements, prepares;
  /// connects and cancel requests aside), over all sessions: one round trip each.
  unsigned long RoundTrips() const { return FRoundTrips; }

 private:
  void SessionLost();
  /// Sends the cancel request; FCancelMutex is held.
  void SendCancel();

  pg_conn* FHandle = nullptr;
  /// Guards FCancel and FRunning; held while a request is sent, so the call it is meant for
  /// cannot end meanwhile and let the request stop the next command.
  std::mutex FCancelMutex;
  pg_cancel* FCancel = nullptr;  ///< the session's cancel key, made at connect
  int FRunning = 0;              ///< calls in progress (TRunning)
  std::string FHost, FPort, FDatabaseName, FUserName;
  int FConnectTimeout = 0;
  int FLockTimeout = 0;
  unsigned FSessionCount = 0;
  unsigned long FRoundTrips = 0;
  std::vector<TPQClient*> FClients;
  TPQClient* FReader = nullptr;
};

/// The number of rows of a result.
int PQResultRows(const TPQResult& AResult);
/// The first value of a result's first row; nothing for a null, no row or no result.
std::optional<std::string> PQResultValue(const TPQResult& AResult);

/// A literal of AText as an identifier: in double quotes, quotes doubled.
std::string PQQuoteIdentifier(const std::string& AText);
