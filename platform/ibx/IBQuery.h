#pragma once
/// \file
/// The InterBase client query component: a read-only dataset over the rows of one SQL
/// statement. Opening prepares the statement and opens a cursor; rows are fetched on demand
/// into the dataset's buffer, so Prior and Last work on what was fetched. A statement the engine
/// executes with output columns (INSERT ... RETURNING, EXECUTE PROCEDURE with outputs) opens
/// too: it runs once and its one output row is the result. Columns become field
/// objects by type: character types TStringField (Size in characters), SMALLINT and INTEGER
/// TIntegerField, BIGINT TLargeintField, NUMERIC/DECIMAL with up to 4 decimals TCurrencyField
/// (more decimals and FLOAT/DOUBLE PRECISION TFloatField), DATE TDateField, TIME TTimeField,
/// TIMESTAMP TDateTimeField, BOOLEAN TBooleanField, BLOBs TMemoField.
///
/// Values reach the engine as bound input parameters: the SQL text holds a "?" for each, and
/// SetParams gives the values in the order of the markers. A bound text is no literal, so it has
/// no length limit of its own (a BLOB takes megabytes) and may hold any byte, NUL included.

#include <memory>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/ibx/IBDatabase.h"

/// A dataset over one statement of a Firebird database: a select's rows are fetched from its cursor
/// while the cursor moves; other statements run with ExecSQL.
class TIBQuery : public TDataSet, private TIBClientObject {
 public:
  QEL_DECLARE_CLASS(TDataSetClass)
  TIBQuery();
  ~TIBQuery() override;

  /// The database the query runs on (borrowed); nullptr when none.
  TIBDatabase* Database() const { return FDatabase; }
  /// Closes the query when the database changes.
  void SetDatabase(TIBDatabase* AValue);
  /// @{
  /// The transaction statements run in; the database's default transaction when none.
  TIBTransaction* Transaction() const { return FTransaction; }
  void SetTransaction(TIBTransaction* AValue);
  /// @}

  /// The SQL text exactly as set: it reaches the engine byte for byte (line breaks inside
  /// literals included).
  const std::string& SQLText() const { return FSQLText; }
  /// The SQL text split into lines, for callers that want lines.
  TStringList SQL() const;
  /// Replaces the SQL text; an open query is closed, the prepared statement dropped and the
  /// parameter values cleared.
  void SetSQL(const std::string& AText);

  /// @{
  /// The values bound to the "?" markers of the SQL text, the first value to the first marker;
  /// used by every later Open and ExecSQL until SetSQL or SetParams replaces them (an open
  /// result stays as it was opened). Opening and executing raise EIBError when the number of
  /// values differs from the statement's number of markers, and for a value the parameter
  /// cannot take, naming its position ("Parameter 2: ..."); nothing runs then. Each value is
  /// sent as its kind and converted by the engine to the parameter's type, as a literal would
  /// be: Null and empty as NULL; a text to a BLOB parameter as a new blob of the statement's
  /// transaction, to a CHAR or VARCHAR parameter (at most as many characters as it holds,
  /// trailing blanks aside) and to any other parameter as UTF-8 text (at most 32765 bytes;
  /// to an OCTETS parameter as the bytes they are);
  /// integers as 64-bit integers and currency as 64-bit integers with four decimals (checked
  /// against the range of an integer parameter); single and double as double precision (finite
  /// values only); Boolean as BOOLEAN to a BOOLEAN parameter and as 1 or 0 to any other; a
  /// date-time (0001-01-01 to 9999-12-31) to a DATE parameter as its day, to a TIME parameter
  /// as its time of day and to any other as a TIMESTAMP, rounded to the engine's 1/10000 s.
  /// Other variant types (arrays, ...) raise EIBError.
  const std::vector<Variant>& Params() const { return FParams; }
  void SetParams(std::vector<Variant> AValues) { FParams = std::move(AValues); }
  /// @}

  /// @{
  /// Prepares the statement (opening prepares on its own). Raises EIBError without database, for
  /// a text holding a NUL character (the engine would end the statement there) or for the
  /// server's errors.
  void Prepare();
  void Unprepare();
  bool Prepared() const;
  /// @}
  /// Runs a statement that returns no rows (starting the transaction when needed); the
  /// server's errors raise EIBError. A select runs and its rows are dropped.
  void ExecSQL();
  /// Rows changed by the last ExecSQL (with bound values or without), -1 when unknown.
  int RowsAffected() const { return FRowsAffected; }

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  bool FetchRow(std::vector<Variant>& ARow) override;
  /// Query results are read-only; changes are written with statements.
  bool CanModify() const override { return false; }

 private:
  struct TState;

  void TransactionEnding(TIBTransaction& ATransaction) override;
  void DatabaseDisconnecting(TIBDatabase& ADatabase) override;
  void ComponentFreed(TObject& AComponent) override;
  TIBTransaction& RunTransaction() const;
  void CloseCursor();
  /// FetchRow's work; FetchRow closes the cursor when it raises.
  bool FetchCursorRow(std::vector<Variant>& ARow);
  /// Builds the input message of the prepared statement from the values (blobs in
  /// ATransaction); nullptr when the statement has no parameters.
  unsigned char* BindParams(TIBTransaction& ATransaction);

  TIBDatabase* FDatabase = nullptr;
  TIBTransaction* FTransaction = nullptr;
  TIBTransaction* FCursorTransaction = nullptr;  ///< the transaction the open cursor lives in
  std::string FSQLText;
  std::vector<Variant> FParams;
  int FRowsAffected = -1;
  std::unique_ptr<TState> FState;
};
