/*
 * Checks the enumerations, text tables and free conversion functions that data object definitions
 * use. The enumeration values double as indexes into the name tables, so the numbering and the
 * table order are tested side by side. The parsers run those names the other way, from text to
 * enumeration, without regard to case. The last tests carry values to their stored form and back:
 * integer dates change their representation, while the other values tried pass through as they
 * are.
 */
#include "dataobject/qelDataObjectTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/qelExceptions.h"
#include "platform/rtl/DateTime.h"

namespace {

// The numbers matter beyond this test because the name tables are indexed by them. Inserting an
// enumerator in the middle would shift the later names without any compiler error.
TEST(qelDataObjectTypes, EnumerationsAreNumberedInTableOrder) {
  EXPECT_EQ(0, dosNone);
  EXPECT_EQ(3, dosEdit);
  EXPECT_EQ(1, obdDescending);
  EXPECT_EQ(2, dodtIntDate);
  EXPECT_EQ(7, dodFloat);
  EXPECT_EQ(8, dodtMoney);
  EXPECT_EQ(9, dodtLargeInt);
  EXPECT_EQ(5, doafMax);
  EXPECT_EQ(4, pkmSerial);
  EXPECT_EQ(5, pkmNone);
}

// Comparing whole tables catches an added, missing or swapped entry; the indexed lookups below
// then tie a name to its enumerator. For example, dodtMoney is 8 and entry 8, counted from zero,
// is "Money". The empty last key mode name belongs to pkmNone.
TEST(qelDataObjectTypes, TextTablesAreIndexedByTheEnumerations) {
  EXPECT_EQ(std::vector<std::string>({"ASC", "DESC"}),
            std::vector<std::string>(OrderByDirectionNames.begin(), OrderByDirectionNames.end()));
  EXPECT_EQ(std::vector<std::string>({"String", "Int", "IntDate", "Date", "Time", "DateTime",
                                      "Boolean", "Float", "Money", "LargeInt"}),
            std::vector<std::string>(DODefDataTypeNames.begin(), DODefDataTypeNames.end()));
  EXPECT_EQ(std::vector<std::string>({"CUSTM", "UIDBIN", "UIDSTR", "COUNTR", "SERIL", ""}),
            std::vector<std::string>(DOPKValueModeNames.begin(), DOPKValueModeNames.end()));
  EXPECT_STREQ("Money", DODefDataTypeNames[dodtMoney]);
  EXPECT_STREQ("_Max", DODefAggFuncSuffixes[doafMax]);
  // The leading blank is part of the text, so it can follow a column name directly.
  EXPECT_STREQ(" desc", OrderByDirectionSQL[obdDescending]);
}

TEST(qelDataObjectTypes, StrToOrderByDirection) {
  struct Case {
    const char* Text;
    TqelOrderByDirection Expected;
  };
  for (const Case& c : std::vector<Case>{{"ASC", obdAscending},
                                         {"asc", obdAscending},
                                         {"aSc", obdAscending},
                                         {"DESC", obdDescending},
                                         {"Desc", obdDescending}})
    EXPECT_EQ(c.Expected, StrToOrderByDirection(c.Text)) << c.Text;
}

TEST(qelDataObjectTypes, StrToOrderByDirectionRejectsOtherWords) {
  // "ASCENDING" shows that a matching beginning is not enough, and " ASC" that blanks are not
  // trimmed. The loop variable is a std::string so that the expected message can be put together
  // with +.
  for (const std::string text : {"", "ASCENDING", " ASC", "up"}) {
    try {
      StrToOrderByDirection(text);
      FAIL() << "no exception for '" << text << "'";
    } catch (const EqelDataObject& e) {
      EXPECT_STREQ("EqelDataObject", e.ClassName());
      EXPECT_EQ("Nicht unterstütze Sortierrichtung \"" + text + "\"", e.Message());
      // The parser is a free function, so there is no object for the exception to name.
      EXPECT_EQ(nullptr, e.RaisingObject());
    }
  }
}

// Unlike the sort direction parser, unknown text raises nothing here and gives dodtString. "Int64"
// and "Integer" begin with a known name and " Int" contains one, yet each falls back because the
// whole text has to match.
TEST(qelDataObjectTypes, StrToDODefDataType) {
  struct Case {
    const char* Text;
    TqelDODefDataType Expected;
  };
  for (const Case& c : std::vector<Case>{{"String", dodtString},
                                         {"Int", dodtInteger},
                                         {"int", dodtInteger},
                                         {"INT", dodtInteger},
                                         {"intdate", dodtIntDate},
                                         {"Date", dodtDate},
                                         {"TIME", dodtTime},
                                         {"DateTime", dodtDateTime},
                                         {"boolean", dodtBoolean},
                                         {"Float", dodFloat},
                                         {"money", dodtMoney},
                                         {"LargeInt", dodtLargeInt},
                                         {"largeint", dodtLargeInt},
                                         {"Int64", dodtString},
                                         {"Integer", dodtString},
                                         {"", dodtString},
                                         {" Int", dodtString}})
    EXPECT_EQ(c.Expected, StrToDODefDataType(c.Text)) << c.Text;
}

// Unknown text gives pkmNone, the same result as the empty text that stands for it in the name
// table. The accepted spellings are the table's short ones, so "SERIAL" and "custom" count as
// unknown.
TEST(qelDataObjectTypes, StrToDOPKValueMode) {
  struct Case {
    const char* Text;
    TqelDOPKValueMode Expected;
  };
  for (const Case& c : std::vector<Case>{{"CUSTM", pkmCustom},
                                         {"uidbin", pkmUIDBin},
                                         {"UIDStr", pkmUIDString},
                                         {"COUNTR", pkmCounter},
                                         {"seril", pkmSerial},
                                         {"SERIL", pkmSerial},
                                         {"", pkmNone},
                                         {"SERIAL", pkmNone},
                                         {"custom", pkmNone}})
    EXPECT_EQ(c.Expected, StrToDOPKValueMode(c.Text)) << c.Text;
}

// Table and view classes differ for dodtIntDate alone: it is stored in an integer column but shown
// as a date.
TEST(qelDataObjectTypes, ColumnClassesPerDataType) {
  struct Case {
    TqelDODefDataType Type;
    const TFieldClass* Table;
    const TFieldClass* View;
  };
  const std::vector<Case> cases{
      {dodtString, TStringField::StaticClassInfo(), TStringField::StaticClassInfo()},
      {dodtInteger, TIntegerField::StaticClassInfo(), TIntegerField::StaticClassInfo()},
      {dodtIntDate, TIntegerField::StaticClassInfo(), TDateField::StaticClassInfo()},
      {dodtDate, TDateField::StaticClassInfo(), TDateField::StaticClassInfo()},
      {dodtTime, TTimeField::StaticClassInfo(), TTimeField::StaticClassInfo()},
      {dodtDateTime, TDateTimeField::StaticClassInfo(), TDateTimeField::StaticClassInfo()},
      {dodtBoolean, TBooleanField::StaticClassInfo(), TBooleanField::StaticClassInfo()},
      {dodFloat, TFloatField::StaticClassInfo(), TFloatField::StaticClassInfo()},
      {dodtMoney, TCurrencyField::StaticClassInfo(), TCurrencyField::StaticClassInfo()},
      {dodtLargeInt, TLargeintField::StaticClassInfo(), TLargeintField::StaticClassInfo()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Table, DODefTableFieldClass(c.Type)) << DODefDataTypeNames[c.Type];
    EXPECT_EQ(c.View, DODefViewFieldClass(c.Type)) << DODefDataTypeNames[c.Type];
  }
  // 10 lies one past dodtLargeInt and -1 lies before the first type. Both must give null, so a
  // caller with an unchecked number has to test the result.
  EXPECT_EQ(nullptr, DODefTableFieldClass(static_cast<TqelDODefDataType>(10)));
  EXPECT_EQ(nullptr, DODefViewFieldClass(static_cast<TqelDODefDataType>(-1)));
}

// The stored form is year * 10000 + month * 100 + day: 1999 * 10000 + 12 * 100 + 31 = 19991231.
TEST(qelDataObjectTypes, IntDateToTableAndBack) {
  const Variant stored =
      ConvertToTableFieldValue(dodtIntDate, Variant::FromDateTime(EncodeDate(1999, 12, 31)));
  EXPECT_EQ(varInteger, stored.VarType());
  EXPECT_EQ(19991231, stored.AsInteger());

  const Variant back = ConvertFromTableFieldValue(dodtIntDate, stored);
  EXPECT_EQ(varDate, back.VarType());
  EXPECT_DOUBLE_EQ(EncodeDate(1999, 12, 31), back.AsDateTime());  // time 00:00

  // The time of day is cut off, not rounded: one minute before midnight still belongs to 20150620.
  EXPECT_EQ(20150620, ConvertToTableFieldValue(
                          dodtIntDate,
                          Variant::FromDateTime(EncodeDate(2015, 6, 20) + EncodeTime(23, 59, 1, 0)))
                          .AsInteger());
}

TEST(qelDataObjectTypes, IntDateThatIsNoDateFails) {
  EXPECT_THROW(ConvertFromTableFieldValue(dodtIntDate, Variant(20151340)), EConvertError);
  EXPECT_THROW(ConvertFromTableFieldValue(dodtIntDate, Variant(0)), EConvertError);
}

TEST(qelDataObjectTypes, NullAndEmptyGiveNullForEveryType) {
  // Casting the counter relies on the types being numbered without gaps from dodtString to
  // dodtLargeInt.
  for (int t = dodtString; t <= dodtLargeInt; ++t) {
    const auto type = static_cast<TqelDODefDataType>(t);
    // An unassigned Variant and an explicit Null are different states, but both come out as Null.
    // For dodtIntDate this means the null test has to come before the date conversion.
    for (const Variant& v : {Variant(), Variant::Null()}) {
      EXPECT_TRUE(ConvertToTableFieldValue(type, v).IsNull()) << t;
      EXPECT_TRUE(ConvertFromTableFieldValue(type, v).IsNull()) << t;
    }
  }
}

TEST(qelDataObjectTypes, OtherTypesPassUnchanged) {
  // The text looks like an integer date, but the declared type decides, so it stays text.
  const Variant text("20150620");
  EXPECT_EQ(varUString, ConvertToTableFieldValue(dodtString, text).VarType());
  EXPECT_EQ("20150620", ConvertFromTableFieldValue(dodtString, text).AsString());
  const Variant date = Variant::FromDateTime(EncodeDate(2015, 6, 20) + 0.5);
  EXPECT_EQ(varDate, ConvertToTableFieldValue(dodtDate, date).VarType());
  EXPECT_DOUBLE_EQ(date.AsDateTime(), ConvertToTableFieldValue(dodtDateTime, date).AsDateTime());
  EXPECT_EQ(varInteger, ConvertFromTableFieldValue(dodtInteger, Variant(20150620)).VarType());
  // The largest 64-bit value would be damaged by a detour through a 32-bit integer or a double,
  // which holds 53 significant bits.
  const Variant large(INT64_MAX);
  EXPECT_EQ(INT64_MAX, ConvertToTableFieldValue(dodtLargeInt, large).AsInt64());
  EXPECT_EQ(INT64_MAX, ConvertFromTableFieldValue(dodtLargeInt, large).AsInt64());
}

}  // namespace
