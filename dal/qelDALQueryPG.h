#pragma once
/// \file
/// PostgreSQL queries: TqelDALQueryPG wraps the PostgreSQL query component. An execution may
/// hold several statements separated by ";" (the server runs them in one go); opening streams
/// the rows as the dataset asks for them.

#include <memory>
#include <string>
#include <vector>

#include "dal/qelDALQuery.h"

class TPQQuery;

/// The PostgreSQL query over a TPQQuery.
class TqelDALQueryPG : public TqelDALQuery {
 public:
  QEL_DECLARE_CLASS(TqelDALQueryClass)
  /// A query without dataset; Create() adds it.
  explicit TqelDALQueryPG(TCreateKey AKey) : TqelDALQuery(AKey) {}

  /// Every row of the open result: the rows not read yet are read into the buffer; the cursor
  /// stays. Raises EqelDALQuery when the dataset is no TPQQuery.
  int RecordCount() const override;
  /// Raise EqelDALQuery when the dataset is no TPQQuery; database errors (EPQError) propagate.
  bool Active() const override;
  void SetActive(bool AValue) override;
  /// As the dataset counted them at its last execution.
  int RowsAffected() const override;
  /// The SQL text exactly as set; it reaches the server byte for byte.
  std::string SQL() const override;
  void SetSQL(const std::string& AValue) override;
  /// The values the TPQQuery binds to the markers $1, $2, ... (see TPQQuery::SetParams for how
  /// each kind is sent); raise EqelDALQuery when the dataset is no TPQQuery.
  const std::vector<Variant>& Params() const override;
  void SetParams(std::vector<Variant> AValues) override;

 protected:
  /// Runs the SQL text; the server's EPQError propagates.
  void SQLExecute() override;
  /// Has the server parse and plan the statement without running it.
  void SQLPrepare() override;
  /// A new TPQQuery without connection.
  std::unique_ptr<TDataSet> DataSetCreate() override;

 private:
  /// The dataset as TPQQuery; raises EqelDALQuery otherwise.
  TPQQuery& PQQuery() const;
};
