#pragma once
// Plain SQL on a connection, for tests that set up tables or check what reached the database
// without going through the layer under test.
#include <memory>
#include <string>

#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "platform/db/DataSet.h"

// Runs statements (a script) on a new query of AConnection.
inline void ExecSQL(TqelDALConnection& AConnection, const std::string& ASQL) {
  std::unique_ptr<TqelDALQuery> q = AConnection.DAOQueryCreate();
  q->SetSQL(ASQL);
  q->Execute();
}

// The first value of the first row of a select, as the database gives it.
inline Variant SelectValue(TqelDALConnection& AConnection, const std::string& ASQL) {
  std::unique_ptr<TqelDALQuery> q = AConnection.DAOQueryCreate();
  q->SetSQL(ASQL);
  q->Open();
  return q->DataSet().Fields()[0]->AsVariant();
}
