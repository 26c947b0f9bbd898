#pragma once
/// \file
/// The enumerations that definitions and data objects share, the words under which they appear
/// in definition files, the dataset column class per data type, and the conversion of values
/// between the form callers see and the form stored in the table.

#include <array>
#include <string>

#include "platform/db/Field.h"
#include "platform/rtl/Variant.h"

// Unscoped on purpose: the value names are used unqualified throughout (dodtString), and
// qualified access (TqelDODefDataType::dodtString) works as well. The ordinals index the text
// tables below.

/// State of a data object.
enum TqelDataObjectState : int { dosNone, dosBrowse, dosInsert, dosEdit };

/// Sort direction of an order-by entry.
enum TqelOrderByDirection : int { obdAscending, obdDescending };

/// Type of a table field and of a view field. dodFloat carries no "t" in its name.
enum TqelDODefDataType : int {
  dodtString,
  dodtInteger,  ///< a 32-bit integer
  dodtIntDate,  ///< a date held in the table as the integer yyyymmdd
  dodtDate,
  dodtTime,
  dodtDateTime,
  dodtBoolean,
  dodFloat,
  dodtMoney,
  dodtLargeInt,  ///< a 64-bit integer (keys of bigint columns); appended, so ordinals above stay
};

/// Aggregate of a view field.
enum TqelDODefAggFunc : int { doafNone, doafCount, doafSum, doafAvg, doafMin, doafMax };

/// How the main table's key of a new row is obtained.
enum TqelDOPKValueMode : int {
  pkmCustom,  ///< the caller supplies the key
  pkmUIDBin,
  pkmUIDString,
  pkmCounter,
  pkmSerial,  ///< the database assigns the key; it is read back after the insert
  pkmNone,
};

/// Words of the definition files, indexed by the enumerations.
inline constexpr std::array<const char*, 2> OrderByDirectionNames{"ASC", "DESC"};
inline constexpr std::array<const char*, 10> DODefDataTypeNames{
    ///< indexed by TqelDODefDataType
    "String",   "Int",     "IntDate", "Date",  "Time",
    "DateTime", "Boolean", "Float",   "Money", "LargeInt"};
inline constexpr std::array<const char*, 6> DOPKValueModeNames{
    "CUSTM",  "UIDBIN", "UIDSTR",  ///< indexed by TqelDOPKValueMode
    "COUNTR", "SERIL",  ""};

/// SQL suffix of a sort direction in an order-by list.
inline constexpr std::array<const char*, 2> OrderByDirectionSQL{" asc", " desc"};
/// Words of the "Aggregat" attribute (also the SQL function names) and suffixes of the view
/// field names, indexed by TqelDODefAggFunc.
inline constexpr std::array<const char*, 6> DODefAggFuncNames{"",    "count", "sum",
                                                              "avg", "min",   "max"};
/// Suffixes of the view field names, indexed by TqelDODefAggFunc.
inline constexpr std::array<const char*, 6> DODefAggFuncSuffixes{"",     "_Count", "_Sum",
                                                                 "_Avg", "_Min",   "_Max"};

/// "ASC" or "DESC" in any letter case; raises EqelDataObject for any other text.
TqelOrderByDirection StrToOrderByDirection(const std::string& AText);
/// The data type whose word equals AText in any letter case; dodtString for any other text.
TqelDODefDataType StrToDODefDataType(const std::string& AText);
/// The key mode whose word equals AText in any letter case; pkmNone for any other text.
TqelDOPKValueMode StrToDOPKValueMode(const std::string& AText);

/// Column class of a table field of the data type (an IntDate is an integer column); nullptr for
/// a value outside the enumeration.
const TFieldClass* DODefTableFieldClass(TqelDODefDataType ADataType);
/// Column class of a view field's own type (an IntDate is a date); nullptr for a value outside
/// the enumeration.
const TFieldClass* DODefViewFieldClass(TqelDODefDataType ADataType);

/// Value in the caller's form to the form stored in the table: empty and null give null; an
/// IntDate becomes the integer yyyymmdd of its date part; every other type passes unchanged.
/// Raises the platform's conversion errors for a value that is no date.
Variant ConvertToTableFieldValue(TqelDODefDataType ADataType, const Variant& AValue);
/// Value in the table's form to the caller's form: empty and null give null; an IntDate integer
/// yyyymmdd becomes a date-time variant; every other type passes unchanged. Raises the
/// platform's date conversion error for an integer that makes no valid date.
Variant ConvertFromTableFieldValue(TqelDODefDataType ADataType, const Variant& AValue);
