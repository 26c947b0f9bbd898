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
  /// Replaces the SQL text; an open query is closed and the prepared statement dropped.
  void SetSQL(const std::string& AText);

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
  /// Rows changed by the last ExecSQL, -1 when unknown.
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

  TIBDatabase* FDatabase = nullptr;
  TIBTransaction* FTransaction = nullptr;
  TIBTransaction* FCursorTransaction = nullptr;  ///< the transaction the open cursor lives in
  std::string FSQLText;
  int FRowsAffected = -1;
  std::unique_ptr<TState> FState;
};
