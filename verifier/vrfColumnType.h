#pragma once
/// \file
/// The type of a table column, described in the terms of Firebird's catalogue (RDB$FIELDS), its SQL
/// spelling, and which definition data types such a column can hold. The catalogues of the other
/// back-ends are mapped onto the same codes, so every back-end is judged by one table.

#include <string>

#include "dataobject/qelDataObjectTypes.h"

/// Values of RDB$FIELDS.RDB$FIELD_TYPE.
enum TvrfFBFieldType : int {
  fbtSmallint = 7,
  fbtInteger = 8,
  fbtFloat = 10,
  fbtDFloat = 11,
  fbtDate = 12,
  fbtTime = 13,
  fbtChar = 14,
  fbtBigint = 16,
  fbtBoolean = 23,
  fbtDecFloat16 = 24,
  fbtDecFloat34 = 25,
  fbtInt128 = 26,
  fbtDouble = 27,
  fbtTimeTZ = 28,
  fbtTimestampTZ = 29,
  fbtTimestamp = 35,
  fbtVarchar = 37,
  fbtCString = 40,
  fbtBlob = 261,
};

/// The SQL dialects whose type names the messages use.
enum class TvrfDialect { Firebird, PostgreSQL, MSSQL, SQLite };

/// One column's type: the catalogue's type code, sub-type (numeric/decimal for scaled integers,
/// the kind of a BLOB), scale (0 or negative), length in characters and precision. Name is the
/// type as another back-end's catalogue spells it ("character varying(10)"); empty for Firebird,
/// whose spelling follows from the codes.
struct TvrfColumnType {
  int FieldType = 0;   ///< RDB$FIELD_TYPE (a TvrfFBFieldType)
  int SubType = 0;     ///< RDB$FIELD_SUB_TYPE
  int Scale = 0;       ///< RDB$FIELD_SCALE
  int CharLength = 0;  ///< RDB$CHARACTER_LENGTH
  int Precision = 0;   ///< RDB$FIELD_PRECISION
  std::string Name{};  ///< the type as another back-end's catalogue spells it; empty for Firebird
};

/// The column type as SQL writes it: Name when set, otherwise "VARCHAR(10)", "NUMERIC(5,2)",
/// "BLOB SUB_TYPE TEXT", ...; an unknown code gives "Typ <code>".
std::string ColumnTypeText(const TvrfColumnType& AType);

/// Whether a column of type AType can hold every value of the data type ADataType: texts need a
/// character column, integers a whole-number column (an IntDate's yyyymmdd does not fit a
/// SMALLINT), large integers a column of 64 bits or more (BIGINT, NUMERIC(18,0)), dates a DATE or
/// TIMESTAMP, times a TIME or TIMESTAMP, date-times a TIMESTAMP, Booleans a BOOLEAN or a
/// whole-number column (0/1), floats and money a column with decimals. False for a data type
/// outside the enumeration.
bool ColumnCanHold(const TvrfColumnType& AType, TqelDODefDataType ADataType);

/// The column types that can hold ADataType, for messages ("INTEGER, BIGINT"), as ADialect names
/// them.
std::string ColumnTypesFor(TqelDODefDataType ADataType,
                           TvrfDialect ADialect = TvrfDialect::Firebird);
