/*
 * Reads the columns of PostgreSQL and SQL Server tables from information_schema.columns and
 * translates their type names into Firebird's field types, scales and subtypes. The base class's
 * TableColumns runs the whole read, while the subclasses supply the statement, the name folding
 * and the type mapping. Each row passes through a TvrfInfoSchemaColumn into PGColumnType or
 * MSSQLColumnType, which build their results from the small helpers at the top. Those helpers also
 * compose the spelling kept in Name.
 */
#include "verifier/vrfCatalogInfoSchema.h"

#include <memory>

#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/StringList.h"

namespace {

// ATrimmed without its first and last character, each doubled AClose inside read as one.
std::string Unquoted(const std::string& ATrimmed, char AClose) {
  std::string inner;
  // The closing quote serves as look-ahead for the last inner character, so the index stays in
  // range. With ']' as AClose, [a]]b] gives a]b.
  for (std::size_t i = 1; i + 1 < ATrimmed.size(); ++i) {
    inner += ATrimmed[i];
    if (ATrimmed[i] == AClose && ATrimmed[i + 1] == AClose) ++i;
  }
  return inner;
}

// The size test keeps a lone quote character from counting as both the opening and the closing
// one.
bool QuotedBy(const std::string& AName, char AOpen, char AClose) {
  return AName.size() >= 2 && AName.front() == AOpen && AName.back() == AClose;
}

std::string Sized(const std::string& AName, int ALength) {
  return AName + "(" + (ALength < 0 ? std::string("max") : std::to_string(ALength)) + ")";
}

// NUMERIC/DECIMAL of the given precision and scale, stored as Firebird stores it: whole numbers
// in the integer of their precision, decimals as a scaled integer; no precision at all (an
// unconstrained PostgreSQL numeric) holds decimals.
TvrfColumnType Numeric(const TvrfInfoSchemaColumn& AColumn, const std::string& ASpelling) {
  TvrfColumnType type;
  type.SubType = 1;
  type.Precision = AColumn.Precision;
  // Here Scale -1 only marks that decimals are possible; it is not a count of digits.
  if (AColumn.Precision <= 0) {
    type.FieldType = fbtInt128;
    type.Scale = -1;
    type.Name = ASpelling;
    return type;
  }
  // Firebird stores scales as negative powers of ten, so the sign flips: numeric(5,2) becomes
  // Scale -2 in an fbtInteger, numeric(4,0) Scale 0 in an fbtSmallint.
  type.Scale = -AColumn.Scale;
  type.FieldType = AColumn.Precision <= 4    ? fbtSmallint
                   : AColumn.Precision <= 9  ? fbtInteger
                   : AColumn.Precision <= 18 ? fbtBigint
                                             : fbtInt128;
  type.Name = ASpelling + "(" + std::to_string(AColumn.Precision) + "," +
              std::to_string(AColumn.Scale) + ")";
  return type;
}

// A type that needs no size in its spelling.
TvrfColumnType Plain(int AFieldType, const std::string& AName, int ASubType = 0) {
  TvrfColumnType type;
  type.FieldType = AFieldType;
  type.SubType = ASubType;
  type.Name = AName;
  return type;
}

// A length of 0 means the catalogue gave none, as for a PostgreSQL character varying without a
// limit; the name then stays without parentheses.
TvrfColumnType Text(int AFieldType, const TvrfInfoSchemaColumn& AColumn) {
  TvrfColumnType type;
  type.FieldType = AFieldType;
  type.CharLength = AColumn.CharLength;
  type.Name =
      AColumn.CharLength != 0 ? Sized(AColumn.DataType, AColumn.CharLength) : AColumn.DataType;
  return type;
}

// A scaled integer of fixed precision and scale (the money types).
TvrfColumnType Money(int AFieldType, int APrecision, int AScale, const std::string& AName) {
  // The field type is passed in rather than derived from the precision: Numeric would put the 19
  // digits of SQL Server's money into fbtInt128, though it is an 8-byte integer.
  TvrfColumnType type = Plain(AFieldType, AName, 1);
  type.Precision = APrecision;
  type.Scale = -AScale;
  return type;
}

}  // namespace

TvrfColumnType PGColumnType(const TvrfInfoSchemaColumn& AColumn) {
  const std::string& t = AColumn.DataType;
  if (t == "character varying") return Text(fbtVarchar, AColumn);
  if (t == "character") return Text(fbtChar, AColumn);
  if (t == "text") return Plain(fbtBlob, t, 1);
  if (t == "smallint") return Plain(fbtSmallint, t);
  if (t == "integer") return Plain(fbtInteger, t);
  if (t == "bigint") return Plain(fbtBigint, t);
  if (t == "numeric") return Numeric(AColumn, t);
  if (t == "money") return Money(fbtBigint, 18, 2, t);
  if (t == "real") return Plain(fbtFloat, t);
  if (t == "double precision") return Plain(fbtDouble, t);
  if (t == "date") return Plain(fbtDate, t);
  if (t == "time without time zone") return Plain(fbtTime, t);
  if (t == "time with time zone") return Plain(fbtTimeTZ, t);
  if (t == "timestamp without time zone") return Plain(fbtTimestamp, t);
  if (t == "timestamp with time zone") return Plain(fbtTimestampTZ, t);
  if (t == "boolean") return Plain(fbtBoolean, t);
  if (t == "bytea") return Plain(fbtBlob, t, 0);
  // Field type 0 marks a type without a counterpart, such as uuid; its name is kept all the same.
  return Plain(0, t);
}

TvrfColumnType MSSQLColumnType(const TvrfInfoSchemaColumn& AColumn) {
  // Folded once, so the comparisons below and the names built from t do not depend on the
  // catalogue's case.
  const std::string t = LowerCase(AColumn.DataType);
  if (t == "varchar" || t == "nvarchar") {
    // "max" (-1) has no length limit: a text of any size, as a text BLOB.
    TvrfColumnType type = AColumn.CharLength < 0 ? Plain(fbtBlob, t, 1) : Text(fbtVarchar, AColumn);
    // Replaces the name from either branch: Plain leaves out the size, and Text uses the
    // catalogue's own case. A length of -1 gives "nvarchar(max)".
    type.Name = Sized(t, AColumn.CharLength);
    return type;
  }
  if (t == "char" || t == "nchar") {
    TvrfColumnType type = Text(fbtChar, AColumn);
    type.Name = Sized(t, AColumn.CharLength);
    return type;
  }
  if (t == "text" || t == "ntext") return Plain(fbtBlob, t, 1);
  if (t == "tinyint" || t == "smallint") return Plain(fbtSmallint, t);
  if (t == "int") return Plain(fbtInteger, t);
  if (t == "bigint") return Plain(fbtBigint, t);
  if (t == "numeric" || t == "decimal") {
    TvrfColumnType type = Numeric(AColumn, t);
    // Numeric sets subtype 1, Firebird's mark for NUMERIC; DECIMAL is 2.
    if (t == "decimal") type.SubType = 2;
    return type;
  }
  if (t == "money") return Money(fbtBigint, 19, 4, t);
  if (t == "smallmoney") return Money(fbtInteger, 10, 4, t);
  if (t == "real") return Plain(fbtFloat, t);
  if (t == "float") return Plain(fbtDouble, t);
  if (t == "date") return Plain(fbtDate, t);
  if (t == "time") return Plain(fbtTime, t);
  if (t == "datetime" || t == "datetime2" || t == "smalldatetime") return Plain(fbtTimestamp, t);
  if (t == "datetimeoffset") return Plain(fbtTimestampTZ, t);
  if (t == "bit") return Plain(fbtBoolean, t);
  if (t == "binary" || t == "varbinary" || t == "image") {
    TvrfColumnType type = Plain(fbtBlob, t, 0);
    // image takes no size in SQL, so it keeps the bare name; a varbinary of length -1 reads
    // "varbinary(max)".
    if (t != "image") type.Name = Sized(t, AColumn.CharLength);
    return type;
  }
  return Plain(0, t);
}

std::string PGCatalogName(const std::string& AName) {
  const std::string name = Trim(AName);
  // Quotes preserve case, so "Order" in quotes stays Order, while the bare word becomes order.
  return QuotedBy(name, '"', '"') ? Unquoted(name, '"') : LowerCase(name);
}

std::string MSSQLCatalogName(const std::string& AName) {
  const std::string name = Trim(AName);
  // Only the closing bracket is doubled inside brackets, so a double quote there is an ordinary
  // character.
  if (QuotedBy(name, '[', ']')) return Unquoted(name, ']');
  if (QuotedBy(name, '"', '"')) return Unquoted(name, '"');
  return name;
}

std::optional<TvrfColumns> TvrfCatalogInfoSchema::TableColumns(const std::string& ATableName) {
  std::unique_ptr<TqelDALQuery> query = FConnection.DAOQueryCreate();
  // The lookup uses StoredName, not Key: the capitals that SQL Server's StoredKey adds serve the
  // map alone, and comparing the table name is left to the database.
  query->SetSQL(Statement(FConnection.CVToString(Variant(StoredName(ATableName)))));
  query->Open();
  TDataSet& ds = query->DataSet();
  std::optional<TvrfColumns> columns;
  for (; !ds.Eof(); ds.Next()) {
    // Stays nullopt until a row arrives, which is how callers learn that the table is missing.
    if (!columns) columns.emplace();
    TvrfInfoSchemaColumn row;
    row.DataType = ds.FieldByName("COL_TYPE")->AsString();
    row.CharLength = ds.FieldByName("COL_LENGTH")->AsInteger();
    row.Precision = ds.FieldByName("COL_PRECISION")->AsInteger();
    row.Scale = ds.FieldByName("COL_SCALE")->AsInteger();
    // The catalogue's name is already in stored form, so it goes through StoredKey only; Key would
    // fold a PostgreSQL column MyCol to lower case. If two names share a key, emplace keeps the
    // first in column order.
    columns->emplace(StoredKey(ds.FieldByName("COL_NAME")->AsString()), ColumnType(row));
  }
  query->Close();
  return columns;
}

// Only the current schema is searched, so a table elsewhere on the search path yields no rows.
// Nulls become 0, which the mapping reads as "not given".
std::string TvrfCatalogPG::Statement(const std::string& ATableLiteral) const {
  // The view's columns are of its own domains; casts give plain texts and integers.
  return "select column_name::text as COL_NAME, data_type::text as COL_TYPE,\n"
         "  coalesce(character_maximum_length, 0)::integer as COL_LENGTH,\n"
         "  coalesce(numeric_precision, 0)::integer as COL_PRECISION,\n"
         "  coalesce(numeric_scale, 0)::integer as COL_SCALE\n"
         "from information_schema.columns\n"
         "where table_schema = current_schema() and table_name = " +
         ATableLiteral + "\norder by ordinal_position";
}

// coalesce replaces only nulls, so the -1 of a "max" column reaches MSSQLColumnType intact.
std::string TvrfCatalogMSSQL::Statement(const std::string& ATableLiteral) const {
  return "select COLUMN_NAME as COL_NAME, DATA_TYPE as COL_TYPE,\n"
         "  coalesce(CHARACTER_MAXIMUM_LENGTH, 0) as COL_LENGTH,\n"
         "  coalesce(cast(NUMERIC_PRECISION as int), 0) as COL_PRECISION,\n"
         "  coalesce(NUMERIC_SCALE, 0) as COL_SCALE\n"
         "from INFORMATION_SCHEMA.COLUMNS\n"
         "where TABLE_SCHEMA = schema_name() and TABLE_NAME = " +
         ATableLiteral + "\norder by ORDINAL_POSITION";
}

// Applied both to the catalogue's names and, through Key, to the names looked up; folding just one
// side would make lookups miss.
std::string TvrfCatalogMSSQL::StoredKey(const std::string& AStoredName) const {
  return UpperCase(AStoredName);
}
