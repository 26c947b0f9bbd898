/*
 * Checks the table and table field lists of a definition and the behaviour of a single field. The
 * list tests cover alias lookup that ignores case and prefers the earlier entry, and show that
 * renaming or removing a field takes effect in the next lookup. The field tests cover its texts,
 * the column class chosen from the data type, and value conversion in both directions.
 */
#include "dataobject/qelDODefTable.h"

#include <gtest/gtest.h>

#include "foundation/qelExceptions.h"
#include "platform/rtl/DateTime.h"

namespace {

TEST(qelDODefTable, TablesByAliasFirstMatchIgnoringCase) {
  TqelDODefTableList tables;
  tables.AddTable()->SetAlias("v");
  tables.AddTable()->SetAlias("V");
  EXPECT_EQ(tables.Items(0), tables.GetByAlias("V"));
  EXPECT_EQ(nullptr, tables.GetByAlias("vt"));
  // Two tables give the valid indexes 0 and 1, so 2 is the first one out of range.
  EXPECT_THROW(tables.Items(2), EListError);
}

TEST(qelDODefTable, FieldLookupFollowsAliasChangesAndRemovals) {
  TqelDODefTableFieldList fields;
  TqelDODefTableField* a = fields.AddField();
  a->SetAlias("Vat_ID");
  TqelDODefTableField* b = fields.AddField();
  b->SetAlias("vat_id");
  EXPECT_EQ(a, fields.GetByFieldAlias("VAT_ID"));  // the earlier of two equal aliases

  a->SetAlias("Vat_Key");  // renamed after the lookup was built
  EXPECT_EQ(b, fields.GetByFieldAlias("Vat_ID"));
  EXPECT_EQ(a, fields.GetByFieldAlias("vat_key"));

  fields.Delete(1);
  EXPECT_EQ(nullptr, fields.GetByFieldAlias("Vat_ID"));
  // Extract hands the field over to the caller, so it lives on in "taken" and can still be
  // renamed.
  std::unique_ptr<TqelDODefTableField> taken = fields.Extract(a);
  EXPECT_EQ(nullptr, fields.GetByFieldAlias("Vat_Key"));
  taken->SetAlias("Other");  // no longer listed: nothing to tell
  EXPECT_EQ(0, fields.Count());
}

TEST(qelDODefTable, FieldTexts) {
  TqelDODefTableField field;
  field.SetTblAlias("v");
  field.SetName("Value_");
  field.SetAlias("Vat_Value_");
  EXPECT_EQ("v.Value_", field.QualifiedTblFieldName());
  EXPECT_EQ("Vat_Value_", field.Caption());
  field.SetCaption("Wert");
  EXPECT_EQ("Wert", field.Caption());
}

TEST(qelDODefTable, ColumnClassOfADataTypeOutsideTheEnumeration) {
  TqelDODefTableField field;
  field.SetName("Value_");
  field.SetDataType(dodtMoney);
  EXPECT_EQ(TCurrencyField::StaticClassInfo(), field.DBFieldClass());
  field.SetDataType(static_cast<TqelDODefDataType>(42));
  // Caught by hand instead of with EXPECT_THROW because the message is compared too; FAIL covers
  // the case that nothing is thrown.
  try {
    field.DBFieldClass();
    FAIL();
  } catch (const EqelDataObjectDefinition& e) {
    EXPECT_EQ(
        "TqelDODefField.DBFieldClass für Feld Value_ kann nicht ermittelt werden, der "
        "Datentyp wird nicht unterstützt",
        e.Message());
  }
}

TEST(qelDODefTable, ValueConversionsFollowTheDataType) {
  TqelDODefTableField field;
  field.SetDataType(dodtIntDate);
  // The date is stored as year * 10000 + month * 100 + day: 20150000 + 600 + 20 = 20150620.
  EXPECT_EQ(
      20150620,
      field.ConvertToTableFieldValue(Variant::FromDateTime(EncodeDate(2015, 6, 20))).AsInteger());
  EXPECT_DOUBLE_EQ(EncodeDate(2015, 6, 20),
                   field.ConvertFromTableFieldValue(Variant(20150620)).AsDateTime());
  field.SetDataType(dodtInteger);
  EXPECT_EQ(20150620, field.ConvertFromTableFieldValue(Variant(20150620)).AsInteger());
  EXPECT_TRUE(field.ConvertToTableFieldValue(Variant()).IsNull());
}

}  // namespace
