/*
 * Writes values into data fields and checks what is stored, how it reads back as text and which
 * error a bad write raises. The fixture opens an in-memory table with ten columns and leaves a
 * freshly appended row unposted, because a field accepts writes only while its dataset is being
 * edited or inserted into. Tests write through a typed setter, SetAsVariant, SetAsString or
 * SetText, then read the same pending row back. Expected texts use German conventions: decimal
 * comma, dots in dates. The last test needs no table and checks fields standing alone.
 */
#include "platform/db/Field.h"

#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/FormatSettings.h"

namespace {

// One open in-memory table with a column of every field class and one pending row.
class FieldTest : public ::testing::Test {
 protected:
  // The order matters: attaching a field to an open dataset raises, so the columns come before
  // CreateDataSet. Append then puts the table into insert state, with every field Null.
  void SetUp() override {
    Add<TStringField>("Name");
    Add<TMemoField>("Note");
    Add<TIntegerField>("Count");
    Add<TLargeintField>("Big");
    Add<TFloatField>("Ratio");
    Add<TCurrencyField>("Price");
    Add<TBooleanField>("Active");
    Add<TDateTimeField>("Stamp");
    Add<TDateField>("Day");
    Add<TTimeField>("Clock");
    Table.CreateDataSet();
    Table.Append();
  }
  // The table takes ownership of the field; the returned pointer is borrowed and lives no longer
  // than the table keeps the field.
  template <class T>
  T* Add(const char* AName) {
    auto field = std::make_unique<T>();
    field->SetFieldName(AName);
    return static_cast<T*>(TField::Attach(std::move(field), Table));
  }
  // The cast is unchecked, so T must be the class SetUp registered under that name. An unknown
  // name raises in FieldByName instead of yielding a null pointer.
  template <class T>
  T& F(const char* AName) {
    return *static_cast<T*>(Table.FieldByName(AName));
  }
  TClientDataSet Table;
};

TEST_F(FieldTest, WritesConvertToTheFieldsOwnType) {
  // StoredType is compared apart from the value, so a matching value held under the wrong type
  // code still fails.
  struct Case {
    const char* Field;
    Variant In;
    uint16_t StoredType;
    Variant Stored;
  };
  // A date is a count of days and a time a fraction of one, so their sum is a full timestamp. A
  // date column keeps the whole part, a time column the fraction: 2.75 becomes 0.75, which is
  // 18:00.
  const double date = EncodeDate(2015, 6, 20);
  const double time = EncodeTime(13, 45, 0, 0);
  // Currency counts ten-thousandths: 1.23456 gives 12345.6 units, rounded to 12346, that is
  // 1.2346.
  const Case cases[] = {
      {"Name", Variant(42), varUString, Variant("42")},
      {"Note", Variant(1.5), varUString, Variant("1,5")},
      {"Count", Variant("17"), varInteger, Variant(17)},
      {"Count", Variant(2.5), varInteger, Variant(2)},  // rounds half to even
      {"Big", Variant("9000000000"), varInt64, Variant(int64_t{9000000000})},
      {"Ratio", Variant("0,25"), varDouble, Variant(0.25)},
      {"Price", Variant(1.23456), varCurrency, Variant(Currency{12346})},
      {"Active", Variant("true"), varBoolean, Variant(true)},
      {"Active", Variant(0), varBoolean, Variant(false)},
      {"Stamp", Variant("20.06.2015 13:45"), varDate, Variant::FromDateTime(date + time)},
      {"Day", Variant::FromDateTime(date + time), varDate, Variant::FromDateTime(date)},
      {"Clock", Variant::FromDateTime(2.75), varDate, Variant::FromDateTime(0.75)},
      {"Clock", Variant("13:45"), varDate, Variant::FromDateTime(time)},
  };
  for (const Case& c : cases) {
    TField* field = Table.FieldByName(c.Field);
    field->SetAsVariant(c.In);
    EXPECT_EQ(field->Value().VarType(), c.StoredType) << c.Field;
    EXPECT_TRUE(field->Value() == c.Stored) << c.Field << " holds " << field->AsString();
  }
}

TEST_F(FieldTest, NullEmptyAndClearStoreNull) {
  TField* count = Table.FieldByName("Count");
  // A value is written before each kind of clearing, so the Null found afterwards must come from
  // the clearing.
  count->SetAsInteger(5);
  count->SetAsVariant(Variant());
  EXPECT_TRUE(count->Value().IsNull());
  count->SetAsInteger(5);
  count->Clear();
  EXPECT_TRUE(count->IsNull());
  // A Null integer reads as 0, so only IsNull tells it from a stored zero.
  EXPECT_EQ(count->AsInteger(), 0);
  EXPECT_EQ(count->AsString(), "");
  count->SetAsString("");  // no text means no value for a number
  EXPECT_TRUE(count->IsNull());
  // Unlike a number, a text column stores the empty text as a value of its own; Clear is what
  // makes it Null.
  Table.FieldByName("Name")->SetAsString("");
  EXPECT_EQ(Table.FieldByName("Name")->Value().VarType(), varUString);
  // A text column holding Null reads as the empty text, as every other column does.
  for (const char* text : {"Name", "Note"}) {
    TField* field = Table.FieldByName(text);
    field->Clear();
    EXPECT_TRUE(field->IsNull()) << text;
    EXPECT_EQ(field->AsString(), "") << text;
  }
}

TEST_F(FieldTest, ConversionFailuresRaiseThePlatformErrors) {
  EXPECT_THROW(Table.FieldByName("Count")->SetAsVariant(Variant("zwölf")), EConvertError);
  EXPECT_THROW(Table.FieldByName("Ratio")->SetAsString("1,2,3"), EConvertError);
  EXPECT_THROW(Table.FieldByName("Day")->SetAsString("31.02.2020"), EConvertError);
  EXPECT_THROW(Table.FieldByName("Clock")->SetAsString("25:00"), EConvertError);
  // The error class depends on the way in: the Variant conversion raises its own cast error, while
  // SetAsString raises EConvertError with a message naming the field.
  EXPECT_THROW(Table.FieldByName("Active")->SetAsVariant(Variant("vielleicht")),
               EVariantTypeCastError);
  try {
    Table.FieldByName("Active")->SetAsString("vielleicht");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'vielleicht' ist kein gültiger boolescher Wert für das Feld 'Active'");
  }
  EXPECT_TRUE(Table.FieldByName("Count")->IsNull());  // a failed write changes nothing
  // Appending a row does not count as a modification, so a set flag here could only come from one
  // of the failed writes.
  EXPECT_FALSE(Table.Modified());
}

// A 32-bit column refuses what it cannot hold, by name, and keeps its value; the 64-bit column
// takes the same values whole.
TEST_F(FieldTest, IntegerColumnsRefuseValuesBeyondTheirRange) {
  struct Case {
    const char* Name;
    Variant In;
    const char* Shown;  // the value as the message gives it
  };
  // Cut to 32 bits, 4294967297 would become a plausible 1. 2147483648 and -2147483649 are the
  // first values outside either end of the range.
  const Case cases[] = {
      {"TwoPow32Plus1", Variant(int64_t{4294967297}), "4294967297"},
      {"Int64Max", Variant(INT64_MAX), "9223372036854775807"},
      {"Int64Min", Variant(INT64_MIN), "-9223372036854775808"},
      {"TwoPow31", Variant(int64_t{2147483648}), "2147483648"},
      {"BelowInt32Min", Variant(int64_t{-2147483649}), "-2147483649"},
      {"Text", Variant("4294967297"), "4294967297"},
      {"Float", Variant(3e9), "3000000000"},
  };
  TField* count = Table.FieldByName("Count");
  TField* big = Table.FieldByName("Big");
  for (const Case& c : cases) {
    // Written afresh each round, so a case that wrongly stores its value cannot spoil the next
    // one.
    count->SetAsInteger(7);
    try {
      count->SetAsVariant(c.In);
      // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << c.Name << ": no exception, the field holds " << count->AsString();
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Der Wert ") + c.Shown +
                                           " liegt außerhalb des Bereichs des Integer-Feldes "
                                           "'Count' (-2147483648 bis 2147483647)")
          << c.Name;
    }
    EXPECT_EQ(count->AsInteger(), 7) << c.Name;
    big->SetAsVariant(c.In);
    EXPECT_EQ(big->AsString(), c.Shown) << c.Name;
  }
  // Both limits belong to the range. They arrive as 64-bit values and must be stored as 32-bit
  // ones.
  for (int32_t edge : {INT32_MIN, INT32_MAX}) {
    count->SetAsVariant(Variant(int64_t{edge}));
    EXPECT_EQ(count->Value().VarType(), varInteger);
    EXPECT_EQ(count->AsInteger(), edge);
  }
}

TEST_F(FieldTest, TextRules) {
  F<TStringField>("Name").SetAsString("Müller");
  F<TIntegerField>("Count").SetAsInteger(1234567);
  F<TLargeintField>("Big").SetAsLargeInt(-5);
  F<TFloatField>("Ratio").SetAsFloat(1234.5);
  F<TCurrencyField>("Price").SetAsFloat(1234.5);
  F<TBooleanField>("Active").SetAsBoolean(true);
  F<TDateTimeField>("Stamp").SetAsDateTime(EncodeDate(2024, 2, 29) + EncodeTime(8, 5, 9, 0));
  F<TDateField>("Day").SetAsDateTime(EncodeDate(2024, 2, 9));
  F<TTimeField>("Clock").SetAsString("7:30");

  struct Case {
    const char* Field;
    const char* Text;
    const char* DisplayText;
  };
  // With no format set, Price already differs between its two texts: the display text groups
  // thousands, the edit text does not. Note was never written and shows Null as empty.
  const Case plain[] = {
      {"Name", "Müller", "Müller"},        {"Note", "", ""},
      {"Count", "1234567", "1234567"},     {"Big", "-5", "-5"},
      {"Ratio", "1234,5", "1234,5"},       {"Price", "1234,50", "1.234,50"},
      {"Active", "True", "True"},          {"Stamp", "29.02.2024 08:05:09", "29.02.2024 08:05:09"},
      {"Day", "09.02.2024", "09.02.2024"}, {"Clock", "07:30:00", "07:30:00"},
  };
  for (const Case& c : plain) {
    EXPECT_EQ(Table.FieldByName(c.Field)->Text(), c.Text) << c.Field;
    EXPECT_EQ(Table.FieldByName(c.Field)->DisplayText(), c.DisplayText) << c.Field;
  }

  // In a format pattern the comma marks grouping and the dot the decimals, whatever the output
  // uses: "#,##0" turns 1234567 into 1.234.567. For numbers the pattern shapes the edit text too.
  F<TIntegerField>("Count").SetDisplayFormat("#,##0");
  F<TFloatField>("Ratio").SetDisplayFormat("0.000");
  F<TCurrencyField>("Price").SetDisplayFormat("#,##0.00 €");
  F<TBooleanField>("Active").SetDisplayValues("Ja;Nein");
  F<TDateField>("Day").SetDisplayFormat("yyyy-mm-dd");
  const Case formatted[] = {
      {"Count", "1.234.567", "1.234.567"},   {"Ratio", "1234,500", "1234,500"},
      {"Price", "1.234,50 €", "1.234,50 €"}, {"Active", "Ja", "Ja"},
      {"Day", "09.02.2024", "2024-02-09"},  // the edit text keeps the short date format
  };
  for (const Case& c : formatted) {
    EXPECT_EQ(Table.FieldByName(c.Field)->Text(), c.Text) << c.Field;
    EXPECT_EQ(Table.FieldByName(c.Field)->DisplayText(), c.DisplayText) << c.Field;
  }
  F<TBooleanField>("Active").SetAsBoolean(false);
  EXPECT_EQ(F<TBooleanField>("Active").Text(), "Nein");
  EXPECT_EQ(F<TIntegerField>("Count").AsString(), "1234567");  // AsString is unformatted

  // The settings are shared by the whole process and read when the text is built, so the stored
  // date shows the new format without being written again. The slash stands for the date
  // separator, here a dot.
  FormatSettings().ShortDateFormat = "d/m/yy";
  EXPECT_EQ(F<TDateField>("Day").Text(), "9.2.24");
  // Restores the defaults, or later tests in the same process would see the changed date format.
  FormatSettings() = TFormatSettings();
}

TEST_F(FieldTest, BooleanTextInputFollowsDisplayValues) {
  auto& active = F<TBooleanField>("Active");
  active.SetText("TRUE");
  EXPECT_TRUE(active.AsBoolean());
  // The first word stands for true, the second for false. They replace the default words, so
  // "True" is refused from here on, while case still does not matter.
  active.SetDisplayValues("Ja;Nein");
  active.SetText("nein");
  EXPECT_FALSE(active.AsBoolean());
  EXPECT_FALSE(active.IsNull());
  EXPECT_THROW(active.SetText("True"), EConvertError);
  // Empty input stores Null, which shows as empty text and not as the word for false.
  active.SetText("");
  EXPECT_TRUE(active.IsNull());
  EXPECT_EQ(active.Text(), "");
}

TEST_F(FieldTest, WritingOutsideEditModeRaises) {
  // Drops the row appended by SetUp and leaves insert state.
  Table.Cancel();
  try {
    Table.FieldByName("Name")->SetAsString("x");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus");
  }
  // A field without a dataset has nowhere to store a value: writing raises, reading gives Null.
  TStringField loose;
  loose.SetFieldName("Loose");
  EXPECT_THROW(loose.SetAsString("x"), EDatabaseError);
  EXPECT_TRUE(loose.Value().IsNull());
  EXPECT_EQ(loose.Index(), -1);
  EXPECT_EQ(loose.DataSet(), nullptr);
}

TEST(FieldClassTest, NewOfSameClassAndProperties) {
  TCurrencyField price;
  price.SetFieldName("Preis");
  price.SetDisplayFormat("0.00");
  // Only the class carries over; name and display format start empty, so a caller must set them
  // itself.
  std::unique_ptr<TField> copy = price.NewOfSameClass();
  EXPECT_EQ(copy->ClassName(), "TCurrencyField");
  EXPECT_EQ(copy->DataType(), TFieldType::ftCurrency);
  EXPECT_EQ(copy->FieldName(), "");
  EXPECT_EQ(copy->Index(), -1);
  EXPECT_TRUE(copy->ClassType()->InheritsFrom(TNumericField::StaticClassInfo()));
  EXPECT_EQ(static_cast<TNumericField&>(*copy).DisplayFormat(), "");

  // Until a label is set, the field name serves as one.
  EXPECT_EQ(price.DisplayLabel(), "Preis");
  price.SetDisplayLabel("Preis in EUR");
  EXPECT_EQ(price.DisplayLabel(), "Preis in EUR");
  EXPECT_EQ(price.Alignment(), TAlignment::taRightJustify);
  EXPECT_EQ(TStringField().Alignment(), TAlignment::taLeftJustify);
  EXPECT_TRUE(TNumericField::StaticClassInfo()->IsAbstract());
  // An abstract class can be asked about but not instantiated through its class info; a concrete
  // one such as TDateField can.
  EXPECT_THROW(TField::StaticClassInfo()->Create(), Exception);
  EXPECT_EQ(TDateField::StaticClassInfo()->Create()->ClassName(), "TDateField");
}

}  // namespace
