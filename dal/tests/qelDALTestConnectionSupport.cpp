/*
 * Implements test doubles for the connection layer that work without a database. The connection
 * appends the names of its steps to Log and raises afterwards if the matching Fail flag is set, so
 * a test can check both the order of the steps and the handling of a failure. Its DAOClass names
 * the test query, whose data set lives in memory, and DAOQueryBind notes on the query which
 * connection bound it. RegisterTestConnections makes the two connection classes known to the
 * factory and has to run before a test looks one up by its type id.
 */
#include "dal/tests/qelDALTestConnectionSupport.h"

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

QEL_DEFINE_CLASS(TqelDALTestQuery, TqelDALQuery, TqelDALQueryClass,
                 TqelDALQuery::Make<TqelDALTestQuery>)
QEL_DEFINE_CLASS(TqelDALTestConnection, TqelDALConnection, TqelDALConnectionClass,
                 TqelDALConnection::Make<TqelDALTestConnection>)
QEL_DEFINE_CLASS(TqelDALTestConnectionB, TqelDALTestConnection, TqelDALConnectionClass,
                 TqelDALConnection::Make<TqelDALTestConnectionB>)

namespace {
// Counts both connection classes together, because the derived class runs the same base
// constructor and destructor.
int gLiveConnections = 0;
}

void RegisterTestConnections() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  TqelDALConnectionFactory::RegisterConnetion(cTestConnectionTypeID,
                                              TqelDALTestConnection::StaticClassInfo());
  // The id is already taken at this point; the second registration lets a test see that the first
  // class keeps it.
  TqelDALConnectionFactory::RegisterConnetion(cTestConnectionTypeID,
                                              TqelDALTestConnectionB::StaticClassInfo());
  TqelDALConnectionFactory::RegisterConnetion(cTestConnectionTypeIDB,
                                              TqelDALTestConnectionB::StaticClassInfo());
}

// --- TqelDALTestQuery ------------------------------------------------------------------------

int TqelDALTestQuery::RecordCount() const {
  return DataSet().RecordCount();
}

bool TqelDALTestQuery::Active() const {
  return DataSet().Active();
}

void TqelDALTestQuery::SetActive(bool AValue) {
  DataSet().SetActive(AValue);
}

std::unique_ptr<TDataSet> TqelDALTestQuery::DataSetCreate() {
  return std::make_unique<TClientDataSet>();
}

// --- TqelDALTestConnection -------------------------------------------------------------------

TqelDALTestConnection::TqelDALTestConnection(TCreateKey AKey, TObject* AOwner)
    : TqelDALConnection(AKey, AOwner) {
  ++gLiveConnections;
}

TqelDALTestConnection::~TqelDALTestConnection() {
  --gLiveConnections;
}

int TqelDALTestConnection::LiveCount() {
  return gLiveConnections;
}

const TqelDALQueryClass* TqelDALTestConnection::DAOClass() const {
  return TqelDALTestQuery::StaticClassInfo();
}

std::string TqelDALTestConnection::CVDate(double a_dtDate) {
  return FormatDateTime("yyyy-mm-dd", a_dtDate);
}

std::string TqelDALTestConnection::CVDateTime(double a_dtDate) {
  // In these format strings mm is the month and nn the minute.
  return FormatDateTime("yyyy-mm-dd hh:nn:ss", a_dtDate);
}

std::string TqelDALTestConnection::CVFloat(double a_nValue) {
  // The fixed point keeps the text independent of the user's decimal separator.
  return FloatToStr(a_nValue, '.');
}

void TqelDALTestConnection::ComponentsCreate() {
  Log.push_back("ComponentsCreate");
}

void TqelDALTestConnection::InternalQueryCreate() {
  Log.push_back("InternalQueryCreate");
}

void TqelDALTestConnection::ParametersApply() {
  Log.push_back("ParametersApply");
  std::string dialect = Parameters().Values("SQLDialect");
  // The number is not kept; the conversion is there to raise EConvertError for a text such as
  // "abc".
  if (!dialect.empty()) StrToInt(dialect);
}

void TqelDALTestConnection::TranStartExecute() {
  Log.push_back("TranStartExecute");
  if (FailTranStart) throw Exception("TranStartExecute failed");
}

void TqelDALTestConnection::TranCommitExecute() {
  Log.push_back("TranCommitExecute");
  if (FailTranCommit) throw Exception("TranCommitExecute failed");
}

void TqelDALTestConnection::TranRollbackExecute(std::exception_ptr aOrigException) {
  Log.push_back("TranRollbackExecute");
  // Kept before the possible raise, so a test can inspect it after a failed rollback too.
  LastOrigException = aOrigException;
  if (FailTranRollback) throw Exception("TranRollbackExecute failed");
}

void TqelDALTestConnection::DAOQueryBind(TqelDALQuery& AQuery) {
  Log.push_back("DAOQueryBind");
  // The cast is unchecked and relies on DAOClass giving out TqelDALTestQuery; a query of another
  // class here would be undefined behaviour.
  static_cast<TqelDALTestQuery&>(AQuery).SetBoundTo(this);
}

bool TqelDALTestConnection::DatabaseExistsExecute(const std::string& ADatabaseName) {
  Log.push_back("DatabaseExistsExecute(" + ADatabaseName + ")");
  return ADatabaseName == "present";
}

void TqelDALTestConnection::DatabaseCreateExecute(const std::string& ADatabaseName) {
  Log.push_back("DatabaseCreateExecute(" + ADatabaseName + ")");
}

void TqelDALTestConnection::DatabaseDropExecute(const std::string& ADatabaseName) {
  Log.push_back("DatabaseDropExecute(" + ADatabaseName + ")");
}

void TqelDALTestConnection::KeepConnectionApply(bool AValue) {
  Log.push_back(AValue ? "KeepConnectionApply(true)" : "KeepConnectionApply(false)");
  FLiveKeepConnection = AValue;
}
