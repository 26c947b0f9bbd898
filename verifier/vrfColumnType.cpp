/*
 * Decides which column types can hold a definition's data type and words both sides for messages.
 * KindOf reduces a column type to one TKind bit, and AcceptedKinds holds a mask of such bits for
 * each data type. ColumnCanHold tests the bit against the mask and ColumnTypesFor lists the names
 * of the same mask, so verdict and message come from one table. The tables are linked by position
 * alone: the name arrays follow the bit order and AcceptedKinds follows the order of
 * TqelDODefDataType, so a change to one needs the matching change in the others.
 */
#include "verifier/vrfColumnType.h"

#include <array>

namespace {

// Groups of column types that hold the same values; a data type accepts a set of them.
enum TKind : unsigned {
  // Has no bit set, so it matches no mask: a column of this kind is refused for every data type.
  kOther = 0,
  // The shift count is also the index into the name arrays: bit 0 finds its name in element 0, bit
  // 9 in element 9.
  kText = 1u << 0,
  kSmallint = 1u << 1,
  kInteger = 1u << 2,  // whole numbers of 32 bits
  kBigint = 1u << 3,   // whole numbers of 64 bits and more
  kScaled = 1u << 4,   // NUMERIC/DECIMAL with decimals
  kApprox = 1u << 5,   // floating point
  kDate = 1u << 6,
  kTime = 1u << 7,
  kTimestamp = 1u << 8,
  kBoolean = 1u << 9,
};

constexpr unsigned kWideInt = kInteger | kBigint;  // whole numbers of 32 bits and more

using TKindNames = std::array<const char*, 10>;

// Names of the kinds for messages, in bit order, per dialect.
constexpr TKindNames FBKindNames{
    "CHAR, VARCHAR, BLOB SUB_TYPE TEXT",
    "SMALLINT",
    "INTEGER",
    "BIGINT",
    "NUMERIC/DECIMAL mit Nachkommastellen",
    "FLOAT, DOUBLE PRECISION",
    "DATE",
    "TIME",
    "TIMESTAMP",
    "BOOLEAN",
};
// An entry may list several type names, because one kind can cover several types of a back-end;
// the texts serve messages only and do not affect the verdict.
constexpr TKindNames PGKindNames{
    "character, character varying, text",
    "smallint",
    "integer",
    "bigint",
    "numeric/decimal mit Nachkommastellen",
    "real, double precision",
    "date",
    "time",
    "timestamp",
    "boolean",
};
constexpr TKindNames MSSQLKindNames{
    "char, varchar, nchar, nvarchar, text, ntext",
    "tinyint, smallint",
    "int",
    "bigint",
    "numeric/decimal mit Nachkommastellen, money",
    "real, float",
    "date",
    "time",
    "datetime, datetime2, smalldatetime",
    "bit",
};

constexpr TKindNames SQLiteKindNames{
    "CHAR, VARCHAR, TEXT",
    "SMALLINT",
    "INTEGER, INT",
    "BIGINT",
    "NUMERIC/DECIMAL mit Nachkommastellen",
    "REAL, FLOAT, DOUBLE",
    "DATE",
    "TIME",
    "TIMESTAMP, DATETIME",
    "BOOLEAN",
};

const TKindNames& KindNames(TvrfDialect ADialect) {
  switch (ADialect) {
    case TvrfDialect::SQLite:
      return SQLiteKindNames;
    case TvrfDialect::PostgreSQL:
      return PGKindNames;
    case TvrfDialect::MSSQL:
      return MSSQLKindNames;
    // Firebird has no case of its own and gets its names here.
    default:
      return FBKindNames;
  }
}

// The kinds each data type accepts, indexed by TqelDODefDataType.
constexpr std::array<unsigned, 10> AcceptedKinds{
    kText,                            // dodtString
    kSmallint | kWideInt,             // dodtInteger
    kWideInt,                         // dodtIntDate: yyyymmdd exceeds a SMALLINT
    kDate | kTimestamp,               // dodtDate
    kTime | kTimestamp,               // dodtTime
    kTimestamp,                       // dodtDateTime: a DATE would drop the time of day
    kBoolean | kSmallint | kWideInt,  // dodtBoolean: BOOLEAN or 0/1
    kScaled | kApprox,                // dodFloat
    kScaled | kApprox,                // dodtMoney
    kBigint,                          // dodtLargeInt: 64 bits exceed an INTEGER
};
// Catches a data type added without a mask. It cannot notice a changed order, which would silently
// give types the wrong masks.
static_assert(AcceptedKinds.size() == DODefDataTypeNames.size(), "one entry per data type");

bool IsIntegerStorage(int AFieldType) {
  return AFieldType == fbtSmallint || AFieldType == fbtInteger || AFieldType == fbtBigint ||
         AFieldType == fbtInt128;
}

TKind KindOf(const TvrfColumnType& AType) {
  if (IsIntegerStorage(AType.FieldType)) {
    // The scale has to be tested before the width: a NUMERIC(9,2) is stored as an integer with
    // scale -2 and would otherwise pass as a whole-number column.
    if (AType.Scale < 0) return kScaled;
    if (AType.FieldType == fbtSmallint) return kSmallint;
    // INT128 falls in with BIGINT here, as the group stands for 64 bits and more.
    return AType.FieldType == fbtInteger ? kInteger : kBigint;
  }
  switch (AType.FieldType) {
    case fbtChar:
    case fbtVarchar:
    case fbtCString:
      return kText;
    case fbtBlob:
      // Only sub-type 1 is text; any other BLOB is accepted for no data type.
      return AType.SubType == 1 ? kText : kOther;
    case fbtFloat:
    case fbtDFloat:
    case fbtDouble:
    case fbtDecFloat16:
    case fbtDecFloat34:
      // A double with a negative scale also ends up here, though ColumnTypeText spells it as
      // NUMERIC. The verdict is the same, since the masks with kScaled also contain kApprox.
      return kApprox;
    case fbtDate:
      return kDate;
    case fbtTime:
    case fbtTimeTZ:
      return kTime;
    case fbtTimestamp:
    case fbtTimestampTZ:
      return kTimestamp;
    case fbtBoolean:
      return kBoolean;
    default:
      return kOther;
  }
}

// The precision a NUMERIC column of this storage has when the catalogue gives none.
int DefaultPrecision(int AFieldType) {
  switch (AFieldType) {
    case fbtSmallint:
      return 4;
    case fbtInteger:
      return 9;
    case fbtInt128:
      return 38;
    default:
      // Serves BIGINT and also doubles with a scale.
      return 18;
  }
}

std::string Sized(const char* AName, int ALength) {
  return std::string(AName) + "(" + std::to_string(ALength) + ")";
}

}  // namespace

std::string ColumnTypeText(const TvrfColumnType& AType) {
  // A spelling supplied by the catalogue wins over the codes; what follows applies to columns
  // without one.
  if (!AType.Name.empty()) return AType.Name;
  // Scaled integers (and, in dialect 1, doubles with a scale) are NUMERIC or DECIMAL columns.
  if ((IsIntegerStorage(AType.FieldType) && (AType.Scale < 0 || AType.SubType != 0)) ||
      (AType.FieldType == fbtDouble && AType.Scale < 0)) {
    // A non-zero sub-type is enough to get here, so a BIGINT with sub-type 1 and scale 0 reads
    // "NUMERIC(18,0)" when its precision is missing, while KindOf still counts it as a whole
    // number.
    const int precision = AType.Precision > 0 ? AType.Precision : DefaultPrecision(AType.FieldType);
    // The catalogue keeps the scale negative and SQL writes it positive, so -2 is printed as 2.
    return std::string(AType.SubType == 2 ? "DECIMAL" : "NUMERIC") + "(" +
           std::to_string(precision) + "," + std::to_string(-AType.Scale) + ")";
  }
  switch (AType.FieldType) {
    case fbtSmallint:
      return "SMALLINT";
    case fbtInteger:
      return "INTEGER";
    case fbtBigint:
      return "BIGINT";
    case fbtInt128:
      return "INT128";
    case fbtFloat:
      return "FLOAT";
    case fbtDFloat:
      return "D_FLOAT";
    case fbtDouble:
      return "DOUBLE PRECISION";
    case fbtDecFloat16:
      return "DECFLOAT(16)";
    case fbtDecFloat34:
      return "DECFLOAT(34)";
    case fbtDate:
      return "DATE";
    case fbtTime:
      return "TIME";
    case fbtTimeTZ:
      return "TIME WITH TIME ZONE";
    case fbtTimestamp:
      return "TIMESTAMP";
    case fbtTimestampTZ:
      return "TIMESTAMP WITH TIME ZONE";
    case fbtBoolean:
      return "BOOLEAN";
    case fbtChar:
      return Sized("CHAR", AType.CharLength);
    case fbtVarchar:
      return Sized("VARCHAR", AType.CharLength);
    case fbtCString:
      return Sized("CSTRING", AType.CharLength);
    case fbtBlob:
      if (AType.SubType == 0) return "BLOB SUB_TYPE BINARY";
      if (AType.SubType == 1) return "BLOB SUB_TYPE TEXT";
      return "BLOB SUB_TYPE " + std::to_string(AType.SubType);
    default:
      // Shows the raw code, so a type not listed here can still be identified from the message.
      return "Typ " + std::to_string(AType.FieldType);
  }
}

bool ColumnCanHold(const TvrfColumnType& AType, TqelDODefDataType ADataType) {
  // The value is used as an array index, so anything outside the table has to be turned away
  // first.
  if (ADataType < 0 || static_cast<std::size_t>(ADataType) >= AcceptedKinds.size()) return false;
  // For dodtIntDate the mask is 4 | 8 = 12: a SMALLINT column (2) gives 0 and is refused, an
  // INTEGER column (4) gives 4 and is accepted.
  return (AcceptedKinds[ADataType] & KindOf(AType)) != 0;
}

std::string ColumnTypesFor(TqelDODefDataType ADataType, TvrfDialect ADialect) {
  if (ADataType < 0 || static_cast<std::size_t>(ADataType) >= AcceptedKinds.size()) return "";
  const TKindNames& names = KindNames(ADialect);
  std::string text;
  // Names appear in bit order. For dodtInteger bits 1, 2 and 3 are set, which reads "SMALLINT,
  // INTEGER, BIGINT" in Firebird's names.
  for (std::size_t bit = 0; bit < names.size(); ++bit)
    if (AcceptedKinds[ADataType] & (1u << bit)) {
      if (!text.empty()) text += ", ";
      text += names[bit];
    }
  return text;
}
