#pragma once
// The PostgreSQL query component: a read-only dataset over the rows of one SQL statement.
// Rows are read in portions as the dataset asks for them, so a large result is never held
// twice, once by the client library and once in the dataset's buffer. A single select (or
// values list) runs as a cursor read in blocks of kFetchBlock rows; outside a transaction
// block the query begins one of its own for the cursor and commits it when the cursor ends
// (read to its end, or the query closed). Any other statement is read one row at a time
// (libpq's single-row mode), which costs the client more per row. While rows are pending, the
// query holds its connection: another command on the connection first has the query read its
// remaining rows (and end its cursor), so its result stays complete and statements outside a
// transaction block are committed as they run.
//
// Columns become field objects by the result's type: text, varchar, char (trailing blanks
// removed), name and unknown types as text TStringField (varchar(n)/char(n) with Size n),
// text without length TMemoField; int2 TIntegerField (ftSmallint), int4 TIntegerField, int8
// and oid TLargeintField; numeric with a declared scale of 0 as the integer field its
// precision fits (up to 4 digits smallint, 9 integer, 18 largeint), with a scale of 1 to 4
// (and at most 18 digits) TCurrencyField, exact; numeric with more decimals, more digits or
// none declared (sums, averages) and float4/float8 TFloatField; date TDateField, time
// TTimeField, timestamp and timestamptz (in the session's time zone) TDateTimeField, bool
// TBooleanField, bytea TMemoField holding the bytes as they are.

#include <memory>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/pq/PQConnection.h"

class TPQQuery : public TDataSet, private TPQClient {
 public:
  QEL_DECLARE_CLASS(TDataSetClass)
  TPQQuery();
  ~TPQQuery() override;

  TPQConnection* Connection() const { return FConnection; }
  // Closes the query when the connection changes.
  void SetConnection(TPQConnection* AValue);

  // The SQL text exactly as set; it reaches the server byte for byte.
  const std::string& SQLText() const { return FSQLText; }
  // Replaces the SQL text; an open query is closed.
  void SetSQL(const std::string& AText);

  // Runs the SQL text (one or several statements) as a command; rows are dropped. Raises
  // EPQError as TPQConnection::Execute, or without connection.
  void ExecSQL();
  // Has the server check the statement without running it (prepare of an unnamed statement);
  // raises EPQError for its errors.
  void Prepare();
  // Rows changed by the last ExecSQL, -1 when unknown.
  long RowsAffected() const { return FRowsAffected; }
  // Reads the rows still waiting into the buffer (the cursor stays where it is) and returns
  // the number of rows of the result.
  int FetchAllRows() {
    FetchAll();
    return RecordCount();
  }
  // Whether rows are still pending on the connection (a cursor or a single-row result).
  bool Streaming() const;
  // Whether the open result is read through a cursor.
  bool ReadsByCursor() const;

  static constexpr int kFetchBlock = 1000;

 protected:
  // Sends the statement and reads its first result; raises EPQError for the server's errors
  // and for a statement that returns no rows.
  void InternalOpen() override;
  // Rows still on the connection are read and dropped.
  void InternalClose() override;
  bool FetchRow(std::vector<Variant>& ARow) override;
  bool CanModify() const override { return false; }

 private:
  struct TState;

  void ConnectionNeeded(TPQConnection& AConnection) override;
  void ConnectionEnding(TPQConnection& AConnection) override;
  void ConnectionFreed(TPQConnection& AConnection) override;
  TPQConnection& CheckConnection() const;
  // Reads and drops what is left of the statement's results; returns the first failure.
  TPQResult Drain();
  void EndStream();
  // Declares the cursor (beginning a transaction when none is open) and fetches its first
  // block into the state.
  void OpenCursor(TPQConnection& AConnection);
  // Sends the statement in single-row mode and reads its first result into the state.
  void OpenSingleRow(TPQConnection& AConnection);
  // Sends the fetch of the next block; ReceiveFetch reads its result (raising its failure).
  void SendFetch();
  TPQResult ReceiveFetch();
  // Closes the cursor and commits the query's own transaction; a failure rolls it back.
  void EndCursor();

  TPQConnection* FConnection = nullptr;
  std::string FSQLText;
  long FRowsAffected = -1;
  std::unique_ptr<TState> FState;
};
