#include "platform/pq/PQQuery.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"

QEL_DEFINE_CLASS(TPQQuery, TDataSet, TDataSetClass, TDataSetClass::Make<TPQQuery>)

namespace {

// Type OIDs of the server's built-in types (pg_type.oid; fixed since the catalogue began).
enum : Oid {
  oidBool = 16,
  oidBytea = 17,
  oidChar = 18,
  oidName = 19,
  oidInt8 = 20,
  oidInt2 = 21,
  oidInt4 = 23,
  oidText = 25,
  oidOid = 26,
  oidFloat4 = 700,
  oidFloat8 = 701,
  oidBpchar = 1042,
  oidVarchar = 1043,
  oidDate = 1082,
  oidTime = 1083,
  oidTimestamp = 1114,
  oidTimestampTZ = 1184,
  oidNumeric = 1700,
};

// How a column's text becomes a value; chosen once per column when the result is described.
enum class TDecode {
  dText,
  dBpchar,  // trailing blanks (the type's padding) removed
  dInteger,
  dLargeint,
  dCurrency,
  dFloat,
  dDate,
  dTime,
  dTimestamp,
  dBoolean,
  dBytea,
};

struct TColumn {
  std::string Name;
  TDecode Decode;
  TFieldType FieldType;
  int Size = 0;
};

TColumn DescribeColumn(const pg_result* AResult, int AIndex) {
  TColumn c;
  c.Name = PQfname(AResult, AIndex);
  const Oid type = PQftype(AResult, AIndex);
  const int mod = PQfmod(AResult, AIndex);
  switch (type) {
    case oidBool:
      c.Decode = TDecode::dBoolean;
      c.FieldType = TFieldType::ftBoolean;
      break;
    case oidBytea:
      c.Decode = TDecode::dBytea;
      c.FieldType = TFieldType::ftMemo;
      break;
    case oidInt2:
      c.Decode = TDecode::dInteger;
      c.FieldType = TFieldType::ftSmallint;
      break;
    case oidInt4:
      c.Decode = TDecode::dInteger;
      c.FieldType = TFieldType::ftInteger;
      break;
    case oidInt8:
    case oidOid:
      c.Decode = TDecode::dLargeint;
      c.FieldType = TFieldType::ftLargeint;
      break;
    case oidFloat4:
    case oidFloat8:
      c.Decode = TDecode::dFloat;
      c.FieldType = TFieldType::ftFloat;
      break;
    case oidNumeric: {
      // The type modifier holds precision and scale; -1 when none was declared.
      const int precision = mod >= 4 ? ((mod - 4) >> 16) & 0xffff : -1;
      const int scale = mod >= 4 ? (mod - 4) & 0xffff : -1;
      c.Decode = TDecode::dFloat;
      c.FieldType = TFieldType::ftFloat;
      if (precision > 0 && precision <= 18 && scale == 0) {
        c.Decode = precision <= 9 ? TDecode::dInteger : TDecode::dLargeint;
        c.FieldType = precision <= 4   ? TFieldType::ftSmallint
                      : precision <= 9 ? TFieldType::ftInteger
                                       : TFieldType::ftLargeint;
      } else if (precision > 0 && precision <= 18 && scale >= 1 && scale <= 4) {
        c.Decode = TDecode::dCurrency;
        c.FieldType = TFieldType::ftCurrency;
      }
      break;
    }
    case oidDate:
      c.Decode = TDecode::dDate;
      c.FieldType = TFieldType::ftDate;
      break;
    case oidTime:
      c.Decode = TDecode::dTime;
      c.FieldType = TFieldType::ftTime;
      break;
    case oidTimestamp:
    case oidTimestampTZ:
      c.Decode = TDecode::dTimestamp;
      c.FieldType = TFieldType::ftDateTime;
      break;
    case oidBpchar:
      c.Decode = TDecode::dBpchar;
      c.FieldType = TFieldType::ftString;
      c.Size = mod >= 4 ? mod - 4 : 1;
      break;
    case oidVarchar:
    case oidText:
      c.Decode = TDecode::dText;
      c.FieldType = mod >= 4 ? TFieldType::ftString : TFieldType::ftMemo;
      c.Size = mod >= 4 ? mod - 4 : 0;
      break;
    case oidChar:
    case oidName:
    default:
      // Every other type as the server writes it (uuid, json, interval, ...).
      c.Decode = TDecode::dText;
      c.FieldType = TFieldType::ftString;
      c.Size = type == oidChar ? 1 : type == oidName ? 63 : 0;
      break;
  }
  return c;
}

[[noreturn]] void BadValue(const TColumn& AColumn, std::string_view AText) {
  throw EPQError("Der Wert \"" + std::string(AText) + "\" der Spalte " + AColumn.Name +
                 " kann nicht gelesen werden");
}

int64_t ParseInteger(const TColumn& AColumn, std::string_view AText) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), v);
  if (ec != std::errc() || end != AText.data() + AText.size()) BadValue(AColumn, AText);
  return v;
}

double ParseFloat(const TColumn& AColumn, std::string_view AText) {
  double v = 0;
  auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), v);
  if (ec != std::errc() || end != AText.data() + AText.size()) BadValue(AColumn, AText);
  return v;
}

// An exact decimal with at most four decimals as currency (ten-thousandths).
Currency ParseCurrency(const TColumn& AColumn, std::string_view AText) {
  const char* p = AText.data();
  const char* e = p + AText.size();
  bool negative = p < e && *p == '-';
  if (negative) ++p;
  int64_t v = 0;
  int decimals = -1;
  constexpr int64_t limit = std::numeric_limits<int64_t>::max() / 10;
  for (; p < e; ++p) {
    if (*p == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (*p < '0' || *p > '9' || decimals == 4 || v > limit) BadValue(AColumn, AText);
    v = v * 10 + (*p - '0');
    if (decimals >= 0) ++decimals;
  }
  for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) {
    if (v > limit)
      throw EPQError("Der Wert der Spalte " + AColumn.Name +
                     " ist zu groß für ein Währungsfeld (höchstens 922337203685477)");
    v *= 10;
  }
  return Currency{negative ? -v : v};
}

int Digits(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

// A date or time stamp the server holds but the platform cannot (years of more than four
// digits, BC, infinity) is named as such, in the server's own form the user recognises.
void CheckDateInRange(const TColumn& AColumn, std::string_view AText) {
  size_t digits = 0;
  while (digits < AText.size() && AText[digits] >= '0' && AText[digits] <= '9') ++digits;
  const bool longYear = digits > 4 && digits < AText.size() && AText[digits] == '-';
  if (longYear || AText.ends_with(" BC") || AText == "infinity" || AText == "-infinity")
    throw EPQError("Das Datum " + std::string(AText) + " der Spalte " + AColumn.Name +
                   " liegt außerhalb des unterstützten Bereichs 0001-01-01 bis 9999-12-31");
}

// "yyyy-mm-dd" as the platform's day number; years of more digits, BC and infinity raise.
double ParseDate(const TColumn& AColumn, std::string_view AText) {
  CheckDateInRange(AColumn, AText);
  if (AText.size() < 10 || AText[4] != '-' || AText[7] != '-') BadValue(AColumn, AText);
  const int y = Digits(AText.data(), 4), m = Digits(AText.data() + 5, 2),
            d = Digits(AText.data() + 8, 2);
  TDateTime date = 0;
  if (y < 1 || m < 0 || d < 0 || !TryEncodeDate(y, m, d, date)) BadValue(AColumn, AText);
  return date;
}

// "hh:mm:ss[.ffffff]" as the fraction of a day ("24:00:00" is a whole day); anything after
// the time (a zone offset) is left to the caller.
double ParseTime(const TColumn& AColumn, std::string_view AText, size_t& AUsed) {
  if (AText.size() < 8 || AText[2] != ':' || AText[5] != ':') BadValue(AColumn, AText);
  const int h = Digits(AText.data(), 2), n = Digits(AText.data() + 3, 2),
            s = Digits(AText.data() + 6, 2);
  if (h < 0 || h > 24 || n < 0 || n > 59 || s < 0 || s > 59) BadValue(AColumn, AText);
  size_t i = 8;
  double micro = 0;
  if (i < AText.size() && AText[i] == '.') {
    double scale = 100000;
    for (++i; i < AText.size() && AText[i] >= '0' && AText[i] <= '9'; ++i, scale /= 10)
      micro += (AText[i] - '0') * scale;
  }
  AUsed = i;
  return ((h * 3600.0 + n * 60.0 + s) * 1e6 + micro) / 86400e6;
}

std::string DecodeBytea(const TColumn& AColumn, std::string_view AText) {
  if (AText.size() < 2 || AText[0] != '\\' || AText[1] != 'x' || AText.size() % 2 != 0)
    BadValue(AColumn, AText.substr(0, 16));
  auto nibble = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    BadValue(AColumn, AText.substr(0, 16));
  };
  std::string bytes;
  bytes.resize((AText.size() - 2) / 2);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(nibble(AText[2 + 2 * i]) << 4 | nibble(AText[3 + 2 * i]));
  return bytes;
}

[[noreturn]] void BadParam(size_t AIndex, const std::string& AText) {
  throw EPQError("Parameter " + std::to_string(AIndex + 1) + ": " + AText);
}

std::string FloatText(double AValue) {
  // The float types' (and numeric's) own words; no number text stands for these.
  if (std::isnan(AValue)) return "NaN";
  if (std::isinf(AValue)) return AValue > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, AValue);
  return std::string(buf, res.ptr);
}

// "yyyy-mm-dd hh:mm:ss.ffffff"; the time of day counts away from zero before day 0, as the
// platform's values do. A value that rounds to the next midnight keeps the last microsecond
// of its own day, since the date is written apart from the time.
std::string DateTimeText(size_t AIndex, double AValue) {
  if (!IsDateTimeInRange(AValue)) {
    try {
      CheckDateTimeRange(AValue);
    } catch (const std::exception& e) {
      BadParam(AIndex, e.what());
    }
  }
  int y = 0, m = 0, d = 0;
  DecodeDate(AValue, y, m, d);
  constexpr int64_t microPerDay = 86400LL * 1000000;
  const double day = std::fabs(AValue - std::trunc(AValue));
  const int64_t micro =
      std::min<int64_t>(std::llround(day * static_cast<double>(microPerDay)), microPerDay - 1);
  const int64_t seconds = micro / 1000000;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06d", y, m, d,
                static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60), static_cast<int>(micro % 1000000));
  return buf;
}

// The texts of bound values: a text value is borrowed from its variant (a long text is not
// copied), the others are made here.
struct TBoundTexts {
  std::vector<std::string> Made;
  TPQValues Values;
};

TBoundTexts BoundTexts(const std::vector<Variant>& AParams) {
  TBoundTexts bound;
  // Sized once: the values point into these strings.
  bound.Made.resize(AParams.size());
  bound.Values.resize(AParams.size(), nullptr);
  for (size_t i = 0; i < AParams.size(); ++i) {
    const Variant& v = AParams[i];
    std::string& made = bound.Made[i];
    if (v.IsNull() || v.IsEmpty()) continue;
    if (const std::string* text = v.TextPtr(); text && v.IsString()) {
      // libpq sends a value up to its first NUL, and no text type of the server holds one.
      if (text->find('\0') != std::string::npos)
        BadParam(i, "der Text enthält ein NUL-Zeichen; der Server würde ihn dort abschneiden");
      bound.Values[i] = text->c_str();
      continue;
    }
    switch (v.VarType()) {
      case varBoolean:
        // Read as true / false by a boolean column, as the number by an integer column.
        made = v.AsBoolean() ? "1" : "0";
        break;
      case varSmallint:
      case varInteger:
      case varShortInt:
      case varByte:
      case varWord:
      case varLongWord:
      case varInt64:
        made = std::to_string(v.AsInt64());
        break;
      case varSingle:
      case varDouble:
        made = FloatText(v.AsFloat());
        break;
      case varCurrency:
        made = v.AsCurrency().ToText();
        break;
      case varDate:
        made = DateTimeText(i, v.AsDateTime());
        break;
      default:
        BadParam(i, "ein Wert vom Typ " + Variant::TypeName(v.VarType()) +
                        " kann nicht gebunden werden");
    }
    bound.Values[i] = made.c_str();
  }
  return bound;
}

}  // namespace

// The result being read: the current result of the client library (one row in single-row
// mode, all rows otherwise) and the position of its next row.
struct TPQQuery::TState {
  TPQResult Result;
  int Row = 0;
  bool Streaming = false;  // more results are waiting on the connection
  // The statement began inside a transaction block, which a cancel would fail as a whole.
  bool InBlock = false;
  std::vector<TColumn> Columns;
  std::vector<int> FieldColumns;  // column index of each field, in field order

  void Decode(std::vector<Variant>& ARow) {
    const pg_result* r = Result.get();
    for (int column : FieldColumns) {
      if (PQgetisnull(r, Row, column)) {
        ARow.push_back(Variant::Null());
        continue;
      }
      const TColumn& c = Columns[column];
      std::string_view text(PQgetvalue(r, Row, column),
                            static_cast<size_t>(PQgetlength(r, Row, column)));
      switch (c.Decode) {
        case TDecode::dText:
          ARow.emplace_back(std::string(text));
          break;
        case TDecode::dBpchar: {
          size_t len = text.size();
          while (len > 0 && text[len - 1] == ' ') --len;
          ARow.emplace_back(std::string(text.substr(0, len)));
          break;
        }
        case TDecode::dInteger:
          ARow.emplace_back(static_cast<int32_t>(ParseInteger(c, text)));
          break;
        case TDecode::dLargeint:
          ARow.emplace_back(ParseInteger(c, text));
          break;
        case TDecode::dCurrency:
          ARow.emplace_back(ParseCurrency(c, text));
          break;
        case TDecode::dFloat:
          ARow.emplace_back(ParseFloat(c, text));
          break;
        case TDecode::dDate:
          // Anything after the day ("BC") would change the date, not decorate it.
          CheckDateInRange(c, text);
          if (text.size() != 10) BadValue(c, text);
          ARow.push_back(Variant::FromDateTime(ParseDate(c, text)));
          break;
        case TDecode::dTime: {
          size_t used = 0;
          ARow.push_back(Variant::FromDateTime(ParseTime(c, text, used)));
          if (used != text.size()) BadValue(c, text);
          break;
        }
        case TDecode::dTimestamp: {
          double days = ParseDate(c, text);
          if (text.size() < 19 || text[10] != ' ') BadValue(c, text);
          size_t used = 0;
          double frac = ParseTime(c, text.substr(11), used);
          // Only a zone offset may follow (timestamptz); " BC" may not.
          if (11 + used != text.size() && text[11 + used] != '+' && text[11 + used] != '-')
            BadValue(c, text);
          // Before 1899-12-30 the platform counts the time of day away from zero.
          ARow.push_back(Variant::FromDateTime(days < 0 ? days - frac : days + frac));
          break;
        }
        case TDecode::dBoolean:
          ARow.emplace_back(text == "t");
          break;
        case TDecode::dBytea:
          ARow.emplace_back(DecodeBytea(c, text));
          break;
      }
    }
    ++Row;
  }
};

TPQQuery::TPQQuery() : FState(std::make_unique<TState>()) {}

TPQQuery::~TPQQuery() {
  try {
    Close();
  } catch (...) {
    // Reading the rest of a result may fail with its connection; a destructor cannot report it.
  }
  SetConnection(nullptr);
}

void TPQQuery::SetConnection(TPQConnection* AValue) {
  if (AValue == FConnection) return;
  Close();
  if (FConnection) FConnection->RemoveClient(this);
  FConnection = AValue;
  if (FConnection) FConnection->AddClient(this);
}

void TPQQuery::SetSQL(const std::string& AText) {
  Close();
  FSQLText = AText;
  FParams.clear();
}

TPQConnection& TPQQuery::CheckConnection() const {
  if (!FConnection) throw EPQError("Der Abfrage ist keine PostgreSQL-Verbindung zugeordnet");
  FConnection->CheckActive();
  return *FConnection;
}

bool TPQQuery::Streaming() const {
  return FState->Streaming;
}

TPQResult TPQQuery::Drain() {
  TPQResult failed;
  while (pg_result* raw = PQgetResult(FConnection->Handle())) {
    TPQResult result(raw);
    ExecStatusType status = PQresultStatus(raw);
    if (!failed && status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE &&
        status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY)
      failed = std::move(result);
  }
  return failed;
}

void TPQQuery::EndStream() {
  FState->Streaming = false;
  if (FConnection) FConnection->Release(this);
}

void TPQQuery::InternalOpen() {
  TPQConnection& connection = CheckConnection();
  TPQConnection::CheckText(FSQLText);
  const TBoundTexts bound = BoundTexts(FParams);
  connection.Claim(this);
  TState& s = *FState;
  pg_conn* h = connection.Handle();
  s.InBlock = connection.InTransaction();
  TPQConnection::TRunning running(connection);
  try {
    connection.Send(FSQLText, bound.Values, "PostgreSQL Open");
  } catch (...) {
    connection.Release(this);
    throw;
  }
  s.Streaming = true;
  PQsetSingleRowMode(h);
  TPQResult first(PQgetResult(h));
  ExecStatusType status = first ? PQresultStatus(first.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_SINGLE_TUPLE) {
    TPQResult failed = Drain();
    EndStream();
    if (status != PGRES_TUPLES_OK) {
      if (status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY)
        throw EPQError(
            "Die SQL-Anweisung liefert keine Datenmenge; sie wird mit ExecSQL ausgeführt");
      connection.RaiseResultError(first.get(), "PostgreSQL Open");
    }
    if (failed) connection.RaiseResultError(failed.get(), "PostgreSQL Open");
  }
  std::vector<TColumn> columns;
  const int count = PQnfields(first.get());
  for (int i = 0; i < count; ++i) {
    TColumn c = DescribeColumn(first.get(), i);
    // Equal names (two tables' id) stay apart as name, name_1, name_2, ...
    const std::string base = c.Name;
    for (int n = 1;; ++n) {
      bool taken = false;
      for (const TColumn& other : columns) taken = taken || SameText(other.Name, c.Name);
      if (!taken) break;
      c.Name = base + "_" + std::to_string(n);
    }
    columns.push_back(std::move(c));
  }
  s.Columns = std::move(columns);
  s.Result = std::move(first);
  s.Row = 0;
  FieldDefs().Clear();
  for (const TColumn& c : s.Columns) FieldDefs().Add(c.Name, c.FieldType, c.Size, false);
  const bool ownFields = Fields().Count() > 0;
  try {
    TDataSet::InternalOpen();
    s.FieldColumns.clear();
    for (int i = 0; i < Fields().Count(); ++i) {
      int column = ownFields ? FieldDefs().IndexOf(Fields()[i]->FieldName()) : i;
      if (column < 0)
        throw EPQError("Das Feld " + Fields()[i]->FieldName() +
                       " ist nicht in der Ergebnismenge der Abfrage");
      s.FieldColumns.push_back(column);
    }
  } catch (...) {
    InternalClose();
    throw;
  }
}

void TPQQuery::InternalClose() {
  TState& s = *FState;
  if (s.Streaming && FConnection && FConnection->Handle()) {
    // The rows nobody asked for are not produced: the server stops the statement, and what
    // it sent before is dropped; the connection takes no other command before that. Inside a
    // transaction block the cancel would fail the whole transaction, so there the rest is
    // read and dropped instead.
    if (!s.InBlock) FConnection->CancelCommand();
    Drain();
  }
  EndStream();
  s.Result.reset();
}

bool TPQQuery::FetchRow(std::vector<Variant>& ARow) {
  try {
    return FetchStreamRow(ARow);
  } catch (...) {
    // A failed read ends the result: what is left of it is read and dropped, so the connection
    // is free for other commands. The dataset keeps the failure itself.
    InternalClose();
    throw;
  }
}

bool TPQQuery::FetchStreamRow(std::vector<Variant>& ARow) {
  TState& s = *FState;
  if (s.Result && s.Row < PQntuples(s.Result.get())) {
    s.Decode(ARow);
    return true;
  }
  s.Result.reset();
  if (!s.Streaming) return false;
  TPQConnection& connection = *FConnection;
  TPQResult next = [&] {
    TPQConnection::TRunning running(connection);
    return TPQResult(PQgetResult(connection.Handle()));
  }();
  ExecStatusType status = next ? PQresultStatus(next.get()) : PGRES_TUPLES_OK;
  if (status != PGRES_SINGLE_TUPLE) {
    // The final result of the statement (no rows in single-row mode), or its failure.
    TPQResult failed = next ? Drain() : TPQResult();
    EndStream();
    if (status != PGRES_TUPLES_OK) connection.RaiseResultError(next.get(), "PostgreSQL Fetch");
    if (failed) connection.RaiseResultError(failed.get(), "PostgreSQL Fetch");
    if (!next || PQntuples(next.get()) == 0) return false;
  }
  s.Result = std::move(next);
  s.Row = 0;
  s.Decode(ARow);
  return true;
}

void TPQQuery::ExecSQL() {
  Close();
  TPQConnection& connection = CheckConnection();
  FRowsAffected = -1;
  const TBoundTexts bound = BoundTexts(FParams);
  FRowsAffected = connection.Execute(FSQLText, bound.Values);
}

void TPQQuery::Prepare() {
  CheckConnection().PrepareUnnamed(FSQLText);
}

void TPQQuery::ConnectionNeeded(TPQConnection&) {
  // The rest of the result goes to the buffer, so the open result stays complete. A row that
  // fails to arrive leaves this query failed (its reads raise that failure) and the connection
  // free; it is no failure of the command that needs the connection.
  try {
    FetchAll();
  } catch (...) {
    // Kept by the dataset and raised by its next read.
  }
}

void TPQQuery::ConnectionEnding(TPQConnection&) {
  FState->Streaming = false;
  FState->Result.reset();
}

void TPQQuery::ConnectionFreed(TPQConnection& AConnection) {
  ConnectionEnding(AConnection);
  FConnection = nullptr;
}
