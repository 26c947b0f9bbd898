#include "platform/ado/ADOQuery.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/rtl/DateTime.h"

QEL_DEFINE_CLASS(TCustomADODataSet, TDataSet, TDataSetClass, nullptr)
QEL_DEFINE_CLASS(TADOQuery, TCustomADODataSet, TDataSetClass, TDataSetClass::Make<TADOQuery>)

namespace {

// SQL Server's own ODBC types, reported by its drivers.
constexpr SQLSMALLINT kSSVariant = -150;
constexpr SQLSMALLINT kSSTime2 = -154;
// Columns wider than this (and those of unknown width) are read piece by piece, row by row.
constexpr SQLULEN kMaxBoundChars = 8000;
// The bound buffers of one block stay below this many bytes.
constexpr size_t kMaxBlockBytes = 4 << 20;

// How a column's buffer becomes a value.
enum class TDecode {
  dText,       // SQL_C_CHAR, the bytes as they are
  dBinary,     // SQL_C_BINARY
  dInteger,    // SQL_C_SBIGINT, 32 bits wide when the value fits (see IntegerValue)
  dBigint,     // SQL_C_SBIGINT
  dBit,        // SQL_C_BIT
  dDouble,     // SQL_C_DOUBLE
  dCurrency,   // decimal text with up to 4 decimals, exact
  dInt64Text,  // decimal text without decimals, exact
  dFloatText,  // decimal text read as a float
  dDate,       // SQL_C_TYPE_DATE
  dTime,       // "hh:mm:ss[.fffffff]" text
  dTimestamp,  // SQL_C_TYPE_TIMESTAMP
};

struct TColumn {
  std::string Name;
  SQLSMALLINT SqlType = 0;
  TFieldType FieldType = TFieldType::ftString;
  int FieldSize = 0;
  bool Required = false;
  TDecode Decode = TDecode::dText;
  SQLSMALLINT CType = SQL_C_CHAR;
  SQLLEN Width = 0;   // bytes of one bound value (with the terminating NUL of texts)
  bool Long = false;  // read with SQLGetData
};

// AWideIntegers: the database holds 64 bits in every integer column, whatever type the driver
// reports for it.
TColumn DescribeColumn(const std::string& AName, SQLSMALLINT AType, SQLULEN ASize,
                       SQLSMALLINT AScale, SQLSMALLINT ANullable, bool AWideIntegers) {
  TColumn c;
  c.Name = AName;
  c.SqlType = AType;
  c.Required = ANullable == SQL_NO_NULLS;
  auto text = [&](TFieldType AMemoType) {
    if (ASize == 0 || ASize > kMaxBoundChars) {
      c.Long = true;
      c.FieldType = AMemoType;
    } else {
      c.FieldType = TFieldType::ftString;
      c.FieldSize = static_cast<int>(ASize);
      // A character of the server's may take up to four bytes of UTF-8.
      c.Width = static_cast<SQLLEN>(ASize) * 4 + 1;
    }
  };
  auto decimalText = [&](TDecode ADecode, TFieldType AType) {
    c.Decode = ADecode;
    c.FieldType = AType;
    c.Width = static_cast<SQLLEN>(std::max<SQLULEN>(ASize, 1)) + 4;  // sign, point, zero, NUL
  };
  switch (AType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
      text(TFieldType::ftMemo);
      break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
      c.Long = true;
      c.FieldType = TFieldType::ftMemo;
      break;
    case SQL_BINARY:
    case SQL_VARBINARY:
      c.Decode = TDecode::dBinary;
      c.CType = SQL_C_BINARY;
      if (ASize == 0 || ASize > kMaxBoundChars) {
        c.Long = true;
        c.FieldType = TFieldType::ftMemo;
      } else {
        c.FieldSize = static_cast<int>(ASize);
        c.Width = static_cast<SQLLEN>(ASize);
      }
      break;
    case SQL_LONGVARBINARY:
      c.Decode = TDecode::dBinary;
      c.CType = SQL_C_BINARY;
      c.Long = true;
      c.FieldType = TFieldType::ftMemo;
      break;
    case SQL_BIT:
      c.Decode = TDecode::dBit;
      c.CType = SQL_C_BIT;
      c.FieldType = TFieldType::ftBoolean;
      c.Width = 1;
      break;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
      if (AWideIntegers) {
        c.Decode = TDecode::dBigint;
        c.CType = SQL_C_SBIGINT;
        c.FieldType = TFieldType::ftLargeint;
        c.Width = sizeof(int64_t);
        break;
      }
      c.Decode = TDecode::dInteger;
      c.CType = SQL_C_SBIGINT;
      c.FieldType = AType == SQL_INTEGER ? TFieldType::ftInteger : TFieldType::ftSmallint;
      c.Width = sizeof(int64_t);
      break;
    case SQL_BIGINT:
      c.Decode = TDecode::dBigint;
      c.CType = SQL_C_SBIGINT;
      c.FieldType = TFieldType::ftLargeint;
      c.Width = sizeof(int64_t);
      break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      c.Decode = TDecode::dDouble;
      c.CType = SQL_C_DOUBLE;
      c.FieldType = TFieldType::ftFloat;
      c.Width = sizeof(double);
      break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      if (ASize <= 18 && AScale == 0)
        decimalText(TDecode::dInt64Text, TFieldType::ftLargeint);
      else if (ASize <= 19 && AScale > 0 && AScale <= 4)  // money is decimal(19, 4)
        decimalText(TDecode::dCurrency, TFieldType::ftCurrency);
      else
        decimalText(TDecode::dFloatText, TFieldType::ftBCD);
      break;
    case SQL_TYPE_DATE:
      c.Decode = TDecode::dDate;
      c.CType = SQL_C_TYPE_DATE;
      c.FieldType = TFieldType::ftDate;
      c.Width = sizeof(SQL_DATE_STRUCT);
      break;
    case SQL_TYPE_TIME:
    case kSSTime2:
      c.Decode = TDecode::dTime;
      c.FieldType = TFieldType::ftTime;
      c.Width = 32;
      break;
    case SQL_TYPE_TIMESTAMP:
      c.Decode = TDecode::dTimestamp;
      c.CType = SQL_C_TYPE_TIMESTAMP;
      c.FieldType = TFieldType::ftDateTime;
      c.Width = sizeof(SQL_TIMESTAMP_STRUCT);
      break;
    case SQL_GUID:
      c.FieldSize = 36;
      c.Width = 37;
      break;
    case kSSVariant:
      c.Long = true;
      c.FieldType = TFieldType::ftMemo;
      break;
    default:
      // Anything else (datetimeoffset, xml, ...) is read as its text.
      text(TFieldType::ftMemo);
      if (c.FieldType == TFieldType::ftString) c.Width = std::max<SQLLEN>(c.Width, 128);
      break;
  }
  return c;
}

// A value of a column the driver reports as a 32-bit integer, fetched as 64 bits: a driver that
// reports wider values so is never cut; they are kept whole as 64-bit variants.
Variant IntegerValue(int64_t AValue) {
  if (AValue >= std::numeric_limits<int32_t>::min() &&
      AValue <= std::numeric_limits<int32_t>::max())
    return Variant(static_cast<int32_t>(AValue));
  return Variant(AValue);
}

// A decimal text as a count of ten-thousandths; false when it is none or too large.
bool ParseCurrency(std::string_view AText, int64_t& AValue) {
  while (!AText.empty() && AText.front() == ' ') AText.remove_prefix(1);
  bool negative = !AText.empty() && AText.front() == '-';
  if (!AText.empty() && (AText.front() == '-' || AText.front() == '+')) AText.remove_prefix(1);
  __int128 value = 0;
  int decimals = -1;
  bool digits = false;
  for (char ch : AText) {
    if (ch == '.' && decimals < 0) {
      decimals = 0;
    } else if (ch >= '0' && ch <= '9') {
      if (decimals >= 4) {
        if (ch != '0') return false;  // more precision than a currency holds
        continue;
      }
      value = value * 10 + (ch - '0');
      if (decimals >= 0) ++decimals;
      digits = true;
      if (value > (static_cast<__int128>(1) << 80)) return false;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  for (int d = std::max(decimals, 0); d < 4; ++d) value *= 10;
  if (negative) value = -value;
  if (value > std::numeric_limits<int64_t>::max() || value < std::numeric_limits<int64_t>::min())
    return false;
  AValue = static_cast<int64_t>(value);
  return true;
}

double DateTimeValue(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond,
                     double ANanoseconds, const std::string& AColumn) {
  TDateTime day = 0;
  if (!TryEncodeDate(AYear, AMonth, ADay, day))
    throw EADOError("Die Spalte " + AColumn + " enthält kein gültiges Datum");
  double frac = (AHour * 3600.0 + AMinute * 60.0 + ASecond + ANanoseconds / 1e9) / 86400.0;
  // Before 1899-12-30 the platform counts the time of day away from zero.
  return day < 0 ? day - frac : day + frac;
}

// "hh:mm:ss[.fffffff]" as a time of day; a date before it ("yyyy-mm-dd hh:mm:ss", as a
// database without a time type holds a bound date-time) is passed over.
double ParseTime(std::string_view AText, const std::string& AColumn) {
  if (AText.size() > 11 && AText[4] == '-' && AText[7] == '-' && AText[10] == ' ')
    AText.remove_prefix(11);
  int h = 0, m = 0, s = 0;
  double frac = 0;
  auto number = [&](int& AValue) {
    auto res = std::from_chars(AText.data(), AText.data() + AText.size(), AValue);
    if (res.ec != std::errc()) return false;
    AText.remove_prefix(static_cast<size_t>(res.ptr - AText.data()));
    return true;
  };
  bool ok = number(h) && !AText.empty() && AText.front() == ':';
  if (ok) {
    AText.remove_prefix(1);
    ok = number(m);
  }
  if (ok && !AText.empty() && AText.front() == ':') {
    AText.remove_prefix(1);
    ok = number(s);
  }
  if (ok && !AText.empty() && AText.front() == '.') {
    double scale = 0.1;
    for (size_t i = 1; i < AText.size() && AText[i] >= '0' && AText[i] <= '9'; ++i) {
      frac += (AText[i] - '0') * scale;
      scale /= 10;
    }
  }
  if (!ok || h > 23 || m > 59 || s > 59)
    throw EADOError("Die Spalte " + AColumn + " enthält keine gültige Uhrzeit");
  return (h * 3600.0 + m * 60.0 + s + frac) / 86400.0;
}

// The value of a column from its bytes (texts without terminator).
Variant DecodeValue(const TColumn& AColumn, const char* AData, SQLLEN ALength) {
  switch (AColumn.Decode) {
    case TDecode::dText:
    case TDecode::dBinary:
      return Variant(std::string(AData, static_cast<size_t>(ALength)));
    case TDecode::dInteger: {
      int64_t v;
      std::memcpy(&v, AData, sizeof v);
      return IntegerValue(v);
    }
    case TDecode::dBigint: {
      int64_t v;
      std::memcpy(&v, AData, sizeof v);
      return Variant(v);
    }
    case TDecode::dBit:
      return Variant(*AData != 0);
    case TDecode::dDouble: {
      double v;
      std::memcpy(&v, AData, sizeof v);
      return Variant(v);
    }
    case TDecode::dCurrency: {
      int64_t v = 0;
      if (!ParseCurrency(std::string_view(AData, static_cast<size_t>(ALength)), v))
        throw EADOError("Der Wert der Spalte " + AColumn.Name +
                        " ist zu groß für ein Währungsfeld (höchstens 922337203685477)");
      return Variant(Currency{v});
    }
    case TDecode::dInt64Text: {
      int64_t v = 0;
      if (!TryStrToInt64(std::string(AData, static_cast<size_t>(ALength)), v))
        throw EADOError("Der Wert der Spalte " + AColumn.Name + " ist keine ganze Zahl");
      return Variant(v);
    }
    case TDecode::dFloatText: {
      double v = 0;
      std::string_view text(AData, static_cast<size_t>(ALength));
      if (!text.empty() && text.front() == '+') text.remove_prefix(1);
      auto res = std::from_chars(text.data(), text.data() + text.size(), v);
      if (res.ec != std::errc())
        throw EADOError("Der Wert der Spalte " + AColumn.Name + " ist keine Zahl");
      return Variant(v);
    }
    case TDecode::dDate: {
      SQL_DATE_STRUCT d;
      std::memcpy(&d, AData, sizeof d);
      return Variant::FromDateTime(DateTimeValue(d.year, d.month, d.day, 0, 0, 0, 0, AColumn.Name));
    }
    case TDecode::dTime:
      return Variant::FromDateTime(
          ParseTime(std::string_view(AData, static_cast<size_t>(ALength)), AColumn.Name));
    case TDecode::dTimestamp: {
      SQL_TIMESTAMP_STRUCT t;
      std::memcpy(&t, AData, sizeof t);
      return Variant::FromDateTime(DateTimeValue(t.year, t.month, t.day, t.hour, t.minute, t.second,
                                                 t.fraction, AColumn.Name));
    }
  }
  return Variant::Null();
}

bool IsVariableCType(SQLSMALLINT ACType) {
  return ACType == SQL_C_CHAR || ACType == SQL_C_BINARY;
}

// ---------------------------------------------------------------------------------------------
// Bound parameters

// The longest text SQL Server's nvarchar parameters take; longer ones go as nvarchar(max).
constexpr SQLULEN kMaxShortText = 4000;
// Microseconds per day: what a date-time of the platform holds (a double of days), no finer.
constexpr double kUnitsPerDay = 86400000000.0;

// One value as it is handed to SQLBindParameter.
struct TParamBuffer {
  SQLSMALLINT CType = SQL_C_CHAR;
  SQLSMALLINT SqlType = SQL_VARCHAR;
  SQLULEN ColumnSize = 1;
  SQLSMALLINT Digits = 0;
  std::vector<char> Data;
  SQLLEN Indicator = SQL_NULL_DATA;
};

[[noreturn]] void RaiseParam(size_t AIndex, const std::string& AText) {
  throw EADOError("Parameter " + std::to_string(AIndex + 1) + ": " + AText);
}

template <class T>
void Store(TParamBuffer& ABuffer, const T& AValue) {
  ABuffer.Data.resize(sizeof AValue);
  std::memcpy(ABuffer.Data.data(), &AValue, sizeof AValue);
  ABuffer.Indicator = static_cast<SQLLEN>(sizeof AValue);
}

// A date-time as the driver's timestamp, to the microsecond. Before 1899-12-30 the platform
// counts the time of day away from zero.
SQL_TIMESTAMP_STRUCT TimestampOf(size_t AIndex, double AValue) {
  if (!std::isfinite(AValue)) RaiseParam(AIndex, "der Wert ist kein gültiges Datum");
  double day = std::trunc(AValue);
  auto units = static_cast<int64_t>(std::llround(std::fabs(AValue - day) * kUnitsPerDay));
  if (units >= static_cast<int64_t>(kUnitsPerDay)) {
    units = 0;
    day += AValue < 0 ? -1 : 1;
  }
  TDateTime date = day;
  int year = 0, month = 0, dayOfMonth = 0;
  if (!IsDateTimeInRange(date))
    RaiseParam(AIndex, "das Datum liegt nicht in den Jahren 1 bis 9999");
  DecodeDate(date, year, month, dayOfMonth);
  SQL_TIMESTAMP_STRUCT ts{};
  ts.year = static_cast<SQLSMALLINT>(year);
  ts.month = static_cast<SQLUSMALLINT>(month);
  ts.day = static_cast<SQLUSMALLINT>(dayOfMonth);
  const int64_t seconds = units / 1000000;
  ts.hour = static_cast<SQLUSMALLINT>(seconds / 3600);
  ts.minute = static_cast<SQLUSMALLINT>(seconds / 60 % 60);
  ts.second = static_cast<SQLUSMALLINT>(seconds % 60);
  ts.fraction = static_cast<SQLUINTEGER>(units % 1000000 * 1000);
  return ts;
}

TParamBuffer ParamBuffer(size_t AIndex, const Variant& AValue) {
  TParamBuffer b;
  if (AValue.IsArray())
    RaiseParam(AIndex, "ein Wert vom Typ " + Variant::TypeName(AValue.VarType()) +
                           " kann nicht gebunden werden");
  switch (AValue.VarType()) {
    case varEmpty:
    case varNull:
      return b;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      b.CType = SQL_C_SBIGINT;
      b.SqlType = SQL_BIGINT;
      b.ColumnSize = 19;
      Store(b, static_cast<SQLBIGINT>(AValue.AsInt64()));
      return b;
    case varCurrency: {
      const std::string text = AValue.AsCurrency().ToText();
      b.SqlType = SQL_DECIMAL;
      b.ColumnSize = 19;
      b.Digits = 4;
      b.Data.assign(text.begin(), text.end());
      b.Indicator = static_cast<SQLLEN>(text.size());
      return b;
    }
    case varSingle:
    case varDouble: {
      const double v = AValue.AsFloat();
      if (!std::isfinite(v))
        RaiseParam(AIndex, "nur endliche Gleitkommazahlen können gebunden werden");
      b.CType = SQL_C_DOUBLE;
      b.SqlType = SQL_DOUBLE;
      b.ColumnSize = 15;
      Store(b, v);
      return b;
    }
    case varBoolean:
      b.CType = SQL_C_BIT;
      b.SqlType = SQL_BIT;
      Store(b, static_cast<unsigned char>(AValue.AsBoolean() ? 1 : 0));
      return b;
    case varDate:
      b.CType = SQL_C_TYPE_TIMESTAMP;
      b.SqlType = SQL_TYPE_TIMESTAMP;
      b.ColumnSize = 26;  // yyyy-mm-dd hh:mm:ss.ffffff
      b.Digits = 6;
      Store(b, TimestampOf(AIndex, AValue.AsDateTime()));
      return b;
    default:
      break;
  }
  const std::string* text = AValue.TextPtr();
  if (!text)
    RaiseParam(AIndex, "ein Wert vom Typ " + Variant::TypeName(AValue.VarType()) +
                           " kann nicht gebunden werden");
  // Characters, not bytes, tell whether the text fits a short parameter.
  SQLULEN characters = 0;
  for (unsigned char c : *text) characters += (c & 0xC0) != 0x80;
  b.SqlType = characters > kMaxShortText ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
  b.ColumnSize = std::max<SQLULEN>(characters, 1);
  b.Data.assign(text->begin(), text->end());
  b.Data.push_back('\0');  // a buffer of its own even for the empty text
  b.Indicator = static_cast<SQLLEN>(text->size());
  return b;
}

}  // namespace

// The statement of an open result, its columns and the arrays one block of rows is fetched into.
struct TCustomADODataSet::TState {
  SQLHSTMT Statement = SQL_NULL_HSTMT;
  std::vector<TColumn> Columns;
  std::vector<int> FieldColumns;  // column index of each field, in field order
  bool InOrder = true;            // FieldColumns ascends (values can be read field by field)
  bool Bound = false;             // columns bound to arrays, fetched a block at a time
  SQLULEN BlockRows = 1;
  SQLULEN Fetched = 0;  // rows of the current block
  SQLULEN Next = 0;     // next row of the current block to deliver
  std::vector<std::vector<char>> Data;
  std::vector<std::vector<SQLLEN>> Indicators;
  std::vector<SQLUSMALLINT> RowStatus;  // of the current block
  std::vector<char> Piece;              // SQLGetData's buffer
  // Statement is the connection's prepared statement of the text (BoundStatement), given back
  // when the result closes; ConnectCount tells the connect it belongs to.
  bool Kept = false;
  unsigned ConnectCount = 0;
  std::vector<TParamBuffer> ParamBuffers;  // the bound values, where the driver reads them
};

TCustomADODataSet::TCustomADODataSet() : FState(std::make_unique<TState>()) {}

TCustomADODataSet::~TCustomADODataSet() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report a failed close; the statement is freed below anyway.
  }
  FreeStatement();
  if (FConnection) FConnection->DataSetDetach(*this);
}

void TCustomADODataSet::SetConnection(TADOConnection* AValue) {
  if (AValue == FConnection) return;
  Close();
  if (FConnection) FConnection->DataSetDetach(*this);
  FConnection = AValue;
  if (FConnection) FConnection->DataSetAttach(*this);
}

void TCustomADODataSet::SetCommandText(const std::string& AValue) {
  Close();
  FCommandText = AValue;
  FParams.clear();
}

void* TCustomADODataSet::BoundStatement() {
  TADOConnection& conn = *FConnection;
  conn.Open();
  const unsigned connect = conn.ConnectCount();
  void* stmt = conn.TakeStatement(FCommandText);
  if (!stmt) stmt = conn.PrepareStatement(FCommandText);
  try {
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumParams(stmt, &count))) conn.RaiseError(SQL_HANDLE_STMT, stmt, "");
    const size_t markers = static_cast<size_t>(std::max<SQLSMALLINT>(count, 0));
    if (FParams.size() != markers)
      throw EADOError("Die SQL-Anweisung hat " + std::to_string(markers) + " Parameter, es " +
                      (FParams.size() == 1
                           ? "wurde aber 1 Wert"
                           : "wurden aber " + std::to_string(FParams.size()) + " Werte") +
                      " übergeben");
    // Every value is checked before the driver sees any.
    std::vector<TParamBuffer>& buffers = FState->ParamBuffers;
    buffers.clear();
    buffers.reserve(markers);
    for (size_t i = 0; i < markers; ++i) buffers.push_back(ParamBuffer(i, FParams[i]));
    for (size_t i = 0; i < markers; ++i) {
      TParamBuffer& b = buffers[i];
      if (!SQL_SUCCEEDED(SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                          b.CType, b.SqlType, b.ColumnSize, b.Digits,
                                          b.Data.empty() ? nullptr : b.Data.data(),
                                          static_cast<SQLLEN>(b.Data.size()), &b.Indicator)))
        conn.RaiseError(SQL_HANDLE_STMT, stmt, "Parameter " + std::to_string(i + 1));
    }
  } catch (...) {
    ReturnStatement(stmt, connect);
    throw;
  }
  return stmt;
}

void TCustomADODataSet::ReturnStatement(void* AStatement, unsigned AConnectCount) {
  if (!AStatement || !FConnection) return;
  if (FConnection->Connected() && AConnectCount == FConnection->ConnectCount()) {
    SQLFreeStmt(AStatement, SQL_CLOSE);
    SQLFreeStmt(AStatement, SQL_UNBIND);
    SQLFreeStmt(AStatement, SQL_RESET_PARAMS);
    // The next user sets its own; these point into this dataset.
    SQLSetStmtAttr(AStatement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    SQLSetStmtAttr(AStatement, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(AStatement, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
  }
  FState->ParamBuffers.clear();
  FConnection->ReturnStatement(FCommandText, AStatement, AConnectCount);
}

TADOConnection& TCustomADODataSet::CheckedConnection() const {
  if (!FConnection) throw EADOError("Der Datenmenge ist keine Verbindung zugeordnet");
  if (Trim(FCommandText).empty()) throw EADOError("Die SQL-Anweisung der Datenmenge ist leer");
  return *FConnection;
}

void* TCustomADODataSet::NewStatement() {
  SQLHDBC dbc = FConnection->Handle();
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
    FConnection->RaiseError(SQL_HANDLE_DBC, dbc, "Anweisung kann nicht angelegt werden");
  return stmt;
}

void TCustomADODataSet::FreeStatement() {
  TState& s = *FState;
  if (s.Statement) {
    if (s.Kept)
      ReturnStatement(s.Statement, s.ConnectCount);
    else
      SQLFreeHandle(SQL_HANDLE_STMT, s.Statement);
    s.Statement = SQL_NULL_HSTMT;
  }
  s.Kept = false;
  s.Fetched = s.Next = 0;
}

void TCustomADODataSet::ExecSQL() {
  Close();
  TADOConnection& conn = CheckedConnection();
  const bool bound = !FParams.empty();
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  try {
    stmt = bound ? BoundStatement() : NewStatement();
  } catch (...) {
    try {
      conn.StatementDone();
    } catch (...) {
      // The failure to prepare is what the caller needs to hear about.
    }
    throw;
  }
  FRowsAffected = -1;
  // The statement is freed (a prepared one given back), and a connection without
  // keep-connection let go, however it ends.
  struct TDone {
    TCustomADODataSet& DataSet;
    TADOConnection& Conn;
    SQLHSTMT Stmt;
    bool Bound;
    unsigned Connect;
    ~TDone() {
      if (Bound)
        DataSet.ReturnStatement(Stmt, Connect);
      else
        SQLFreeHandle(SQL_HANDLE_STMT, Stmt);
      try {
        Conn.StatementDone();
      } catch (...) {
        // The statement's own outcome is what the caller needs to hear about.
      }
    }
  } done{*this, conn, stmt, bound, conn.ConnectCount()};
  TADOConnection::TRunning running(conn, stmt);
  SQLRETURN r = bound ? SQLExecute(stmt)
                      : SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(FCommandText.data()),
                                      static_cast<SQLINTEGER>(FCommandText.size()));
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) conn.RaiseError(SQL_HANDLE_STMT, stmt, "");
  SQLLEN count = -1;
  if (SQL_SUCCEEDED(SQLRowCount(stmt, &count))) FRowsAffected = static_cast<int>(count);
  // Every result of a batch is read to its end: the server reports a failure of a later
  // statement only there.
  for (;;) {
    r = SQLMoreResults(stmt);
    if (r == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(r)) conn.RaiseError(SQL_HANDLE_STMT, stmt, "");
  }
}

void TCustomADODataSet::Prepare() {
  TADOConnection& conn = CheckedConnection();
  SQLHSTMT stmt = NewStatement();
  struct TDone {
    TADOConnection& Conn;
    SQLHSTMT Stmt;
    ~TDone() {
      SQLFreeHandle(SQL_HANDLE_STMT, Stmt);
      try {
        Conn.StatementDone();
      } catch (...) {
        // The outcome of the prepare is what the caller needs to hear about.
      }
    }
  } done{conn, stmt};
  if (!SQL_SUCCEEDED(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(FCommandText.data()),
                                static_cast<SQLINTEGER>(FCommandText.size()))))
    conn.RaiseError(SQL_HANDLE_STMT, stmt, "");
  // Drivers that defer the prepare (FreeTDS) ask the server when the result is described.
  SQLSMALLINT count = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(stmt, &count))) conn.RaiseError(SQL_HANDLE_STMT, stmt, "");
}

void TCustomADODataSet::InternalOpen() {
  TADOConnection& conn = CheckedConnection();
  TState& s = *FState;
  FreeStatement();
  const bool bound = !FParams.empty();
  try {
    if (bound) {
      s.Statement = BoundStatement();
      s.ConnectCount = conn.ConnectCount();
      s.Kept = true;
    } else {
      s.Statement = NewStatement();
    }
    SQLRETURN r = [&] {
      TADOConnection::TRunning running(conn, s.Statement);
      return bound ? SQLExecute(s.Statement)
                   : SQLExecDirect(s.Statement, reinterpret_cast<SQLCHAR*>(FCommandText.data()),
                                   static_cast<SQLINTEGER>(FCommandText.size()));
    }();
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) conn.RaiseError(SQL_HANDLE_STMT, s.Statement, "");
    // Results without columns before the first one with columns are passed over.
    SQLSMALLINT count = 0;
    for (;;) {
      if (!SQL_SUCCEEDED(SQLNumResultCols(s.Statement, &count)))
        conn.RaiseError(SQL_HANDLE_STMT, s.Statement, "");
      if (count > 0) break;
      r = SQLMoreResults(s.Statement);
      if (r == SQL_NO_DATA)
        throw EADOError(
            "Die SQL-Anweisung liefert keine Datenmenge; sie wird mit ExecSQL ausgeführt");
      if (!SQL_SUCCEEDED(r)) conn.RaiseError(SQL_HANDLE_STMT, s.Statement, "");
    }
    s.Columns.clear();
    size_t rowBytes = 0;
    bool anyLong = false;
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
      SQLCHAR name[512];
      SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = SQL_NULLABLE_UNKNOWN;
      SQLULEN size = 0;
      if (!SQL_SUCCEEDED(SQLDescribeCol(s.Statement, i, name, sizeof name, &nameLength, &type,
                                        &size, &scale, &nullable)))
        conn.RaiseError(SQL_HANDLE_STMT, s.Statement, "");
      nameLength = std::min<SQLSMALLINT>(nameLength, sizeof name - 1);
      std::string columnName(reinterpret_cast<const char*>(name), static_cast<size_t>(nameLength));
      if (columnName.empty()) columnName = "COLUMN" + std::to_string(i);
      TColumn c = DescribeColumn(columnName, type, size, scale, nullable, conn.WideIntegers());
      // Equal names (two tables' ID) stay apart as NAME, NAME_1, NAME_2, ...
      for (int n = 1;; ++n) {
        bool taken = false;
        for (const TColumn& other : s.Columns) taken = taken || SameText(other.Name, c.Name);
        if (!taken) break;
        c.Name = columnName + "_" + std::to_string(n);
      }
      anyLong = anyLong || c.Long;
      rowBytes += static_cast<size_t>(c.Width) + sizeof(SQLLEN);
      s.Columns.push_back(std::move(c));
    }
    FieldDefs().Clear();
    for (const TColumn& c : s.Columns)
      FieldDefs().Add(c.Name, c.FieldType, c.FieldSize, c.Required);
    const bool ownFields = Fields().Count() > 0;
    TDataSet::InternalOpen();
    s.FieldColumns.clear();
    s.InOrder = true;
    for (int i = 0; i < Fields().Count(); ++i) {
      int column = ownFields ? FieldDefs().IndexOf(Fields()[i]->FieldName()) : i;
      if (column < 0)
        throw EADOError("Das Feld " + Fields()[i]->FieldName() +
                        " ist nicht in der Ergebnismenge der Abfrage");
      s.InOrder = s.InOrder && (s.FieldColumns.empty() || column > s.FieldColumns.back());
      s.FieldColumns.push_back(column);
    }
    // A row holding a column of unlimited size is read value by value; all others are fetched
    // in blocks into arrays bound once.
    s.Bound = !anyLong;
    s.Data.clear();
    s.Indicators.clear();
    if (s.Bound) {
      SQLULEN rows = static_cast<SQLULEN>(std::clamp<size_t>(
          kMaxBlockBytes / std::max<size_t>(rowBytes, 1), 1, static_cast<size_t>(FBlockSize)));
      SQLSetStmtAttr(s.Statement, SQL_ATTR_ROW_BIND_TYPE,
                     reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
      if (!SQL_SUCCEEDED(SQLSetStmtAttr(s.Statement, SQL_ATTR_ROW_ARRAY_SIZE,
                                        reinterpret_cast<SQLPOINTER>(rows), 0)))
        rows = 1;
      // A driver may have chosen another size.
      SQLULEN actual = rows;
      if (SQL_SUCCEEDED(
              SQLGetStmtAttr(s.Statement, SQL_ATTR_ROW_ARRAY_SIZE, &actual, 0, nullptr)) &&
          actual >= 1)
        rows = actual;
      s.BlockRows = rows;
      SQLSetStmtAttr(s.Statement, SQL_ATTR_ROWS_FETCHED_PTR, &s.Fetched, 0);
      s.RowStatus.assign(rows, SQL_ROW_SUCCESS);
      SQLSetStmtAttr(s.Statement, SQL_ATTR_ROW_STATUS_PTR, s.RowStatus.data(), 0);
      s.Data.resize(s.Columns.size());
      s.Indicators.resize(s.Columns.size());
      for (size_t i = 0; i < s.Columns.size(); ++i) {
        const TColumn& c = s.Columns[i];
        s.Data[i].assign(static_cast<size_t>(c.Width) * rows, 0);
        s.Indicators[i].assign(rows, 0);
        if (!SQL_SUCCEEDED(SQLBindCol(s.Statement, static_cast<SQLUSMALLINT>(i + 1), c.CType,
                                      s.Data[i].data(), c.Width, s.Indicators[i].data())))
          conn.RaiseError(SQL_HANDLE_STMT, s.Statement, "");
      }
    } else {
      s.BlockRows = 1;
      s.Piece.resize(65536);
    }
    s.Fetched = s.Next = 0;
  } catch (...) {
    FreeStatement();
    try {
      conn.StatementDone();
    } catch (...) {
      // The failure of the open is what the caller needs to hear about.
    }
    throw;
  }
  conn.DataSetOpened();
  FCountedOpen = true;
}

void TCustomADODataSet::InternalClose() {
  FreeStatement();
  if (FCountedOpen) {
    FCountedOpen = false;
    if (FConnection) FConnection->DataSetClosed();
  }
}

void TCustomADODataSet::ConnectionClosing() {
  FreeStatement();
  if (FCountedOpen) {
    FCountedOpen = false;
    --FConnection->FOpenDataSets;
  }
  Close();
}

void TCustomADODataSet::ConnectionFreed() {
  ConnectionClosing();
  FConnection = nullptr;
}

bool TCustomADODataSet::FetchRow(std::vector<Variant>& ARow) {
  try {
    return FetchStatementRow(ARow);
  } catch (...) {
    // A failed read ends the result: its statement is freed at once rather than left with a
    // cursor in the middle of its rows. The dataset keeps the failure itself.
    FreeStatement();
    throw;
  }
}

bool TCustomADODataSet::FetchStatementRow(std::vector<Variant>& ARow) {
  TState& s = *FState;
  if (!s.Statement) return false;
  TADOConnection& conn = *FConnection;
  if (s.Next >= s.Fetched) {
    s.Next = 0;
    s.Fetched = 0;
    SQLRETURN r = [&] {
      TADOConnection::TRunning running(conn, s.Statement);
      return s.Bound ? SQLFetchScroll(s.Statement, SQL_FETCH_NEXT, 0) : SQLFetch(s.Statement);
    }();
    if (r == SQL_NO_DATA) {
      FreeStatement();
      return false;
    }
    if (!SQL_SUCCEEDED(r)) conn.RaiseError(SQL_HANDLE_STMT, s.Statement, "");
    // A row the driver could not deliver (a value that does not convert) fails the fetch
    // rather than arrive with whatever its buffers hold.
    if (r == SQL_SUCCESS_WITH_INFO && s.Bound)
      for (SQLULEN i = 0; i < s.Fetched; ++i)
        if (s.RowStatus[i] == SQL_ROW_ERROR) conn.RaiseError(SQL_HANDLE_STMT, s.Statement, "");
    if (!s.Bound) s.Fetched = 1;
    if (s.Fetched == 0) {
      FreeStatement();
      return false;
    }
  }
  const SQLULEN row = s.Next++;
  if (s.Bound) {
    // The common values straight from the arrays; the rest (and texts longer than their
    // buffer) through ReadValue.
    for (int column : s.FieldColumns) {
      const auto i = static_cast<size_t>(column);
      const TColumn& c = s.Columns[i];
      const SQLLEN length = s.Indicators[i][row];
      const char* data = s.Data[i].data() + row * static_cast<SQLULEN>(c.Width);
      if (length == SQL_NULL_DATA) {
        ARow.emplace_back(Variant::Null());
        continue;
      }
      switch (c.Decode) {
        case TDecode::dText:
          if (length != SQL_NO_TOTAL && length < c.Width) {
            ARow.emplace_back(std::string(data, static_cast<size_t>(length)));
            continue;
          }
          break;
        case TDecode::dInteger: {
          int64_t v;
          std::memcpy(&v, data, sizeof v);
          ARow.push_back(IntegerValue(v));
          continue;
        }
        case TDecode::dBigint: {
          int64_t v;
          std::memcpy(&v, data, sizeof v);
          ARow.emplace_back(v);
          continue;
        }
        case TDecode::dDouble: {
          double v;
          std::memcpy(&v, data, sizeof v);
          ARow.emplace_back(v);
          continue;
        }
        default:
          break;
      }
      ARow.push_back(ReadValue(i, row));
    }
  } else if (s.InOrder) {
    for (int column : s.FieldColumns) ARow.push_back(ReadValue(static_cast<size_t>(column), row));
  } else {
    // Unbound columns are read in ascending order, as every driver allows.
    std::vector<Variant> values;
    values.reserve(s.Columns.size());
    for (size_t column = 0; column < s.Columns.size(); ++column)
      values.push_back(ReadValue(column, row));
    for (int column : s.FieldColumns) ARow.push_back(values[static_cast<size_t>(column)]);
  }
  return true;
}

Variant TCustomADODataSet::ReadValue(size_t AColumn, unsigned long ARow) {
  TState& s = *FState;
  TADOConnection& conn = *FConnection;
  const TColumn& c = s.Columns[AColumn];
  if (s.Bound) {
    const SQLLEN length = s.Indicators[AColumn][ARow];
    if (length == SQL_NULL_DATA) return Variant::Null();
    const char* data = s.Data[AColumn].data() + ARow * static_cast<SQLULEN>(c.Width);
    if (!IsVariableCType(c.CType)) return DecodeValue(c, data, c.Width);
    const SQLLEN room = c.CType == SQL_C_CHAR ? c.Width - 1 : c.Width;
    if (length != SQL_NO_TOTAL && length <= room) return DecodeValue(c, data, length);
    // The value is longer than the column declares (a database that does not hold its
    // columns to their width): the row is positioned and the whole value read.
    if (!SQL_SUCCEEDED(SQLSetPos(s.Statement, static_cast<SQLSETPOSIROW>(ARow + 1), SQL_POSITION,
                                 SQL_LOCK_NO_CHANGE)))
      conn.RaiseError(SQL_HANDLE_STMT, s.Statement,
                      "Der Wert der Spalte " + c.Name + " ist länger als die Spalte");
    if (s.Piece.empty()) s.Piece.resize(65536);
  }
  // Read piece by piece.
  const auto number = static_cast<SQLUSMALLINT>(AColumn + 1);
  std::string value;
  for (;;) {
    SQLLEN length = 0;
    SQLRETURN r = SQLGetData(s.Statement, number, c.CType, s.Piece.data(),
                             static_cast<SQLLEN>(s.Piece.size()), &length);
    if (r == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(r)) conn.RaiseError(SQL_HANDLE_STMT, s.Statement, "");
    if (length == SQL_NULL_DATA) return Variant::Null();
    if (!IsVariableCType(c.CType)) return DecodeValue(c, s.Piece.data(), c.Width);
    const SQLLEN room = static_cast<SQLLEN>(s.Piece.size()) - (c.CType == SQL_C_CHAR ? 1 : 0);
    const bool more = length == SQL_NO_TOTAL || length > room;
    value.append(s.Piece.data(), static_cast<size_t>(more ? room : length));
    if (!more) break;
  }
  return DecodeValue(c, value.data(), static_cast<SQLLEN>(value.size()));
}

TStringList TADOQuery::SQL() const {
  TStringList lines;
  lines.SetText(CommandText());
  return lines;
}
