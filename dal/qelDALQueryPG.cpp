/*
 * Forwards the query interface to a PostgreSQL dataset component, which holds the SQL text, bound
 * values and row count; the wrapper adds no fields of its own.
 */
#include "dal/qelDALQueryPG.h"

#include "platform/pq/PQQuery.h"

QEL_DEFINE_CLASS(TqelDALQueryPG, TqelDALQuery, TqelDALQueryClass,
                 TqelDALQuery::Make<TqelDALQueryPG>)

std::unique_ptr<TDataSet> TqelDALQueryPG::DataSetCreate() {
  // Must stay a TPQQuery or a descendant, since PQQuery() rejects other classes.
  return std::make_unique<TPQQuery>();
}

TPQQuery& TqelDALQueryPG::PQQuery() const {
  // The pointer form of the cast yields null on a mismatch, so the error below can name the actual
  // class.
  auto* query = dynamic_cast<TPQQuery*>(&DataSet());
  if (!query)
    throw EqelDALQuery(this, "PostgreSQL Query Dataset: das Dataset ist von der Klasse " +
                                 DataSet().ClassName() +
                                 " und kann nicht als TPQQuery angesprochen werden");
  return *query;
}

int TqelDALQueryPG::RecordCount() const {
  TPQQuery& ds = PQQuery();
  // A closed dataset counts as 0 and fetches nothing.
  return ds.Active() ? ds.FetchAllRows() : 0;
}

bool TqelDALQueryPG::Active() const {
  return PQQuery().Active();
}

void TqelDALQueryPG::SetActive(bool AValue) {
  PQQuery().SetActive(AValue);
}

std::string TqelDALQueryPG::SQL() const {
  return PQQuery().SQLText();
}

void TqelDALQueryPG::SetSQL(const std::string& AValue) {
  PQQuery().SetSQL(AValue);
}

const std::vector<Variant>& TqelDALQueryPG::Params() const {
  return PQQuery().Params();
}

void TqelDALQueryPG::SetParams(std::vector<Variant> AValues) {
  PQQuery().SetParams(std::move(AValues));
}

int TqelDALQueryPG::RowsAffected() const {
  return static_cast<int>(PQQuery().RowsAffected());
}

void TqelDALQueryPG::SQLExecute() {
  PQQuery().ExecSQL();
}

void TqelDALQueryPG::SQLPrepare() {
  PQQuery().Prepare();
}
