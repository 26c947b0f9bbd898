/*
 * Implements the abstract query by forwarding to one TADOQuery, which holds the SQL text, the
 * bound values and the open state; this class keeps no copy. The base's Open, Execute and Prepare
 * reach SetActive, SQLExecute and SQLPrepare through Run.
 */
#include "dal/qelDALQueryADO.h"

#include "platform/ado/ADOQuery.h"

QEL_DEFINE_CLASS(TqelDALQueryADO, TqelDALQuery, TqelDALQueryClass,
                 TqelDALQuery::Make<TqelDALQueryADO>)

std::unique_ptr<TDataSet> TqelDALQueryADO::DataSetCreate() {
  return std::make_unique<TADOQuery>();
}

TADOQuery& TqelDALQueryADO::ADOQuery() const {
  // The pointer form of the cast yields null on a mismatch instead of throwing std::bad_cast, so
  // the error can name the dataset's actual class.
  auto* query = dynamic_cast<TADOQuery*>(&DataSet());
  if (!query)
    throw EqelDALQuery(this, "ADO Query Dataset: das Dataset ist von der Klasse " +
                                 DataSet().ClassName() +
                                 " und kann nicht als TqelDALQuery angesprochen werden");
  return *query;
}

int TqelDALQueryADO::RecordCount() const {
  return ADOQuery().FullRecordCount();
}

bool TqelDALQueryADO::Active() const {
  return ADOQuery().Active();
}

void TqelDALQueryADO::SetActive(bool AValue) {
  ADOQuery().SetActive(AValue);
}

std::string TqelDALQueryADO::SQL() const {
  return ADOQuery().SQLText();
}

void TqelDALQueryADO::SetSQL(const std::string& AValue) {
  ADOQuery().SetSQL(AValue);
}

const std::vector<Variant>& TqelDALQueryADO::Params() const {
  return ADOQuery().Params();
}

void TqelDALQueryADO::SetParams(std::vector<Variant> AValues) {
  ADOQuery().SetParams(std::move(AValues));
}

int TqelDALQueryADO::RowsAffected() const {
  return static_cast<int>(ADOQuery().RowsAffected());
}

// Execute may call this a second time after a lost session, so it relies only on what the dataset
// holds.
void TqelDALQueryADO::SQLExecute() {
  ADOQuery().ExecSQL();
}

void TqelDALQueryADO::SQLPrepare() {
  ADOQuery().Prepare();
}
