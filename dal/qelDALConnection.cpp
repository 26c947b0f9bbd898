#include "dal/qelDALConnection.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/rtl/StringList.h"

QEL_DEFINE_CLASS(TqelDALConnection, TObject, TqelDALConnectionClass, nullptr)

TqelDALConnection::TqelDALConnection(TCreateKey, TObject* AOwner)
    : FParameters(std::make_unique<TStringList>()), FOwner(AOwner) {}

TqelDALConnection::~TqelDALConnection() = default;

void TqelDALConnection::RunCreateHooks() {
  ComponentsCreate();
  InternalQueryCreate();
}

void TqelDALConnection::RaiseNotSupported(const std::string& AOperation) const {
  throw EqelDALConnectionNotSupported("Methode " + AOperation + "() wird von Connectionklasse " +
                                      ClassName() + " nicht unterstützt");
}

std::string TqelDALConnection::InitialDatabase() const {
  RaiseNotSupported("GetInitialDatabase");
}

std::string TqelDALConnection::ActiveDatabase() const {
  RaiseNotSupported("GetActiveDatabase");
}

void TqelDALConnection::SetActiveDatabase(const std::string&) {
  RaiseNotSupported("SetActiveDatabase");
}

void TqelDALConnection::DatasetInit(TDataSet&) {}

void TqelDALConnection::DAOQueryInit(TqelDALQuery& a_daoQuery) {
  DAOQueryBind(a_daoQuery);
}

Variant TqelDALConnection::RetrieveIdentityValueAfterInsert(const std::string&) {
  RaiseNotSupported("RetrieveIdentityValue");
}

Variant TqelDALConnection::RetrieveSequenceValue(const std::string&) {
  RaiseNotSupported("RetrieveSequenceValue");
}

bool TqelDALConnection::RetrieveTempTableExists(const std::string&) {
  RaiseNotSupported("RetrieveTempTableExists");
}

void TqelDALConnection::RetrieveTableList(TStringList&) {
  RaiseNotSupported("RetrieveTableList");
}

std::string TqelDALConnection::SQLInsertReturningKey(const std::string&, const std::string&) const {
  return std::string();
}

std::string TqelDALConnection::CVToString(const Variant& a_vValue) {
  switch (a_vValue.VarType()) {
    case varEmpty:
    case varNull:
      return "null";
    case varSingle:
    case varDouble:
    case varCurrency:
      return CVFloat(a_vValue.AsFloat());
    case varDate:
      return "'" + CVDateTime(a_vValue.AsDateTime()) + "'";
    case varBoolean:
      return CVBoole(a_vValue.AsBoolean());
    default:
      break;
  }
  if (a_vValue.IsString()) {
    std::string literal = "'";
    for (char c : a_vValue.AsString()) {
      if (c == '\'') literal += '\'';
      literal += c;
    }
    return literal + "'";
  }
  return a_vValue.AsString();
}

void TqelDALConnection::Setup() {
  SetKeepConnection(SameText(Parameters().Values("KeepConntion"), "True"));
  SetTraceEnabled(SameText(Parameters().Values("SQLTrace"), "True"));
  FDBMSName = Parameters().Values("DBMS");
  ParametersApply();
}

bool TqelDALConnection::DatabaseExists(const std::string& ADatabaseName) {
  return DatabaseExistsExecute(ADatabaseName);
}

void TqelDALConnection::DatabaseCreate(const std::string& ADatabaseName) {
  DatabaseCreateExecute(ADatabaseName);
}

void TqelDALConnection::DatabaseDrop(const std::string& ADatabaseName) {
  DatabaseDropExecute(ADatabaseName);
}

void TqelDALConnection::SetKeepConnection(bool AValue) {
  FKeepConnection = AValue;
  KeepConnectionApply(AValue);
}

bool TqelDALConnection::TranStart() {
  bool started = false;
  if (FTranStartCount == 0) {
    // The live connection must stay connected for the whole transaction.
    KeepConnectionApply(true);
    TranStartExecute();
    started = true;
  }
  ++FTranStartCount;
  return started;
}

bool TqelDALConnection::TranCommit() {
  if (FTranStartCount <= 0) return false;
  bool committed = false;
  if (FTranStartCount == 1) {
    try {
      TranCommitExecute();
    } catch (...) {
      // The level stays open, so the caller's rollback is the outermost one.
      KeepConnectionApply(FKeepConnection);
      throw;
    }
    KeepConnectionApply(FKeepConnection);
    committed = true;
  }
  --FTranStartCount;
  return committed;
}

bool TqelDALConnection::TranRollback(std::exception_ptr aOrigException) {
  if (FTranStartCount <= 0) return false;
  bool rolledBack = false;
  if (FTranStartCount == 1) {
    try {
      TranRollbackExecute(aOrigException);
    } catch (...) {
      KeepConnectionApply(FKeepConnection);
      throw;
    }
    KeepConnectionApply(FKeepConnection);
    rolledBack = true;
  }
  --FTranStartCount;
  return rolledBack;
}

std::unique_ptr<TqelDALQuery> TqelDALConnection::DAOQueryCreate() {
  std::unique_ptr<TqelDALQuery> query = DAOClass()->Create();
  DAOQueryInit(*query);
  return query;
}

// ---------------------------------------------------------------------------------------------

namespace {

struct TConnectionEntry {
  std::string TypeID;
  const TqelDALConnectionClass* ConnectionClass;
};

// Absent until the first registration, so "nothing registered" can be told from "unknown id".
std::unique_ptr<std::vector<TConnectionEntry>>& Registry() {
  static std::unique_ptr<std::vector<TConnectionEntry>> registry;
  return registry;
}

}  // namespace

void TqelDALConnectionFactory::RegisterConnetion(const std::string& AConnectionTypeID,
                                                 const TqelDALConnectionClass* AConnectionClass) {
  auto& registry = Registry();
  if (!registry) registry = std::make_unique<std::vector<TConnectionEntry>>();
  registry->push_back({AConnectionTypeID, AConnectionClass});
}

const TqelDALConnectionClass* TqelDALConnectionFactory::RetriveConnectionClass(
    const std::string& AConnectionTypeID) {
  const auto& registry = Registry();
  if (!registry)
    throw Exception(
        "TqelDALConnectionFactory.RetriveConnectionClass(): es ist noch keine "
        "Connection-Klasse registriert");
  for (const TConnectionEntry& entry : *registry)
    if (SameText(entry.TypeID, AConnectionTypeID)) return entry.ConnectionClass;
  throw Exception("TqelDALConnectionFactory.RetriveConnectionClass(): die Connection-Klasse \"" +
                  AConnectionTypeID + "\" ist nicht registriert");
}

std::unique_ptr<TqelDALConnection> TqelDALConnectionFactory::CreateInstance(
    TObject* AOwner, const std::string& AConnectionTypeID) {
  return RetriveConnectionClass(AConnectionTypeID)->Create(AOwner);
}

std::string TqelDALConnection::SQLFloatLiteral(double AValue) {
  // NAN and INF are no SQL numbers; the statement would fail, or name a column of that name.
  if (!std::isfinite(AValue))
    throw EConvertError("'" + FloatToStr(AValue, '.') + "' ist kein gültiger Gleitkommawert");
  const double magnitude = std::fabs(AValue);
  if (magnitude >= 0.00001 && magnitude < 0.0001) {
    // The general form would switch to the exponent here already; this range is written out
    // with 15 significant digits (14 - (-5) decimals), trailing zeros dropped.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::fixed, 19);
    std::string text(buf, res.ptr);
    while (text.back() == '0') text.pop_back();
    return text;
  }
  return FloatToStr(AValue, '.');
}
