#include "dal/qelDALQueryFB.h"

#include <algorithm>

#include "platform/ibx/IBQuery.h"
#include "platform/ibx/IBScript.h"

QEL_DEFINE_CLASS(TqelDALQueryFB, TqelDALQuery, TqelDALQueryClass, nullptr)
QEL_DEFINE_CLASS(TqelDALQueryFB_IB, TqelDALQueryFB, TqelDALQueryClass,
                 TqelDALQuery::Make<TqelDALQueryFB_IB>)

TqelDALQueryFB_IB::TqelDALQueryFB_IB(TCreateKey AKey)
    : TqelDALQueryFB(AKey), FScript(std::make_unique<TIBScript>()) {}

TqelDALQueryFB_IB::~TqelDALQueryFB_IB() = default;

std::unique_ptr<TDataSet> TqelDALQueryFB_IB::DataSetCreate() {
  return std::make_unique<TIBQuery>();
}

TIBQuery& TqelDALQueryFB_IB::IBQuery() const {
  auto* query = dynamic_cast<TIBQuery*>(&DataSet());
  if (!query)
    throw EqelDALQuery(this, "Interbase Query Dataset: das Dataset ist von der Klasse " +
                                 DataSet().ClassName() +
                                 " und kann nicht als TIBQuery angesprochen werden");
  return *query;
}

int TqelDALQueryFB_IB::RecordCount() const {
  TIBQuery& ds = IBQuery();
  // The dataset counts only the rows fetched so far, so the cursor walks to the end. There is
  // no bookmark: the row is found again by its position, from whichever end is nearer, and
  // the begin and end markers are set again as they were.
  int position = ds.RecNo();
  bool bof = ds.Bof();
  bool eof = ds.Eof();
  ds.Last();
  int count = ds.RecordCount();
  if (position >= 1 && position <= count) {
    if (position - 1 < count - position) {
      ds.First();
      for (int i = 1; i < position; ++i) ds.Next();
    } else {
      for (int i = count; i > position; --i) ds.Prior();
    }
    if (bof != ds.Bof()) {
      if (bof) {
        ds.Prior();  // on the first row: sets the begin marker, stays
      } else if (count > 1) {
        ds.Next();
        ds.Prior();
      }
    }
    if (eof != ds.Eof()) {
      if (eof) {
        ds.Next();  // on the last row: sets the end marker, stays
      } else if (count > 1) {
        ds.Prior();
        ds.Next();
      }
    }
  }
  return ds.RecordCount();
}

bool TqelDALQueryFB_IB::Active() const {
  return IBQuery().Active();
}

void TqelDALQueryFB_IB::SetActive(bool AValue) {
  IBQuery().SetActive(AValue);
}

std::string TqelDALQueryFB_IB::SQL() const {
  return IBQuery().SQLText();
}

void TqelDALQueryFB_IB::SetSQL(const std::string& AValue) {
  IBQuery().SetSQL(AValue);
}

const std::vector<Variant>& TqelDALQueryFB_IB::Params() const {
  return IBQuery().Params();
}

void TqelDALQueryFB_IB::SetParams(std::vector<Variant> AValues) {
  IBQuery().SetParams(std::move(AValues));
}

int TqelDALQueryFB_IB::RowsAffected() const {
  if (FExecutedBound) return IBQuery().RowsAffected();
  return FScript->RowsAffected();
}

void TqelDALQueryFB_IB::SQLExecute() {
  // The script component sends statements as they stand; values to bind need the query.
  if (auto* query = dynamic_cast<TIBQuery*>(&DataSet()); query && !query->Params().empty()) {
    FExecutedBound = true;
    query->ExecSQL();
    return;
  }
  FExecutedBound = false;
  if (!FScript->Database()) {
    if (auto* query = dynamic_cast<TIBQuery*>(&DataSet())) {
      FScript->SetDatabase(query->Database());
      FScript->SetTransaction(query->Transaction());
    }
  }
  FScript->SetScript(SQL());
  FScript->ValidateScript();
  FScript->ExecuteScript();
}

TqelDALStatementKind TqelDALQueryFB_IB::ExecuteKind() const {
  std::vector<TIBScriptStatement> statements;
  try {
    statements = TIBScript::Parse(SQL(), FScript->Terminator());
  } catch (const std::exception&) {
    // The run refuses the text before any of it reaches the engine.
    return TqelDALStatementKind::skOther;
  }
  TqelDALStatementKind kind = TqelDALStatementKind::skRead;
  for (const TIBScriptStatement& s : statements) {
    switch (s.Kind) {
      case TIBScriptStatement::TKind::ksSQL:
        kind = std::max(kind, StatementKind(s.Text));
        break;
      case TIBScriptStatement::TKind::ksCommit:
      case TIBScriptStatement::TKind::ksRollback:
        return TqelDALStatementKind::skOther;
      default:
        break;
    }
  }
  return kind;
}

void TqelDALQueryFB_IB::SQLPrepare() {
  IBQuery().Prepare();
}
