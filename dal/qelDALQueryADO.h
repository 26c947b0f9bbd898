#pragma once
/// \file
/// The ADO query: wraps the ADO query component (TADOQuery over ODBC). The connection that
/// creates it binds it to its ADO connection.

#include <memory>
#include <string>

#include "dal/qelDALQuery.h"

class TADOQuery;

/// The query of the SQL Server back-end over a TADOQuery.
class TqelDALQueryADO : public TqelDALQuery {
 public:
  QEL_DECLARE_CLASS(TqelDALQueryClass)
  /// A query without dataset; Create() adds it.
  explicit TqelDALQueryADO(TCreateKey AKey) : TqelDALQuery(AKey) {}

  /// Every row of the open result (the rest is fetched; the cursor stays). Every operation
  /// raises EqelDALQuery when the dataset is no TADOQuery; database errors propagate.
  int RecordCount() const override;
  bool Active() const override;
  void SetActive(bool AValue) override;
  /// As the dataset counted them at its last execution.
  int RowsAffected() const override;
  /// The SQL text exactly as set; it reaches the driver byte for byte.
  std::string SQL() const override;
  void SetSQL(const std::string& AValue) override;
  /// @{
  /// The values the TADOQuery binds (see TADOQuery's SetParams for how each kind is sent); raise
  /// EqelDALQuery when the dataset is no TADOQuery.
  const std::vector<Variant>& Params() const override;
  void SetParams(std::vector<Variant> AValues) override;
  /// @}

 protected:
  /// Runs the SQL text (a batch of statements is allowed); the driver's EADOError propagates.
  void SQLExecute() override;
  /// Has the driver compile the SQL text without running it; the driver's EADOError propagates.
  void SQLPrepare() override;
  /// A new TADOQuery without connection.
  std::unique_ptr<TDataSet> DataSetCreate() override;

 private:
  /// The dataset as TADOQuery; raises EqelDALQuery "ADO Query Dataset: ..." otherwise.
  TADOQuery& ADOQuery() const;
};
