#include "dal/qelDALQuery.h"

#include "dal/qelDALConnection.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/StringList.h"

QEL_DEFINE_CLASS(TqelDALQuery, TObject, TqelDALQueryClass, nullptr)

TqelDALQuery::TqelDALQuery(TCreateKey) {}

TqelDALQuery::~TqelDALQuery() = default;

void TqelDALQuery::CreateDataSet() {
  FDataSet = DataSetCreate();
}

void TqelDALQuery::Run(const std::function<void()>& AStatement) {
  if (std::shared_ptr<TqelDALConnection> connection = FConnection.lock())
    connection->RunStatement(AStatement);
  else
    AStatement();
}

void TqelDALQuery::Open() {
  Run([this] { SetActive(true); });
}

void TqelDALQuery::Close() {
  SetActive(false);
}

void TqelDALQuery::Next() {
  if (std::shared_ptr<TqelDALConnection> connection = FConnection.lock())
    connection->RunFetch([this] { FDataSet->Next(); });
  else
    FDataSet->Next();
}

void TqelDALQuery::Execute() {
  Run([this] { SQLExecute(); });
}

int TqelDALQuery::RowsAffected() const {
  return -1;
}

const std::vector<Variant>& TqelDALQuery::Params() const {
  static const std::vector<Variant> none;
  return none;
}

void TqelDALQuery::SetParams(std::vector<Variant> AValues) {
  if (AValues.empty()) return;
  throw EqelDALQuery(
      this, "SetParams: die Abfrageklasse " + ClassName() + " kann keine Parameter binden");
}

void TqelDALQuery::Prepare() {
  Run([this] { SQLPrepare(); });
}

void TqelDALQuery::SQLPrepare() {
  throw EqelDALQuery(this, "Prepare: die Abfrageklasse " + ClassName() +
                               " kann eine SQL-Anweisung nicht vorbereiten");
}

void TqelDALQuery::SQLLoadFromFile(const std::string& AFileName) {
  std::string text = LoadFileToString(AFileName);
  // Scripts saved by Windows editors often start with a byte-order mark; the server would read
  // it as part of the first statement.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  TStringList lines;
  lines.SetText(text);
  SetSQL(lines.Text());
}
