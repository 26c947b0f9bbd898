#include "platform/ibx/IBQuery.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/ibx/IBClient.h"
#include "platform/rtl/DateTime.h"

using namespace qel::ibx;

QEL_DEFINE_CLASS(TIBQuery, TDataSet, TDataSetClass, TDataSetClass::Make<TIBQuery>)

namespace {

// Days between the engine's day 0 (1858-11-17) and the platform's (1899-12-30).
constexpr int kDateOffset = 15018;
// Engine time units (1/10000 s) per day.
constexpr double kTimeUnitsPerDay = 864000000.0;

// How a column's bytes in the message buffer become a value; chosen once per column at
// prepare time so that the row loop is a plain switch.
enum class TDecode {
  dVarchar,
  dChar,        // trailing blanks (the engine's padding) removed
  dCharOctets,  // binary CHAR: bytes as they are
  dSmallint,
  dInteger,
  dBigint,
  dCurrency,     // SMALLINT/INTEGER/BIGINT with 1 to 4 decimals
  dScaledFloat,  // integer types with more than 4 decimals
  dFloat,
  dDouble,
  dDate,
  dTime,
  dTimestamp,
  dBoolean,
  dBlob,
  dNull,
};

struct TColumn {
  std::string Name;
  TDecode Decode;
  TFieldType FieldType;
  unsigned SqlType;  // the engine's type without the nullable bit
  unsigned Offset;
  unsigned NullOffset;
  unsigned Length;
  int Size;  // field size: characters for texts
  bool Required;
  int64_t Factor;  // currency: multiplier to four decimals; scaled float: divisor
};

int BytesPerChar(unsigned ACharSet) {
  switch (ACharSet) {
    case 3:  // UNICODE_FSS
      return 3;
    case 4:   // UTF8
    case 68:  // GB18030
      return 4;
    case 5:   // SJIS_0208
    case 6:   // EUCJ_0208
    case 44:  // KSC_5601
    case 56:  // BIG_5
    case 57:  // GB_2312
    case 67:  // GBK / CP943C
    case 69:
      return 2;
    default:
      return 1;
  }
}

int64_t Pow10(int AExp) {
  int64_t r = 1;
  while (AExp-- > 0) r *= 10;
  return r;
}

TColumn DescribeColumn(Firebird::ThrowStatusWrapper* ASt, Firebird::IMessageMetadata* AMeta,
                       unsigned AIndex) {
  TColumn c;
  const char* alias = AMeta->getAlias(ASt, AIndex);
  c.Name = alias && *alias ? alias : "COLUMN" + std::to_string(AIndex + 1);
  c.SqlType = AMeta->getType(ASt, AIndex) & ~1u;
  c.Required = !AMeta->isNullable(ASt, AIndex);
  c.Offset = AMeta->getOffset(ASt, AIndex);
  c.NullOffset = AMeta->getNullOffset(ASt, AIndex);
  c.Length = AMeta->getLength(ASt, AIndex);
  c.Size = 0;
  c.Factor = 1;
  int scale = AMeta->getScale(ASt, AIndex);
  unsigned charSet = AMeta->getCharSet(ASt, AIndex);
  auto integer = [&](TDecode APlain, TFieldType AType) {
    if (scale == 0) {
      c.Decode = APlain;
      c.FieldType = AType;
    } else if (scale >= -4) {
      c.Decode = TDecode::dCurrency;
      c.FieldType = TFieldType::ftCurrency;
      c.Factor = Pow10(4 + scale);
    } else {
      c.Decode = TDecode::dScaledFloat;
      c.FieldType = TFieldType::ftFloat;
      c.Factor = Pow10(-scale);
    }
  };
  switch (c.SqlType) {
    case SQL_VARYING:
    case SQL_TEXT:
      c.Decode = c.SqlType == SQL_VARYING ? TDecode::dVarchar
                 : charSet == 1           ? TDecode::dCharOctets
                                          : TDecode::dChar;
      c.FieldType = TFieldType::ftString;
      c.Size = static_cast<int>(c.Length) / BytesPerChar(charSet);
      break;
    case SQL_SHORT:
      integer(TDecode::dSmallint, TFieldType::ftSmallint);
      break;
    case SQL_LONG:
      integer(TDecode::dInteger, TFieldType::ftInteger);
      break;
    case SQL_INT64:
      integer(TDecode::dBigint, TFieldType::ftLargeint);
      break;
    case SQL_FLOAT:
      c.Decode = TDecode::dFloat;
      c.FieldType = TFieldType::ftFloat;
      break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      c.Decode = TDecode::dDouble;
      c.FieldType = TFieldType::ftFloat;
      break;
    case SQL_TYPE_DATE:
      c.Decode = TDecode::dDate;
      c.FieldType = TFieldType::ftDate;
      break;
    case SQL_TYPE_TIME:
      c.Decode = TDecode::dTime;
      c.FieldType = TFieldType::ftTime;
      break;
    case SQL_TIMESTAMP:
      c.Decode = TDecode::dTimestamp;
      c.FieldType = TFieldType::ftDateTime;
      break;
    case SQL_BOOLEAN:
      c.Decode = TDecode::dBoolean;
      c.FieldType = TFieldType::ftBoolean;
      break;
    case SQL_BLOB:
      c.Decode = TDecode::dBlob;
      c.FieldType = TFieldType::ftMemo;
      break;
    case SQL_NULL:
      c.Decode = TDecode::dNull;
      c.FieldType = TFieldType::ftString;
      c.Size = 1;
      break;
    default:
      throw EIBError("Die Spalte " + c.Name + " hat einen nicht unterstützten Datentyp (" +
                     std::to_string(c.SqlType) + ")");
  }
  return c;
}

template <class T>
T Read(const unsigned char* APos) {
  T v;
  std::memcpy(&v, APos, sizeof v);
  return v;
}

template <class T>
void Write(unsigned char* APos, T AValue) {
  std::memcpy(APos, &AValue, sizeof AValue);
}

// ---------------------------------------------------------------------------------------------
// Input parameters

// Character sets by the engine's numbers.
constexpr unsigned kCharSetNone = 0;
constexpr unsigned kCharSetOctets = 1;
constexpr unsigned kCharSetUTF8 = 4;  // the connection's (see IBDatabase.cpp)
// The longest text a VARCHAR of a message holds, in bytes.
constexpr size_t kMaxVarying = 32765;
// The bytes a blob gets per segment: well below the segment limit of 65535.
constexpr size_t kBlobSegment = 32768;

// How the statement describes one input parameter.
struct TParam {
  unsigned SqlType;  // without the nullable bit
  int SubType;
  int Scale;
  unsigned Length;
  unsigned CharSet;
};

TParam DescribeParam(Firebird::ThrowStatusWrapper* ASt, Firebird::IMessageMetadata* AMeta,
                     unsigned AIndex) {
  return TParam{AMeta->getType(ASt, AIndex) & ~1u, AMeta->getSubType(ASt, AIndex),
                AMeta->getScale(ASt, AIndex), AMeta->getLength(ASt, AIndex),
                AMeta->getCharSet(ASt, AIndex)};
}

bool IsIntegerType(unsigned ASqlType) {
  return ASqlType == SQL_SHORT || ASqlType == SQL_LONG || ASqlType == SQL_INT64;
}

// The parameter's type as a message names it.
std::string IntegerTypeName(const TParam& AParam) {
  std::string name = AParam.SqlType == SQL_SHORT  ? "SMALLINT"
                     : AParam.SqlType == SQL_LONG ? "INTEGER"
                                                  : "BIGINT";
  if (AParam.Scale < 0) name += " mit " + std::to_string(-AParam.Scale) + " Nachkommastellen";
  return name;
}

bool FitsIntegerType(__int128 AValue, unsigned ASqlType) {
  switch (ASqlType) {
    case SQL_SHORT:
      return AValue >= std::numeric_limits<int16_t>::min() &&
             AValue <= std::numeric_limits<int16_t>::max();
    case SQL_LONG:
      return AValue >= std::numeric_limits<int32_t>::min() &&
             AValue <= std::numeric_limits<int32_t>::max();
    default:
      return AValue >= std::numeric_limits<int64_t>::min() &&
             AValue <= std::numeric_limits<int64_t>::max();
  }
}

[[noreturn]] void RaiseParam(unsigned AIndex, const std::string& AText) {
  throw EIBError("Parameter " + std::to_string(AIndex + 1) + ": " + AText);
}

// A scaled integer AValue * 10^AValueScale (AValueScale 0 or -4) checked against an integer
// parameter: the engine rescales it to the parameter's decimals, rounding half away from zero,
// and it must fit the parameter's storage then.
void CheckScaledInteger(unsigned AIndex, const TParam& AParam, int64_t AValue, int AValueScale,
                        const std::string& AShown) {
  if (!IsIntegerType(AParam.SqlType)) return;
  int shift = AValueScale - AParam.Scale;  // decimal digits to add (> 0) or drop (< 0)
  __int128 v = AValue;
  if (shift >= 0) {
    for (int i = 0; i < shift; ++i) v *= 10;
  } else {
    __int128 divisor = 1;
    for (int i = 0; i < -shift; ++i) divisor *= 10;
    __int128 rest = v % divisor;
    v /= divisor;
    if (rest * 2 >= divisor) ++v;
    if (rest * 2 <= -divisor) --v;
  }
  if (!FitsIntegerType(v, AParam.SqlType))
    RaiseParam(AIndex, "der Wert " + AShown + " passt nicht in den Datentyp " +
                           IntegerTypeName(AParam) + " des Parameters");
}

// How one value goes into the input message.
enum class TBind { bNull, bText, bBlob, bInt64, bDouble, bBoolean, bDate, bTime, bTimestamp };

struct TBinding {
  TBind Kind = TBind::bNull;
  unsigned SqlType = 0;  // the type sent; the described one for bNull
  int Scale = 0;
  unsigned Length = 0;
  unsigned CharSet = 0;
  const std::string* Text = nullptr;  // bText, bBlob: the value's own text
  size_t TextLength = 0;              // bText: the bytes sent
  int64_t Int = 0;                    // bInt64, bBoolean
  double Float = 0;                   // bDouble
  ISC_DATE Date = 0;                  // bDate, bTimestamp
  ISC_TIME Time = 0;                  // bTime, bTimestamp
};

TBinding BindText(unsigned AIndex, const TParam& AParam, const std::string& AText) {
  TBinding b;
  b.Text = &AText;
  if (AParam.SqlType == SQL_BLOB) {
    b.Kind = TBind::bBlob;
    b.SqlType = SQL_BLOB;
    b.Length = sizeof(ISC_QUAD);
    return b;
  }
  b.Kind = TBind::bText;
  b.SqlType = SQL_VARYING;
  // Octets stay bytes as they are; every other character set is converted from the
  // connection's, as the engine converts a literal.
  b.CharSet = AParam.CharSet == kCharSetOctets ? kCharSetOctets : kCharSetUTF8;
  b.TextLength = AText.size();
  // A text longer than the column is the engine's to refuse ("string right truncation", with
  // both lengths), as it refuses a literal: the message then reads the same either way. Blanks
  // beyond what a message holds are dropped here, as the engine would drop them.
  while (b.TextLength > kMaxVarying && AText[b.TextLength - 1] == ' ') --b.TextLength;
  if (b.TextLength > kMaxVarying)
    RaiseParam(AIndex, "der Text ist mit " + std::to_string(b.TextLength) +
                           " Bytes zu lang für den Parameter (höchstens " +
                           std::to_string(kMaxVarying) + " Bytes)");
  b.Length = static_cast<unsigned>(std::max<size_t>(b.TextLength, 1));
  return b;
}

TBinding BindInteger(unsigned AIndex, const TParam& AParam, int64_t AValue, int AScale,
                     const std::string& AShown) {
  CheckScaledInteger(AIndex, AParam, AValue, AScale, AShown);
  TBinding b;
  b.Kind = TBind::bInt64;
  b.SqlType = SQL_INT64;
  b.Scale = AScale;
  b.Length = sizeof(int64_t);
  b.Int = AValue;
  return b;
}

TBinding BindDouble(unsigned AIndex, const TParam& AParam, double AValue) {
  if (!std::isfinite(AValue))
    RaiseParam(AIndex, "der Wert " + FloatToStr(AValue, '.') + " ist keine endliche Zahl");
  if (IsIntegerType(AParam.SqlType)) {
    const long double v = std::round(static_cast<long double>(AValue) *
                                     std::pow(10.0L, static_cast<long double>(-AParam.Scale)));
    if (!(v >= -0x1p126L && v < 0x1p126L) ||
        !FitsIntegerType(static_cast<__int128>(v), AParam.SqlType))
      RaiseParam(AIndex, "der Wert " + FloatToStr(AValue, '.') + " passt nicht in den Datentyp " +
                             IntegerTypeName(AParam) + " des Parameters");
  }
  TBinding b;
  b.Kind = TBind::bDouble;
  b.SqlType = SQL_DOUBLE;
  b.Length = sizeof(double);
  b.Float = AValue;
  return b;
}

TBinding BindDateTime(unsigned AIndex, const TParam& AParam, double AValue) {
  TBinding b;
  // The platform counts the time of day away from zero before 1899-12-30 as well.
  double day;
  const double fraction = std::modf(AValue, &day);
  if (std::isfinite(AValue)) {
    double units = std::round(std::fabs(fraction) * kTimeUnitsPerDay);
    if (units >= kTimeUnitsPerDay) {  // rounded up to the next midnight
      units -= kTimeUnitsPerDay;
      day += AValue < 0 ? -1 : 1;
    }
    b.Time = static_cast<ISC_TIME>(units);
  }
  if (AParam.SqlType != SQL_TYPE_TIME || !std::isfinite(AValue)) {
    try {
      CheckDateTimeRange(day);
    } catch (const EConvertError& e) {
      RaiseParam(AIndex, e.Message());
    }
    b.Date = static_cast<ISC_DATE>(day) + kDateOffset;
  }
  switch (AParam.SqlType) {
    case SQL_TYPE_DATE:
      b.Kind = TBind::bDate;
      b.SqlType = SQL_TYPE_DATE;
      b.Length = sizeof(ISC_DATE);
      break;
    case SQL_TYPE_TIME:
      b.Kind = TBind::bTime;
      b.SqlType = SQL_TYPE_TIME;
      b.Length = sizeof(ISC_TIME);
      break;
    default:
      b.Kind = TBind::bTimestamp;
      b.SqlType = SQL_TIMESTAMP;
      b.Length = sizeof(ISC_TIMESTAMP);
      break;
  }
  return b;
}

// What the value of parameter AIndex sends: raises for a value the parameter cannot take.
TBinding BindValue(unsigned AIndex, const TParam& AParam, const Variant& AValue) {
  switch (AValue.VarType()) {
    case varEmpty:
    case varNull: {
      TBinding b;
      b.SqlType = AParam.SqlType;
      return b;
    }
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: {
      const int64_t v = AValue.AsInt64();
      return BindInteger(AIndex, AParam, v, 0, std::to_string(v));
    }
    case varCurrency: {
      const int64_t v = AValue.AsCurrency().Scaled;
      return BindInteger(AIndex, AParam, v, -4, Currency{v}.ToText(true));
    }
    case varSingle:
    case varDouble:
      return BindDouble(AIndex, AParam, AValue.AsFloat());
    case varBoolean: {
      if (AParam.SqlType != SQL_BOOLEAN)
        return BindInteger(AIndex, AParam, AValue.AsBoolean() ? 1 : 0, 0,
                           AValue.AsBoolean() ? "1" : "0");
      TBinding b;
      b.Kind = TBind::bBoolean;
      b.SqlType = SQL_BOOLEAN;
      b.Length = 1;
      b.Int = AValue.AsBoolean() ? 1 : 0;
      return b;
    }
    case varDate:
      return BindDateTime(AIndex, AParam, AValue.AsDateTime());
    default:
      if (const std::string* text = AValue.TextPtr()) return BindText(AIndex, AParam, *text);
      RaiseParam(AIndex, "ein Wert vom Typ " + Variant::TypeName(AValue.VarType()) +
                             " kann nicht gebunden werden");
  }
}

// A prepared statement with what the query reads from it once: its output columns and input
// parameters. The database keeps it for reuse while no query uses it.
struct TPreparedStatement : TIBCachedStatement {
  using TIBCachedStatement::TIBCachedStatement;
  ~TPreparedStatement() override {
    if (!Statement) return;
    try {
      TStatus st;
      Statement->free(&st);
      Statement.Detach();
    } catch (const Firebird::FbException&) {
      // The statement dies with its attachment in any case; the reference is released below.
    }
  }

  TFbRef<Firebird::IStatement> Statement;
  TFbRef<Firebird::IMessageMetadata> Meta;
  std::vector<TColumn> Columns;
  unsigned MessageLength = 0;  // of the output message
  // The input parameters as the statement describes them.
  TFbRef<Firebird::IMessageMetadata> InMeta;
  std::vector<TParam> Params;
  unsigned StatementType = 0;
};

}  // namespace

// Everything of the client library a query holds: the prepared statement, the open cursor and
// the buffer one row is fetched into.
struct TIBQuery::TState {
  TStatus Status;
  std::unique_ptr<TPreparedStatement> Prepared;
  TFbRef<Firebird::IResultSet> Cursor;
  // The message of the values of the last execution (the layout the values are sent in, and
  // the buffer).
  TFbRef<Firebird::IMessageMetadata> BindMeta;
  std::vector<uint64_t> InBuffer;
  // An executed statement's one output row (INSERT ... RETURNING, EXECUTE PROCEDURE) waits in
  // Buffer for the first fetch.
  bool PendingRow = false;
  std::vector<int> FieldColumns;  // column index of each field, in field order
  std::vector<uint64_t> Buffer;   // 8-byte aligned, as the message layout expects

  std::string ReadBlob(TIBTransaction& ATransaction, TIBDatabase& ADatabase,
                       const unsigned char* APos) {
    ISC_QUAD id = Read<ISC_QUAD>(APos);
    Firebird::ThrowStatusWrapper* st = Status.Get();
    TFbRef<Firebird::IBlob> blob(
        ADatabase.Handle()->openBlob(st, ATransaction.Handle(), &id, 0, nullptr));
    std::string text;
    char chunk[32768];
    for (;;) {
      unsigned len = 0;
      int r = blob->getSegment(st, sizeof chunk, chunk, &len);
      if (r == Firebird::IStatus::RESULT_NO_DATA) break;
      text.append(chunk, len);
    }
    blob->close(st);
    blob.Detach();
    return text;
  }

  // Writes AText into a new blob of ATransaction and returns its id. Segments end between
  // characters, so a filter converting the text never sees half of one.
  ISC_QUAD WriteBlob(TIBTransaction& ATransaction, TIBDatabase& ADatabase,
                     const std::string& AText) {
    Firebird::ThrowStatusWrapper* st = Status.Get();
    ISC_QUAD id{};
    TFbRef<Firebird::IBlob> blob(
        ADatabase.Handle()->createBlob(st, ATransaction.Handle(), &id, 0, nullptr));
    for (size_t pos = 0; pos < AText.size();) {
      size_t end = std::min(AText.size(), pos + kBlobSegment);
      size_t cut = end;
      while (cut > pos && cut < AText.size() &&
             (static_cast<unsigned char>(AText[cut]) & 0xC0) == 0x80)
        --cut;
      if (cut > pos) end = cut;
      blob->putSegment(st, static_cast<unsigned>(end - pos), AText.data() + pos);
      pos = end;
    }
    blob->close(st);
    blob.Detach();
    return id;
  }
};

TIBQuery::TIBQuery() : FState(std::make_unique<TState>()) {}

TIBQuery::~TIBQuery() {
  try {
    Close();
  } catch (...) {
    // Closing frees client-library handles; a destructor cannot report their failure.
  }
  Unprepare();
  SetDatabase(nullptr);
  SetTransaction(nullptr);
}

void TIBQuery::SetDatabase(TIBDatabase* AValue) {
  if (AValue == FDatabase) return;
  Close();
  Unprepare();
  if (FDatabase) FDatabase->RemoveClient(this);
  FDatabase = AValue;
  if (FDatabase) FDatabase->AddClient(this);
}

void TIBQuery::SetTransaction(TIBTransaction* AValue) {
  if (AValue == FTransaction) return;
  Close();
  if (FTransaction && FTransaction != FCursorTransaction) FTransaction->RemoveClient(this);
  FTransaction = AValue;
  if (FTransaction) FTransaction->AddClient(this);
}

void TIBQuery::SetSQL(const std::string& AText) {
  Close();
  Unprepare();
  FSQLText = AText;
  FParams.clear();
}

TStringList TIBQuery::SQL() const {
  TStringList lines;
  lines.SetText(FSQLText);
  return lines;
}

TIBTransaction& TIBQuery::RunTransaction() const {
  if (!FDatabase) throw EIBError("Der Abfrage ist keine Datenbank zugeordnet");
  TIBTransaction* t = FTransaction ? FTransaction : FDatabase->DefaultTransaction();
  if (!t) throw EIBError("Der Abfrage ist keine Transaktion zugeordnet");
  return *t;
}

bool TIBQuery::Prepared() const {
  return static_cast<bool>(FState->Prepared);
}

void TIBQuery::Prepare() {
  if (Prepared()) return;
  TIBTransaction& tra = RunTransaction();
  FDatabase->CheckActive();
  const std::string& text = FSQLText;
  if (Trim(text).empty()) throw EIBError("Die SQL-Anweisung der Abfrage ist leer");
  CheckNoNul(text);
  TState& s = *FState;
  // A statement of the same text prepared earlier on this attachment, and given back by the
  // query that used it, runs again without the engine compiling it once more.
  if (std::unique_ptr<TIBCachedStatement> kept = FDatabase->TakeStatement(text)) {
    if (auto* prepared = dynamic_cast<TPreparedStatement*>(kept.get())) {
      kept.release();
      s.Prepared.reset(prepared);
      s.Buffer.assign((s.Prepared->MessageLength + 7) / 8, 0);
      return;
    }
  }
  tra.EnsureStarted();
  auto prepared = std::make_unique<TPreparedStatement>(FDatabase->AttachCount());
  prepared->Statement.Reset(
      FDatabase->PrepareStatement(tra, text, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  Guard([&] {
    Firebird::ThrowStatusWrapper* st = s.Status.Get();
    Firebird::IStatement* stmt = prepared->Statement.Get();
    TFbRef<Firebird::IMessageMetadata> meta(stmt->getOutputMetadata(st));
    std::vector<TColumn> columns;
    unsigned count = meta->getCount(st);
    columns.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
      TColumn c = DescribeColumn(st, meta.Get(), i);
      // Equal names (two tables' ID) stay apart as NAME, NAME_1, NAME_2, ...
      std::string base = c.Name;
      for (int n = 1;; ++n) {
        bool taken = false;
        for (const TColumn& other : columns) taken = taken || SameText(other.Name, c.Name);
        if (!taken) break;
        c.Name = base + "_" + std::to_string(n);
      }
      columns.push_back(std::move(c));
    }
    TFbRef<Firebird::IMessageMetadata> inMeta(stmt->getInputMetadata(st));
    std::vector<TParam> params;
    unsigned paramCount = inMeta->getCount(st);
    params.reserve(paramCount);
    for (unsigned i = 0; i < paramCount; ++i) params.push_back(DescribeParam(st, inMeta.Get(), i));
    prepared->StatementType = stmt->getType(st);
    prepared->MessageLength = meta->getMessageLength(st);
    prepared->Columns = std::move(columns);
    prepared->Meta = std::move(meta);
    prepared->Params = std::move(params);
    prepared->InMeta = std::move(inMeta);
  });
  s.Buffer.assign((prepared->MessageLength + 7) / 8, 0);
  s.Prepared = std::move(prepared);
}

void TIBQuery::Unprepare() {
  CloseCursor();
  TState& s = *FState;
  // The statement goes back to the database for the next query of the same text; one of an
  // attachment that has ended is freed there.
  if (s.Prepared && FDatabase) FDatabase->ReturnStatement(FSQLText, std::move(s.Prepared));
  s.Prepared.reset();
  s.BindMeta.Reset();
  s.InBuffer.clear();
}

unsigned char* TIBQuery::BindParams(TIBTransaction& ATransaction) {
  TState& s = *FState;
  const TPreparedStatement& p = *s.Prepared;
  const size_t count = p.Params.size();
  if (FParams.size() != count)
    throw EIBError("Die SQL-Anweisung hat " + std::to_string(count) + " Parameter, es " +
                   (FParams.size() == 1
                        ? "wurde aber 1 Wert"
                        : "wurden aber " + std::to_string(FParams.size()) + " Werte") +
                   " übergeben");
  s.BindMeta.Reset();
  if (count == 0) return nullptr;
  // Every value is checked before anything reaches the engine.
  std::vector<TBinding> bindings;
  bindings.reserve(count);
  for (unsigned i = 0; i < count; ++i) bindings.push_back(BindValue(i, p.Params[i], FParams[i]));
  Firebird::ThrowStatusWrapper* st = s.Status.Get();
  // The message takes each value in the type it is sent in; the engine converts it to the
  // parameter's. A Null keeps the described type.
  TFbRef<Firebird::IMetadataBuilder> builder(p.InMeta->getBuilder(st));
  for (unsigned i = 0; i < count; ++i) {
    const TBinding& b = bindings[i];
    if (b.Kind == TBind::bNull) continue;
    builder->setType(st, i, b.SqlType | 1);
    builder->setLength(st, i, b.Length);
    builder->setScale(st, i, b.Scale);
    builder->setCharSet(st, i, b.CharSet);
    if (b.Kind != TBind::bBlob) builder->setSubType(st, i, 0);
  }
  TFbRef<Firebird::IMessageMetadata> meta(builder->getMetadata(st));
  s.InBuffer.assign((meta->getMessageLength(st) + 7) / 8, 0);
  auto* buf = reinterpret_cast<unsigned char*>(s.InBuffer.data());
  for (unsigned i = 0; i < count; ++i) {
    const TBinding& b = bindings[i];
    unsigned char* p = buf + meta->getOffset(st, i);
    Write<short>(buf + meta->getNullOffset(st, i), b.Kind == TBind::bNull ? -1 : 0);
    switch (b.Kind) {
      case TBind::bNull:
        break;
      case TBind::bText:
        Write<unsigned short>(p, static_cast<unsigned short>(b.TextLength));
        std::memcpy(p + 2, b.Text->data(), b.TextLength);
        break;
      case TBind::bBlob:
        Write<ISC_QUAD>(p, s.WriteBlob(ATransaction, *FDatabase, *b.Text));
        break;
      case TBind::bInt64:
        Write<int64_t>(p, b.Int);
        break;
      case TBind::bDouble:
        Write<double>(p, b.Float);
        break;
      case TBind::bBoolean:
        *p = static_cast<unsigned char>(b.Int);
        break;
      case TBind::bDate:
        Write<ISC_DATE>(p, b.Date);
        break;
      case TBind::bTime:
        Write<ISC_TIME>(p, b.Time);
        break;
      case TBind::bTimestamp:
        Write<ISC_TIMESTAMP>(p, ISC_TIMESTAMP{b.Date, b.Time});
        break;
    }
  }
  s.BindMeta = std::move(meta);
  return buf;
}

void TIBQuery::InternalOpen() {
  TIBTransaction& tra = RunTransaction();
  Prepare();
  TState& s = *FState;
  TPreparedStatement& p = *s.Prepared;
  // Selects have a cursor. A statement the engine executes with output columns (EXECUTE
  // PROCEDURE, INSERT ... RETURNING) has exactly one row: it is run here and that row becomes
  // the result, so a caller can read what the statement returned.
  const bool singleton = p.StatementType == isc_info_sql_stmt_exec_procedure && !p.Columns.empty();
  if (p.StatementType != isc_info_sql_stmt_select &&
      p.StatementType != isc_info_sql_stmt_select_for_upd && !singleton)
    throw EIBError("Die SQL-Anweisung liefert keine Datenmenge; sie wird mit ExecSQL ausgeführt");
  FieldDefs().Clear();
  for (const TColumn& c : p.Columns) FieldDefs().Add(c.Name, c.FieldType, c.Size, c.Required);
  bool ownFields = Fields().Count() > 0;
  TDataSet::InternalOpen();
  s.FieldColumns.clear();
  for (int i = 0; i < Fields().Count(); ++i) {
    int column = ownFields ? FieldDefs().IndexOf(Fields()[i]->FieldName()) : i;
    if (column < 0)
      throw EIBError("Das Feld " + Fields()[i]->FieldName() +
                     " ist nicht in der Ergebnismenge der Abfrage");
    s.FieldColumns.push_back(column);
  }
  tra.EnsureStarted();
  TIBDatabase::TRunning running(*FDatabase);
  Guard([&] {
    Firebird::ThrowStatusWrapper* st = s.Status.Get();
    unsigned char* in = BindParams(tra);
    if (singleton) {
      p.Statement->execute(st, tra.Handle(), s.BindMeta.Get(), in, p.Meta.Get(),
                           reinterpret_cast<unsigned char*>(s.Buffer.data()));
      s.PendingRow = true;
      tra.MarkChanged();
    } else {
      s.Cursor.Reset(
          p.Statement->openCursor(st, tra.Handle(), s.BindMeta.Get(), in, p.Meta.Get(), 0));
    }
  });
  FCursorTransaction = &tra;
  tra.AddClient(this);
}

void TIBQuery::CloseCursor() {
  TState& s = *FState;
  s.PendingRow = false;
  if (s.Cursor) {
    try {
      Guard([&] {
        s.Cursor->close(s.Status.Get());
        s.Cursor.Detach();
      });
    } catch (const EIBError&) {
      // A cursor whose transaction or attachment ended is gone already.
    }
    s.Cursor.Reset();
  }
  if (FCursorTransaction && FCursorTransaction != FTransaction)
    FCursorTransaction->RemoveClient(this);
  FCursorTransaction = nullptr;
}

void TIBQuery::InternalClose() {
  CloseCursor();
}

bool TIBQuery::FetchRow(std::vector<Variant>& ARow) {
  try {
    return FetchCursorRow(ARow);
  } catch (...) {
    // A cursor whose fetch failed is closed at once: the engine answers every later fetch of
    // it with a synchronization error, and a commit of its transaction would first try to
    // read its remaining rows. The dataset keeps the failure itself.
    CloseCursor();
    throw;
  }
}

bool TIBQuery::FetchCursorRow(std::vector<Variant>& ARow) {
  TState& s = *FState;
  auto* buf = reinterpret_cast<unsigned char*>(s.Buffer.data());
  if (s.PendingRow) {
    s.PendingRow = false;  // the executed statement's row is in the buffer already
  } else {
    if (!s.Cursor) return false;
    int result = [&] {
      TIBDatabase::TRunning running(*FDatabase);
      return Guard([&] { return s.Cursor->fetchNext(s.Status.Get(), buf); });
    }();
    if (result != Firebird::IStatus::RESULT_OK) {
      CloseCursor();
      return false;
    }
  }
  for (int column : s.FieldColumns) {
    const TColumn& c = s.Prepared->Columns[column];
    const unsigned char* p = buf + c.Offset;
    if (Read<short>(buf + c.NullOffset)) {
      ARow.push_back(Variant::Null());
      continue;
    }
    switch (c.Decode) {
      case TDecode::dVarchar:
        ARow.emplace_back(
            std::string(reinterpret_cast<const char*>(p) + 2, Read<unsigned short>(p)));
        break;
      case TDecode::dChar: {
        size_t len = c.Length;
        while (len > 0 && p[len - 1] == ' ') --len;
        ARow.emplace_back(std::string(reinterpret_cast<const char*>(p), len));
        break;
      }
      case TDecode::dCharOctets:
        ARow.emplace_back(std::string(reinterpret_cast<const char*>(p), c.Length));
        break;
      case TDecode::dSmallint:
        ARow.emplace_back(static_cast<int32_t>(Read<int16_t>(p)));
        break;
      case TDecode::dInteger:
        ARow.emplace_back(Read<int32_t>(p));
        break;
      case TDecode::dBigint:
        ARow.emplace_back(Read<int64_t>(p));
        break;
      case TDecode::dCurrency: {
        int64_t v = c.SqlType == SQL_SHORT  ? Read<int16_t>(p)
                    : c.SqlType == SQL_LONG ? Read<int32_t>(p)
                                            : Read<int64_t>(p);
        if (v > std::numeric_limits<int64_t>::max() / c.Factor ||
            v < std::numeric_limits<int64_t>::min() / c.Factor)
          throw EIBError("Der Wert der Spalte " + c.Name +
                         " ist zu groß für ein Währungsfeld (höchstens 922337203685477)");
        ARow.emplace_back(Currency{v * c.Factor});
        break;
      }
      case TDecode::dScaledFloat: {
        int64_t v = c.SqlType == SQL_SHORT  ? Read<int16_t>(p)
                    : c.SqlType == SQL_LONG ? Read<int32_t>(p)
                                            : Read<int64_t>(p);
        ARow.emplace_back(static_cast<double>(v) / static_cast<double>(c.Factor));
        break;
      }
      case TDecode::dFloat:
        ARow.emplace_back(static_cast<double>(Read<float>(p)));
        break;
      case TDecode::dDouble:
        ARow.emplace_back(Read<double>(p));
        break;
      case TDecode::dDate:
        ARow.push_back(Variant::FromDateTime(Read<ISC_DATE>(p) - kDateOffset));
        break;
      case TDecode::dTime:
        ARow.push_back(Variant::FromDateTime(Read<ISC_TIME>(p) / kTimeUnitsPerDay));
        break;
      case TDecode::dTimestamp: {
        ISC_TIMESTAMP ts = Read<ISC_TIMESTAMP>(p);
        double days = static_cast<double>(ts.timestamp_date - kDateOffset);
        double frac = ts.timestamp_time / kTimeUnitsPerDay;
        // Before 1899-12-30 the platform counts the time of day away from zero.
        ARow.push_back(Variant::FromDateTime(days < 0 ? days - frac : days + frac));
        break;
      }
      case TDecode::dBoolean:
        ARow.emplace_back(*p != 0);
        break;
      case TDecode::dBlob:
        ARow.emplace_back(Guard([&] { return s.ReadBlob(*FCursorTransaction, *FDatabase, p); }));
        break;
      case TDecode::dNull:
        ARow.push_back(Variant::Null());
        break;
    }
  }
  return true;
}

void TIBQuery::ExecSQL() {
  Close();
  TIBTransaction& tra = RunTransaction();
  Prepare();
  tra.EnsureStarted();
  TState& s = *FState;
  TPreparedStatement& p = *s.Prepared;
  FRowsAffected = -1;
  // A DDL statement changes what statements prepared before it read: the kept ones are freed,
  // and with them the tables they held in use.
  if (p.StatementType == isc_info_sql_stmt_ddl)
    TIBDatabase::ClearStatementCaches(FDatabase->DatabaseName());
  TIBDatabase::TRunning running(*FDatabase);
  Guard([&] {
    Firebird::ThrowStatusWrapper* st = s.Status.Get();
    unsigned char* in = BindParams(tra);
    if (p.StatementType == isc_info_sql_stmt_select ||
        p.StatementType == isc_info_sql_stmt_select_for_upd) {
      TFbRef<Firebird::IResultSet> rs(
          p.Statement->openCursor(st, tra.Handle(), s.BindMeta.Get(), in, p.Meta.Get(), 0));
      rs->close(st);
      rs.Detach();
      return;
    }
    auto* buf = p.Columns.empty() ? nullptr : reinterpret_cast<unsigned char*>(s.Buffer.data());
    p.Statement->execute(st, tra.Handle(), s.BindMeta.Get(), in, buf ? p.Meta.Get() : nullptr, buf);
    tra.MarkChanged();
    FRowsAffected = static_cast<int>(p.Statement->getAffectedRecords(st));
  });
}

void TIBQuery::TransactionEnding(TIBTransaction& ATransaction) {
  // The cursor dies with its transaction: the remaining rows are fetched first, so the open
  // result stays complete and readable. A row that fails to arrive leaves this query failed
  // (its reads raise that failure); the transaction ends all the same.
  if (&ATransaction == FCursorTransaction && (FState->Cursor || FState->PendingRow)) {
    try {
      FetchAll();
    } catch (...) {
      // Kept by the dataset and raised by its next read.
    }
    CloseCursor();
  }
}

void TIBQuery::DatabaseDisconnecting(TIBDatabase& ADatabase) {
  if (&ADatabase == FDatabase) Unprepare();
}

void TIBQuery::ComponentFreed(TObject& AComponent) {
  if (&AComponent == FCursorTransaction) {
    FState->Cursor.Reset();  // ended with its transaction
    FCursorTransaction = nullptr;
  }
  if (&AComponent == FTransaction) FTransaction = nullptr;
  if (&AComponent == FDatabase) {
    // The statement ended with the attachment: its reference is released, not freed.
    FState->Cursor.Reset();
    if (FState->Prepared) FState->Prepared->Statement.Reset();
    FState->Prepared.reset();
    FState->BindMeta.Reset();
    FDatabase = nullptr;
  }
}
