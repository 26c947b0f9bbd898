#pragma once
/// \file
/// The ADO datasets over ODBC: TCustomADODataSet runs one SQL text on its connection, either
/// opened (rows) or executed (none); TADOQuery is the query component. Rows are fetched on demand
/// in blocks (several rows per driver call, columns bound to arrays); a result with a column of
/// unlimited size (varchar(max), text) is read row by row. Results without columns that come
/// before the first one with columns (row counts, "declare", "set nocount") are skipped, so a
/// batch may prepare its result. Columns become field objects by type: character and GUID types
/// TStringField (Size in characters), long character types TMemoField, bit TBooleanField,
/// tinyint, smallint and int TIntegerField (read as 64 bits, so a wider value arrives whole as a
/// 64-bit variant; on SQLite, whose integer columns all hold 64 bits, TLargeintField), bigint
/// TLargeintField,
/// decimal and numeric with scale 0 and up to 18 digits TLargeintField, with 1 to 4 decimals and up
/// to 19 digits TCurrencyField (money; a value beyond the currency's range raises EADOError),
/// others and real/float TFloatField, date TDateField, time TTimeField, datetime and datetime2
/// TDateTimeField; binary types are TStringField/TMemoField holding the bytes. Texts are UTF-8 and
/// arrive byte for byte.
///
/// Values reach the driver bound to parameters (SQLBindParameter): the SQL text holds a "?" for
/// each, and SetParams gives the values in the order of the markers. A text with values is
/// prepared (SQLPrepare) once per connect and the connection keeps its statement for the next
/// dataset of the same text; a text without values runs as it stands (SQLExecDirect), so it may
/// be a batch of several statements.

#include <memory>
#include <string>
#include <vector>

#include "platform/ado/ADOConnection.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/StringList.h"

/// A dataset over one command of an ADO connection; rows are fetched from the driver in blocks
/// while the cursor moves.
class TCustomADODataSet : public TDataSet {
 public:
  QEL_DECLARE_CLASS(TDataSetClass)
  TCustomADODataSet();
  ~TCustomADODataSet() override;

  /// The connection the dataset runs on (borrowed); nullptr when none.
  TADOConnection* Connection() const { return FConnection; }
  /// Closes the dataset when the connection changes.
  void SetConnection(TADOConnection* AValue);

  /// The SQL text exactly as set.
  const std::string& CommandText() const { return FCommandText; }
  /// Replaces the SQL text; an open dataset is closed and the parameter values cleared.
  void SetCommandText(const std::string& AValue);

  /// @{
  /// The values bound to the "?" markers of the SQL text, the first value to the first marker,
  /// for every later Open and ExecSQL until SetCommandText or SetParams replaces them. Opening and
  /// executing raise EADOError when their number differs from the statement's markers, and for
  /// a value that cannot be bound, naming its position ("Parameter 2: ..."); nothing runs then.
  /// Null and empty are sent as NULL; integers as SQL_C_SBIGINT; single and double as
  /// SQL_C_DOUBLE (finite values only); currency as its exact decimal text with four decimals
  /// (DECIMAL(19,4)); Booleans as bit; date-times (years 1 to 9999) as SQL_C_TYPE_TIMESTAMP to
  /// the microsecond; texts as their UTF-8 bytes (SQL_C_CHAR, Unicode parameters, of any
  /// length: more than 4000 characters go as a long text). Other variant types raise EADOError.
  const std::vector<Variant>& Params() const { return FParams; }
  void SetParams(std::vector<Variant> AValues) { FParams = std::move(AValues); }
  /// @}

  /// Runs the SQL text without a result (every result of a batch is consumed, so a failure of a
  /// later statement is reported too). Raises EADOError without connection or for the driver's
  /// errors.
  void ExecSQL();
  /// Every row of the open result, as the driver would report it: the rest is fetched, the
  /// cursor stays where it is. 0 when closed.
  int FullRecordCount() {
    if (Active()) FetchAll();
    return RecordCount();
  }
  /// Has the driver compile the SQL text (and describe its result) without running it, so
  /// unknown tables and columns are reported; nothing is fetched or changed. Raises as ExecSQL.
  void Prepare();
  /// Rows changed by the last ExecSQL, -1 when unknown.
  int RowsAffected() const { return FRowsAffected; }
  /// @{
  /// Rows per driver call when fetching (at least 1; default 256).
  int BlockSize() const { return FBlockSize; }
  void SetBlockSize(int AValue) { FBlockSize = AValue < 1 ? 1 : AValue; }
  /// @}

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  bool FetchRow(std::vector<Variant>& ARow) override;
  /// Query results are read-only; changes are written with statements.
  bool CanModify() const override { return false; }

 private:
  friend class TADOConnection;
  struct TState;
  /// @{
  /// The connection is closing or going away: the dataset closes.
  void ConnectionClosing();
  void ConnectionFreed();
  void FreeStatement();
  /// @}
  /// FetchRow's work; FetchRow frees the statement when it raises.
  bool FetchStatementRow(std::vector<Variant>& ARow);
  /// The value of a column (0-based) of the current block's row ARow.
  Variant ReadValue(size_t AColumn, unsigned long ARow);
  /// The prepared statement of the SQL text, taken from the connection's cache or prepared,
  /// with the parameter values bound; raises EADOError for a wrong number of values or a value
  /// that cannot be bound (the statement is given back then).
  void* BoundStatement();
  /// Gives a statement of BoundStatement back to the connection: its cursor closed, its
  /// bindings and fetch settings reset.
  void ReturnStatement(void* AStatement, unsigned AConnectCount);
  /// @{
  /// A new statement handle on the connection (connecting first).
  void* NewStatement();
  TADOConnection& CheckedConnection() const;
  /// @}

  TADOConnection* FConnection = nullptr;
  std::string FCommandText;
  std::vector<Variant> FParams;
  int FRowsAffected = -1;
  int FBlockSize = 256;
  bool FCountedOpen = false;  ///< this dataset counts among its connection's open datasets
  std::unique_ptr<TState> FState;
};

/// A dataset over a select statement given as SQL text.
class TADOQuery : public TCustomADODataSet {
 public:
  QEL_DECLARE_CLASS(TDataSetClass)
  /// The SQL text split into lines.
  TStringList SQL() const;
  /// The SQL text (as SetCommandText).
  void SetSQL(const std::string& AText) { SetCommandText(AText); }
  /// The SQL text as one string.
  const std::string& SQLText() const { return CommandText(); }
};
