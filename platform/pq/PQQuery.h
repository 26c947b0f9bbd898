#pragma once
/// \file
/// The PostgreSQL query component: a read-only dataset over the rows of one SQL statement.
/// Opening sends the statement and reads its rows one at a time (libpq's single-row mode) as the
/// dataset asks for them, so a large result is never held twice, once by the client library
/// and once in the dataset's buffer. (A cursor read in blocks of rows costs the client as much
/// and takes longer: the server waits while a block is decoded, and it needs a transaction.)
/// While the rows stream, the query holds its connection; another command on the connection
/// first has the query read its remaining rows, so its result stays complete. Closing early
/// stops the statement on the server and drops what it sent already, so a large result is not
/// read to its end for nothing (the request is taken before the next command can start);
/// inside a transaction block, which a stopped statement would fail as a whole, the rows left
/// are read and dropped instead.
///
/// Columns become field objects by the result's type: text, varchar, char (trailing blanks
/// removed), name and unknown types as text TStringField (varchar(n)/char(n) with Size n),
/// text without length TMemoField; int2 TIntegerField (ftSmallint), int4 TIntegerField, int8
/// and oid TLargeintField; numeric with a declared scale of 0 as the integer field its
/// precision fits (up to 4 digits smallint, 9 integer, 18 largeint), with a scale of 1 to 4
/// (and at most 18 digits) TCurrencyField, exact; numeric with more decimals, more digits or
/// none declared (sums, averages) and float4/float8 TFloatField; date TDateField, time
/// TTimeField, timestamp and timestamptz (in the session's time zone) TDateTimeField, bool
/// TBooleanField, bytea TMemoField holding the bytes as they are.

#include <memory>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/pq/PQConnection.h"
#include "platform/rtl/Variant.h"

/// A dataset over one select of a PostgreSQL session: rows stream from the server while the cursor
/// moves (read-only).
class TPQQuery : public TDataSet, private TPQClient {
 public:
  QEL_DECLARE_CLASS(TDataSetClass)
  TPQQuery();
  ~TPQQuery() override;

  /// The connection the query runs on (borrowed); nullptr when none.
  TPQConnection* Connection() const { return FConnection; }
  /// Closes the query when the connection changes.
  void SetConnection(TPQConnection* AValue);

  /// The SQL text exactly as set; it reaches the server byte for byte.
  const std::string& SQLText() const { return FSQLText; }
  /// Replaces the SQL text; an open query is closed and the values are cleared.
  void SetSQL(const std::string& AText);

  /// @{
  /// The values bound to the markers $1, $2, ... of the SQL text, the first value to $1, for
  /// every later Open and ExecSQL until SetSQL or SetParams replaces them (an open result stays
  /// as it was opened). With values the text is one statement, sent with them as an unnamed
  /// statement (TPQValues); without, it goes as a plain text as before. Each value goes as the
  /// text its column's type reads, its type inferred by the server from where the marker
  /// stands, so the value arrives as its quoted literal would: texts byte for byte, of any
  /// length (into a bytea column read by bytea's input, as a literal is); integers in decimal;
  /// currency as its exact decimal (up to four places); single and double as the shortest text
  /// that reads back as the same double, NaN, Infinity and -Infinity as such; Boolean as 1 or
  /// 0, which a boolean column reads as true or false and an integer column (a flag) as the
  /// number; a date-time (0001-01-01 to 9999-12-31) as "yyyy-mm-dd hh:mm:ss.ffffff", rounded to
  /// the microsecond, which a date column reads as its day and a time column as its time of
  /// day; Null and empty as null. Unlike an unquoted number literal, a number with a fraction is
  /// refused by an integer column rather than rounded. Opening and executing raise EPQError,
  /// nothing sent, for a text holding a NUL character, a date-time outside those years and
  /// other variant types (arrays, ...), naming the value's position ("Parameter 2: ..."); the
  /// server's refusals (a number of values other than the markers, a value its parameter
  /// cannot take) as TPQConnection::Execute(ASQL, AValues) says.
  const std::vector<Variant>& Params() const { return FParams; }
  void SetParams(std::vector<Variant> AValues) { FParams = std::move(AValues); }
  /// @}

  /// Runs the SQL text (one or several statements; one with values) as a command; rows are
  /// dropped. Raises EPQError as TPQConnection::Execute, or without connection.
  void ExecSQL();
  /// Has the server check the statement without running it (prepare of an unnamed statement);
  /// raises EPQError for its errors.
  void Prepare();
  /// Rows changed by the last ExecSQL, -1 when unknown.
  long RowsAffected() const { return FRowsAffected; }
  /// Reads the rows still waiting into the buffer (the cursor stays where it is) and returns
  /// the number of rows of the result.
  int FetchAllRows() {
    FetchAll();
    return RecordCount();
  }
  /// Whether rows are still waiting on the connection.
  bool Streaming() const;

 protected:
  /// Sends the statement and reads its first result; raises EPQError for the server's errors
  /// and for a statement that returns no rows.
  void InternalOpen() override;
  /// A statement still sending rows is stopped (outside a transaction block) and what is on
  /// the connection dropped.
  void InternalClose() override;
  bool FetchRow(std::vector<Variant>& ARow) override;
  bool CanModify() const override { return false; }

 private:
  struct TState;

  void ConnectionNeeded(TPQConnection& AConnection) override;
  void ConnectionEnding(TPQConnection& AConnection) override;
  void ConnectionFreed(TPQConnection& AConnection) override;
  TPQConnection& CheckConnection() const;
  /// @{
  /// Reads and drops what is left of the statement's results; returns the first failure.
  TPQResult Drain();
  void EndStream();
  /// @}
  /// FetchRow's work; FetchRow ends the stream when it raises.
  bool FetchStreamRow(std::vector<Variant>& ARow);

  TPQConnection* FConnection = nullptr;
  std::string FSQLText;
  std::vector<Variant> FParams;
  long FRowsAffected = -1;
  std::unique_ptr<TState> FState;
};
