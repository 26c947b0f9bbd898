#pragma once
/// \file
/// Firebird queries: TqelDALQueryFB is the common ancestor, TqelDALQueryFB_IB wraps the
/// InterBase client query component and runs executions through the script component, so one
/// execution may hold several statements separated by the script terminator. An execution with
/// bound values runs its one statement on the query component, which binds them.

#include <memory>
#include <string>

#include "dal/qelDALQuery.h"

class TIBQuery;
class TIBScript;

/// The common base of the Firebird queries.
class TqelDALQueryFB : public TqelDALQuery {
 public:
  QEL_DECLARE_CLASS(TqelDALQueryClass)
  /// A query without dataset; Create() adds it.
  explicit TqelDALQueryFB(TCreateKey AKey) : TqelDALQuery(AKey) {}
};

/// The Firebird query over a TIBQuery.
class TqelDALQueryFB_IB : public TqelDALQueryFB {
 public:
  QEL_DECLARE_CLASS(TqelDALQueryClass)
  /// A query without dataset; Create() adds it.
  explicit TqelDALQueryFB_IB(TCreateKey AKey);
  ~TqelDALQueryFB_IB() override;

  /// Every row of the open result: walks to the last row (fetching all) and back to the row
  /// that was current. Raises EqelDALQuery when the dataset is no TIBQuery.
  int RecordCount() const override;
  /// Raise EqelDALQuery when the dataset is no TIBQuery; database errors propagate.
  bool Active() const override;
  void SetActive(bool AValue) override;
  /// The rows the statements of the last execution changed, together (the script component
  /// counts them, or the query component for an execution with bound values).
  int RowsAffected() const override;
  /// The SQL text exactly as set; it reaches the engine byte for byte. Setting it clears the
  /// bound values.
  std::string SQL() const override;
  void SetSQL(const std::string& AValue) override;
  /// @{
  /// The values the TIBQuery binds (see TIBQuery::SetParams for how each kind is sent); raise
  /// EqelDALQuery when the dataset is no TIBQuery.
  const std::vector<Variant>& Params() const override;
  void SetParams(std::vector<Variant> AValues) override;
  /// @}

  /// The script component executions run through.
  TIBScript& Script() const { return *FScript; }

 protected:
  /// Runs the SQL text as a script on the dataset's database; the script's EIBError
  /// propagates. The script component keeps the terminator a SET TERM of one execution set
  /// for the next, so a script can be handed over one statement at a time. With bound values
  /// the text is one statement, run by the TIBQuery (ExecSQL: an open result is closed); its
  /// EIBError propagates.
  void SQLExecute() override;
  /// The greatest kind of the script's statements; skOther when it holds a COMMIT or ROLLBACK
  /// (which ends the transaction the statements before it ran in) or cannot be read.
  TqelDALStatementKind ExecuteKind() const override;
  /// Prepares the statement on the dataset's database (starting its transaction when needed);
  /// the server's EIBError propagates.
  void SQLPrepare() override;
  /// A new TIBQuery without database.
  std::unique_ptr<TDataSet> DataSetCreate() override;

 private:
  /// The dataset as TIBQuery; raises EqelDALQuery "Interbase Query Dataset: ..." otherwise.
  TIBQuery& IBQuery() const;

  std::unique_ptr<TIBScript> FScript;
  /// The last execution ran on the TIBQuery (bound values), not on the script component.
  bool FExecutedBound = false;
};
