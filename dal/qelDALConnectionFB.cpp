#include "dal/qelDALConnectionFB.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "dal/qelDALQueryFB.h"
#include "dal/qelDALRegistration.h"
#include "platform/db/DataSet.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBQuery.h"
#include "platform/rtl/OS.h"

QEL_DEFINE_CLASS(TqelDALConnectionFB, TqelDALConnection, TqelDALConnectionClass, nullptr)
QEL_DAL_REGISTER_CONNECTION(qelDALRegisterFirebirdIB, "Firebird-IB", TqelDALConnectionFB_IB,
                            TqelDALConnectionFB)

namespace {

// 10^AScale (0 <= AScale <= 308) as the server builds it: the product of a power of 2^5 steps
// and a power below 32, both from tables of rounded constants.
double FirebirdPowerOfTen(int AScale) {
  static const double upper[] = {1e0, 1e32, 1e64, 1e96, 1e128, 1e160, 1e192, 1e224, 1e256, 1e288};
  static const double lower[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                                 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
                                 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31};
  return upper[AScale >> 5] * lower[AScale & 31];
}

// The double the server makes of a numeric literal as SQLFloatLiteral writes it, in plain
// double arithmetic as the server does: without exponent the literal is a scaled 64-bit
// integer, converted to double and divided by 10^scale; with an exponent its digits are
// gathered in a double (each step rounded once past 2^53), then scaled by a power of ten, and
// a scale beyond 308 is refused. False for a text the server would refuse or that this
// reading does not know.
bool FirebirdReadsNumber(const std::string& AText, double& AValue) {
  const size_t e = AText.find('E');
  const std::string mantissa = AText.substr(0, e);
  const bool negative = !mantissa.empty() && mantissa[0] == '-';
  int64_t exact = 0;
  double gathered = 0;
  int scale = 0;  // decimal places; the value is the digits divided by 10^scale
  bool fraction = false;
  for (size_t i = negative ? 1 : 0; i < mantissa.size(); ++i) {
    const char c = mantissa[i];
    if (c == '.') {
      fraction = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (exact > (INT64_MAX - 9) / 10) return false;
    exact = exact * 10 + (c - '0');
    gathered = gathered * 10. + (c - '0');
    if (fraction) ++scale;
  }
  if (e == std::string::npos) {
    if (scale > 308) return false;
    AValue = static_cast<double>(exact);
    if (scale > 0) AValue /= FirebirdPowerOfTen(scale);
  } else {
    int exponent = 0;
    const char* first = AText.data() + e + 1;
    auto res = std::from_chars(first, AText.data() + AText.size(), exponent);
    if (res.ec != std::errc() || res.ptr != AText.data() + AText.size()) return false;
    scale -= exponent;
    if (std::abs(scale) > 308) return false;
    AValue = gathered;
    if (scale > 0)
      AValue /= FirebirdPowerOfTen(scale);
    else if (scale < 0)
      AValue *= FirebirdPowerOfTen(-scale);
    if (std::isinf(AValue)) return false;
  }
  if (negative) AValue = -AValue;
  return true;
}

// The decimal ADigits * 10^(AExponent - digits + 1) as SQLFloatLiteral lays numbers out: written
// out from 0.00001 to below 10^15 in magnitude, otherwise "d.dddE<exponent>"; trailing zeros of
// the fraction dropped.
std::string LaidOutDecimal(bool ANegative, std::string ADigits, int AExponent, bool AFixed) {
  while (ADigits.size() > 1 && ADigits.back() == '0') ADigits.pop_back();
  const int count = static_cast<int>(ADigits.size());
  std::string text = ANegative ? "-" : "";
  if (!AFixed) {
    text += ADigits.substr(0, 1);
    if (count > 1) text += "." + ADigits.substr(1);
    return text + "E" + std::to_string(AExponent);
  }
  const int integerDigits = AExponent + 1;
  if (integerDigits <= 0) return text + "0." + std::string(-integerDigits, '0') + ADigits;
  if (integerDigits >= count) return text + ADigits + std::string(integerDigits - count, '0');
  return text + ADigits.substr(0, integerDigits) + "." + ADigits.substr(integerDigits);
}

// A text of at most 17 significant digits that the server reads as AValue (finite), or empty:
// the texts with as many digits as AShortest and with 17, each from the correctly rounded
// digits outwards by a few units of the last digit, since the server's own rounding may land
// a neighbour on the value where the nearest decimal misses it.
std::string FirebirdReadableText(double AValue, const std::string& AShortest) {
  int digitCount = 0;
  for (char c : AShortest.substr(0, AShortest.find('E')))
    if (c >= '0' && c <= '9') ++digitCount;
  const double magnitude = std::fabs(AValue);
  const bool fixed = magnitude >= 0.00001 && magnitude < 1e15;
  if (fixed) {
    // Written out, the digits are read as the double nearest them, then divided by 10^scale:
    // look for a double near AValue * 10^scale that gives AValue, with 17 to 19 digits (a 64-bit
    // integer).
    for (int scale = 0; scale <= 22; ++scale) {
      const double scaled = magnitude * FirebirdPowerOfTen(scale);
      if (scaled < 1e16) continue;
      if (scaled >= 9e18) break;
      double candidate = std::nextafter(std::nextafter(scaled, 0.0), 0.0);
      for (int i = 0; i < 5; ++i, candidate = std::nextafter(candidate, INFINITY)) {
        if (candidate / FirebirdPowerOfTen(scale) != magnitude) continue;
        const std::string digits = std::to_string(static_cast<int64_t>(candidate));
        const std::string literal =
            LaidOutDecimal(AValue < 0, digits, static_cast<int>(digits.size()) - 1 - scale, true);
        double read = 0;
        if (FirebirdReadsNumber(literal, read) && read == AValue) return literal;
      }
    }
  }
  for (int digits : {std::min(digitCount, 17), 17}) {
    char buf[64];
    auto res =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, digits - 1);
    const std::string text(buf, res.ptr);
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    const int exponent = std::stoi(text.substr(e + 1));
    const int64_t nearest = std::stoll(mantissa);
    for (int64_t step : {0, 1, -1, 2, -2, 3, -3, 4, -4}) {
      const std::string candidate = std::to_string(nearest + step);
      if (static_cast<int>(candidate.size()) != digits) continue;
      const std::string literal = LaidOutDecimal(AValue < 0, candidate, exponent, fixed);
      double read = 0;
      if (FirebirdReadsNumber(literal, read) && read == AValue) return literal;
    }
  }
  return std::string();
}

// AValue (finite) as the exact product of an integer below 2^53 and a power of two, both of
// which the server computes without rounding.
std::string ExactPowerOfTwoForm(double AValue) {
  int exponent = 0;
  const double fraction = std::frexp(AValue, &exponent);  // AValue = fraction * 2^exponent
  auto integer = static_cast<int64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  while (integer != 0 && integer % 2 == 0) {
    integer /= 2;
    ++exponent;
  }
  return "(" + std::to_string(integer) + "*power(2e0," + std::to_string(exponent) + "))";
}

// A file name as a full path against the current folder. Names of a server's database
// ("host:/path", "host/port:path", "inet://...") are no local files and stay as they are.
std::string FullDatabasePath(const std::string& AName) {
  if (AName.empty() || (AName[0] != '/' && AName.find(':') != std::string::npos)) return AName;
  return std::filesystem::absolute(AName).lexically_normal().string();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TqelDALConnectionFB

TqelDALConnectionFB::TqelDALConnectionFB(TCreateKey AKey, TObject* AOwner)
    : TqelDALConnection(AKey, AOwner) {}

TqelDALConnectionFB::~TqelDALConnectionFB() = default;

void TqelDALConnectionFB::InternalQueryCreate() {
  TqelDALConnection::InternalQueryCreate();
  Fq = DAOQueryCreate();
}

Variant TqelDALConnectionFB::RetrieveIdentityValueAfterInsert(const std::string& AName) {
  Fq->Close();
  Fq->SetSQL("select gen_id(" + AName + ", 0) as Last_ID from RDB$DATABASE");
  Fq->Open();
  return Fq->DataSet().FieldByName("Last_ID")->AsVariant();
}

Variant TqelDALConnectionFB::RetrieveSequenceValue(const std::string& AName) {
  Fq->Close();
  Fq->SetSQL("select next value for " + AName + " as New_ID from RDB$DATABASE");
  Fq->Open();
  return Fq->DataSet().FieldByName("New_ID")->AsVariant();
}

std::string TqelDALConnectionFB::SQLInsertReturningKey(const std::string& AInsertSQL,
                                                       const std::string& AKeyColumn) const {
  return AInsertSQL + "\r\nreturning " + AKeyColumn;
}

void TqelDALConnectionFB::RetrieveTableList(TStringList& a_slTableNames) {
  Fq->Close();
  Fq->SetSQL(
      "select rdb$relation_name as TableName\n"
      "from rdb$relations\n"
      "where rdb$view_blr is null\n"
      "  and (rdb$system_flag is null or rdb$system_flag = 0)");
  Fq->Open();
  TDataSet& ds = Fq->DataSet();
  TField* name = ds.FieldByName("TableName");
  for (; !ds.Eof(); ds.Next()) a_slTableNames.Add(Trim(name->AsString()));
}

std::string TqelDALConnectionFB::CVToString(const Variant& a_vValue) {
  if (a_vValue.VarType() == varDate) {
    // Firebird cannot read a text with a time of day as a DATE ("conversion error from
    // string"), so a date column could be neither compared with nor given a date. A day
    // without time, written as the day alone, is read by DATE and TIMESTAMP columns alike as
    // the same instant.
    const std::string dateTime = CVDateTime(a_vValue.AsDateTime());
    if (dateTime.ends_with(" 00:00:00")) return "'" + CVDate(a_vValue.AsDateTime()) + "'";
    return "'" + dateTime + "'";
  }
  return TqelDALConnection::CVToString(a_vValue);
}

std::string TqelDALConnectionFB::CVToStringForColumn(const Variant& a_vValue,
                                                     TFieldType AColumnType) {
  if (AColumnType == TFieldType::ftBoolean && a_vValue.VarType() == varBoolean)
    return a_vValue.AsBoolean() ? "true" : "false";
  return TqelDALConnection::CVToStringForColumn(a_vValue, AColumnType);
}

std::string TqelDALConnectionFB::CVBoole(bool a_bValue) {
  return a_bValue ? "1" : "0";
}

std::string TqelDALConnectionFB::CVDate(double a_dtDate) {
  return SQLDateText(a_dtDate, "-");
}

std::string TqelDALConnectionFB::CVFloat(double a_nValue) {
  std::string text = SQLFloatLiteral(a_nValue);
  double read = 0;
  if (FirebirdReadsNumber(text, read) && read == a_nValue) return text;
  std::string readable = FirebirdReadableText(a_nValue, text);
  return readable.empty() ? ExactPowerOfTwoForm(a_nValue) : readable;
}

// ---------------------------------------------------------------------------------------------
// TqelDALConnectionFB_IB

TqelDALConnectionFB_IB::TqelDALConnectionFB_IB(TCreateKey AKey, TObject* AOwner)
    : TqelDALConnectionFB(AKey, AOwner) {}

TqelDALConnectionFB_IB::~TqelDALConnectionFB_IB() {
  // The internal query first, then the default transaction, then the database.
  InternalQueryFree();
  FIBTransaction.reset();
  FIBDB.reset();
}

void TqelDALConnectionFB_IB::ComponentsCreate() {
  TqelDALConnectionFB::ComponentsCreate();
  FKeepConnection = false;
  FIBDB = std::make_unique<TIBDatabase>();
  FIBDB->SetLoginPrompt(false);
  FIBTransaction = std::make_unique<TIBTransaction>();
  FIBDB->SetDefaultTransaction(FIBTransaction.get());
}

const TqelDALQueryClass* TqelDALConnectionFB_IB::DAOClass() const {
  return TqelDALQueryFB_IB::StaticClassInfo();
}

void TqelDALConnectionFB_IB::ParametersApply() {
  SetUserName(Parameters().Values("User_Name"));
  SetPassword(Parameters().Values("Password"));
  std::string database = FullDatabasePath(Parameters().Values("Database"));
  Parameters().SetValues("Database", database);
  FIBDB->SetDatabaseName(database);
  FIBDB->SetSQLDialect(StrToInt(Parameters().Values("SQLDialect")));
  LoginParamsApply();
}

void TqelDALConnectionFB_IB::TranStartExecute() {
  // Statements outside a transaction of the connection ran in an automatically started one;
  // its work is committed before the explicit transaction begins.
  if (FIBTransaction->InTransaction()) FIBTransaction->Commit();
  FIBTransaction->StartTransaction();
  FTranAttach = FIBDB->AttachCount();
  // Work its owner has not committed is undone, not committed, when the connection closes or
  // goes away meanwhile.
  FIBTransaction->SetDefaultAction(TTransactionAction::taRollback);
}

void TqelDALConnectionFB_IB::TranCommitExecute() {
  // A COMMIT or ROLLBACK statement of a script may have ended the transaction meanwhile: that
  // was the owner's own decision, and what ran after it (in a transaction the components
  // started) is committed now. Only when the connection was closed meanwhile has the work been
  // undone without the owner's say; a commit must not report it as committed then.
  if (!FIBDB->Connected() || FIBDB->AttachCount() != FTranAttach)
    throw EIBError(
        "Firebird IB TranCommit: die mit TranStart begonnene Transaktion ist nicht mehr aktiv");
  if (FIBTransaction->InTransaction()) FIBTransaction->Commit();
  FIBTransaction->SetDefaultAction(TTransactionAction::taCommit);
}

void TqelDALConnectionFB_IB::TranRollbackExecute(std::exception_ptr) {
  // An ended transaction has nothing left to undo; raising would hide the caller's failure.
  if (FIBTransaction->InTransaction()) FIBTransaction->Rollback();
  FIBTransaction->SetDefaultAction(TTransactionAction::taCommit);
}

void TqelDALConnectionFB_IB::DAOQueryBind(TqelDALQuery& AQuery) {
  try {
    DatasetInit(AQuery.DataSet());
  } catch (...) {
    throw EqelDALConnectionNotSupported(this,
                                        "Firebird IB DAOQueryInit: Ein DAO der Klasse " +
                                            AQuery.ClassName() + " kann nicht verarbeitet werden",
                                        std::current_exception());
  }
}

void TqelDALConnectionFB_IB::DatasetInit(TDataSet& a_ds) {
  auto* query = dynamic_cast<TIBQuery*>(&a_ds);
  if (!query)
    throw EqelDALConnectionNotSupported(
        this, "IB DatasetInit: die Methode darf nur für Datasets der Klasse " +
                  TIBQuery::StaticClassInfo()->ClassName() +
                  " aufgerufen werden. Übergeben wurde ein Dataset der Klasse " + a_ds.ClassName() +
                  ".");
  query->SetDatabase(FIBDB.get());
  query->SetTransaction(FIBTransaction.get());
}

bool TqelDALConnectionFB_IB::DatabaseExistsExecute(const std::string& ADatabaseName) {
  return FileExists(ADatabaseName);
}

void TqelDALConnectionFB_IB::DatabaseCreateExecute(const std::string& ADatabaseName) {
  FIBDB->Close();
  // The create clauses hold the password; they must not stay in the connect parameters,
  // whatever the outcome, or every later Open would fail on them (and report them).
  const std::string oldName = FIBDB->DatabaseName();
  FIBDB->SetDatabaseName(ADatabaseName);
  FIBDB->Params().Clear();
  FIBDB->Params().Add(" user " + QuotedLiteral(UserName()) + " password " +
                      QuotedLiteral(Password()) + " ");
  FIBDB->Params().Add(" page_size 4096 ");
  // UTF8 rather than a single-byte character set: every text of the library is Unicode.
  FIBDB->Params().Add(" default character set utf8 ");
  try {
    FIBDB->CreateDatabase();
  } catch (...) {
    LoginParamsApply();
    // Nothing was created: the connection stays on the database it had.
    FIBDB->SetDatabaseName(oldName);
    throw;
  }
  LoginParamsApply();
}

void TqelDALConnectionFB_IB::DatabaseDropExecute(const std::string& ADatabaseName) {
  if (!FileExists(ADatabaseName)) return;
  FIBDB->Close();
  FIBDB->SetDatabaseName(ADatabaseName);
  LoginParamsApply();
  FIBDB->Open();
  FIBDB->DropDatabase();
}

void TqelDALConnectionFB_IB::LoginParamsApply() {
  FIBDB->Params().Clear();
  FIBDB->Params().SetValues("User_Name", UserName());
  FIBDB->Params().SetValues("Password", Password());
}

void TqelDALConnectionFB_IB::KeepConnectionApply(bool AValue) {
  FKeepConnection = AValue;
}

std::string TqelDALConnectionFB_IB::InitialDatabase() const {
  return Parameters().Values("Database");
}

std::string TqelDALConnectionFB_IB::ActiveDatabase() const {
  return FIBDB->DatabaseName();
}

void TqelDALConnectionFB_IB::SetActiveDatabase(const std::string& AValue) {
  FIBDB->SetDatabaseName(AValue);
}

void TqelDALConnectionFB_IB::Open() {
  FIBDB->Open();
}

void TqelDALConnectionFB_IB::Close() {
  FIBDB->Close();
}
