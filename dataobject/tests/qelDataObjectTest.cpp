// Opening, fetching, navigation, filters and field access of data objects on a fresh copy of
// the sample database; creation through the data-object manager.
#include "dataobject/qelDataObject.h"

#include <gtest/gtest.h>

#include "dataobject/qelDataObjectDefinition.h"
#include "dataobject/qelDataObjectField.h"
#include "dataobject/qelDataObjectManager.h"
#include "dataobject/qelMemTable.h"
#include "dataobject/tests/qelDOTestDatabase.h"
#include "foundation/qelFuncDateUtil.h"
#include "platform/rtl/DateTime.h"

using namespace qel_do_test;

namespace {

// Runs data objects against the sample database, from creation by the manager through loading and
// moving to copying rows out. A test usually creates an object, adds filters or picks a view on
// its definition, and calls Refresh or Fetch; only then are the fields bound to columns and
// readable. Expected counts and keys mostly come from direct SQL on the same connection, so they
// do not depend on the code under test. Filters and view changes take effect with the next
// Refresh, and filters stay in place until FilterClear.
class qelDataObjectTest : public DataObjectTest {
 protected:
  template <class T>
  std::unique_ptr<TqelDataObject> New() {
    // T supplies only the class information. The object comes back as the base type and belongs to
    // the caller.
    return Manager.CreateInstance(*Connection, *T::StaticClassInfo());
  }
  int Count(const std::string& ATable) {
    // The count bypasses data objects, so their filters and views cannot influence the expected
    // number.
    return Value("select count(*) from " + ATable).AsInteger();
  }
  TqelDataObjectManager Manager;
};

// ---- creation ----------------------------------------------------------------------------

TEST_F(qelDataObjectTest, ManagerCreatesInstancesOfTheGivenClass) {
  std::unique_ptr<TqelDataObject> first = New<TobjDOBase>();
  std::unique_ptr<TqelDataObject> second = New<TobjDOBase>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ClassName(), "TobjDOBase");
  EXPECT_EQ(first->DOClassName(), "objDOBase");
  // Creation reads the definition but loads no rows, hence a state other than dosBrowse until the
  // first Refresh or Fetch.
  EXPECT_EQ(first->State(), dosNone);
  EXPECT_EQ(first->DODef().ActiveView()->Name(), "Main");
  EXPECT_EQ(first->DODef().DOClassName(), "objDOBase");
  EXPECT_EQ(first->FieldCount(), 8);
  EXPECT_EQ(first->PKName(), "Obj_ID");
  // The addresses are compared because the object must work on the very connection it was given.
  EXPECT_EQ(&first->Connection(), Connection.get());
  // Independent instances: a filter of one does not reach the other.
  EXPECT_NE(first.get(), second.get());
  EXPECT_NE(first->TraceInstanceID(), second->TraceInstanceID());
  first->FilterAdd("Obj_Number", "A-10001");
  first->Refresh();
  second->Refresh();
  EXPECT_EQ(first->RecordCount(), 1);
  EXPECT_EQ(second->RecordCount(), Count("OBJ_OBJECT"));
}

TEST_F(qelDataObjectTest, DerivedClassWithoutOwnFileUsesItsParentsFile) {
  std::unique_ptr<TqelDataObject> object = New<TobjDOBaseSpecial>();
  EXPECT_EQ(object->DOClassName(), "objDOBaseSpecial");
  // The main table comes from the parent's definition, although the object reports its own class
  // name.
  EXPECT_EQ(object->DODef().MainTableName(), "OBJ_OBJECT");
  object->Refresh();
  EXPECT_EQ(object->RecordCount(), Count("OBJ_OBJECT"));
  // Messages name the object's own class.
  ExpectRaises<EqelDataObject>([&] { object->FieldByName("Nope"); },
                               "DataObject \"objDOBaseSpecial\": Feld mit Feldnamen \"Nope\" ist "
                               "nicht vorhanden");
}

TEST_F(qelDataObjectTest, ClassWithoutDefinitionFileFailsToCreate) {
  try {
    // A missing definition shows up at creation, not at the first Refresh, so the caller never
    // receives a half-built object.
    Manager.CreateInstance(*Connection, *TtstDONoFile::StaticClassInfo());
    FAIL() << "no exception";
  } catch (const EqelDataObjectDefinition& e) {
    EXPECT_EQ(e.Message(),
              "Definition für Datenobjekt TtstDONoFile kann nicht initialisiert werden, es wurde "
              "keine Definitionsdatei gefunden.");
    EXPECT_NE(e.RaisingObject(), nullptr);
  }
  // The base class itself has no definition and no factory.
  EXPECT_THROW(Manager.CreateInstance(*Connection, *TqelDataObject::StaticClassInfo()), Exception);
}

// ---- navigation ----------------------------------------------------------------------------

TEST_F(qelDataObjectTest, NavigationVisitsEveryRowOnceInEachDirection) {
  std::unique_ptr<TqelDataObject> object = New<TinvDOKVAT>();
  object->Refresh();
  EXPECT_EQ(object->State(), dosBrowse);
  const int count = object->RecordCount();
  ASSERT_EQ(count, Count("INV_VAT"));
  // Counting starts at 1 because Refresh already stands on the first row. With three rows Next
  // succeeds twice, giving 1 + 2 = 3, and the failing third call sets Eof.
  int calls = 1;
  while (object->Next()) ++calls;
  EXPECT_EQ(calls, count);
  EXPECT_TRUE(object->Eof());
  // Last places the cursor on a row again, so the backward count also starts at 1.
  object->Last();
  calls = 1;
  while (object->Prior()) ++calls;
  EXPECT_EQ(calls, count);
  EXPECT_TRUE(object->Bof());
  // The fields follow the cursor.
  EXPECT_TRUE(object->First());
  const Variant firstKey = object->PKValue();
  // The key comparison below needs at least two rows; with one row Next would stay where it is.
  object->Next();
  EXPECT_FALSE(object->PKValue() == firstKey);
}

TEST_F(qelDataObjectTest, EmptyResultHasNoRowToStandOn) {
  std::unique_ptr<TqelDataObject> object = New<TobjDOBase>();
  object->FilterAdd("Obj_Number", "does not exist");
  object->Refresh();
  EXPECT_EQ(object->RecordCount(), 0);
  EXPECT_FALSE(object->First());
  EXPECT_FALSE(object->Next());
  EXPECT_FALSE(object->Prior());
  // Both ends are reported at once here, so a loop that tests Eof first never enters its body.
  EXPECT_TRUE(object->Eof());
  EXPECT_TRUE(object->Bof());
  // The Refresh has bound the fields even though it found nothing, so reading gives null instead
  // of the exception raised before any Refresh.
  EXPECT_TRUE(object->FieldByName("Obj_Name").Value().IsNull());
}

// ---- fetching by key -----------------------------------------------------------------------

TEST_F(qelDataObjectTest, FetchLoadsExactlyTheRowOfTheKey) {
  // The key is looked up by number, so the test does not depend on the IDs in the sample data.
  const Variant key = Value("select ID from OBJ_OBJECT where NUMBER = 'A-10002'");
  std::unique_ptr<TqelDataObject> object = New<TobjDOBase>();
  // With false as the second argument, anything but exactly one row would raise instead of
  // returning false.
  EXPECT_TRUE(object->Fetch(key, false));
  EXPECT_EQ(object->RecordCount(), 1);
  EXPECT_EQ(object->State(), dosBrowse);
  EXPECT_EQ(object->FieldByName("Obj_Number").Value().AsString(), "A-10002");
  EXPECT_EQ(object->FieldByName("ObjType_Name").Value().AsString(), "Artikel");
  // This form takes no key, only the flag, and the object must still stand on the same row
  // afterwards.
  EXPECT_TRUE(object->Fetch(true));
  EXPECT_TRUE(object->PKValue() == key);
}

TEST_F(qelDataObjectTest, FetchOfAMissingKeyReportsTheCount) {
  std::unique_ptr<TqelDataObject> object = New<TobjDOBase>();
  // With true a missing row is a normal outcome: the call returns false and the object is left
  // with an empty result.
  EXPECT_FALSE(object->Fetch(987654, true));
  EXPECT_EQ(object->RecordCount(), 0);
  ExpectRaises<EqelDOFetchCountMismatch>(
      [&] { object->Fetch(987654, false); },
      "Fehler in Datenobjekt objDOBase: Fetch() muss genau einen Datensatz liefern, geladen "
      "wurden 0");
  // A null key asks for rows without key: there are none.
  EXPECT_FALSE(object->Fetch(Variant::Null(), true));
}

TEST_F(qelDataObjectTest, FiltersAfterAFetchNarrowTheKeyCondition) {
  const Variant key = Value("select ID from OBJ_OBJECT where NUMBER = 'A-10003'");
  std::unique_ptr<TqelDataObject> object = New<TobjDOBase>();
  ASSERT_TRUE(object->Fetch(key, false));
  // Fetch leaves its key condition in the filter list as one entry, which the filters added below
  // are combined with.
  ASSERT_EQ(object->DODef().FilterList().Count(), 1);
  // Both conditions must hold, and the row with the key of A-10003 does not have the number
  // A-10001, so nothing is found.
  object->FilterAdd("Obj_Number", "A-10001");
  object->Refresh();
  EXPECT_EQ(object->RecordCount(), 0);
  // Clearing removes the key condition of the Fetch as well, so the key has to be added again by
  // hand.
  object->FilterClear();
  object->FilterAdd("Obj_ID", key);
  object->FilterAdd("Obj_Number", "A-10003");
  object->Refresh();
  EXPECT_EQ(object->RecordCount(), 1);
  // Clearing alone does not reload anything; the full row count appears only after the Refresh.
  object->FilterClear();
  object->Refresh();
  EXPECT_EQ(object->RecordCount(), Count("OBJ_OBJECT"));
}

// ---- filters -------------------------------------------------------------------------------

TEST_F(qelDataObjectTest, FilterBuildFormsConditionsOfTheDialect) {
  std::unique_ptr<TqelDataObject> object = New<TobjDOBase>();
  struct TCase {
    const char* Field;
    Variant Value;
    const char* Operator;
    const char* Expected;
  };
  // The cases cover the translation of field names to alias and column regardless of case, the
  // doubling of quotes inside text, and numbers without quotes. A null or empty value replaces the
  // given operator, so "like" and "<" both end as "is null".
  const TCase cases[] = {
      {"Obj_Number", "A-1", "=", "o.Number = 'A-1'"},
      {"obj_number", "O'Brien", "<>", "o.Number <> 'O''Brien'"},
      {"Obj_ID", 5, ">=", "o.ID >= 5"},
      {"Obj_Name", Variant::Null(), "like", "o.Name is null"},
      {"Obj_Name", Variant(), "<", "o.Name is null"},
      {"ObjType_Name", "Lizenz", "=", "ot.Name = 'Lizenz'"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(object->FilterBuild(c.Field, c.Value, c.Operator), c.Expected) << c.Field;
  // Without an operator the comparison is "=".
  EXPECT_EQ(object->FilterBuild("Obj_ID", 7), "o.ID = 7");
  ExpectRaises<EqelDataObject>(
      [&] { object->FilterBuild("", 1); },
      "Datenobjekt objDOBase: FilterBuild() kann mit leerem Feldnamen nicht aufgerufen werden");
  ExpectRaises<EqelDataObject>([&] { object->FilterBuild("Nope", 1); },
                               "Datenobjekt objDOBase: FilterBuild() für Feld \"Nope\" nicht "
                               "möglich, das Feld ist in der View + \"Main\" nicht bekannt");
  object->FilterAdd("Obj_ID_Type", "LIZ", "=");
  object->Refresh();
  EXPECT_EQ(object->RecordCount(),
            Value("select count(*) from OBJ_OBJECT where ID_TYPE = 'LIZ'").AsInteger());
}

TEST_F(qelDataObjectTest, FilterOnATableFieldOutsideTheActiveView) {
  std::unique_ptr<TqelDataObject> object = New<TinvDOKVAT>();
  // The view must be chosen before the Refresh, since the Refresh builds the query and the field
  // list from the active view.
  object->DODef().SelectActiveView("GroupByVatType");
  // The field is not among those of the active view, but a filter can still use it because the
  // name is resolved through the table's fields.
  EXPECT_EQ(object->FilterBuild("Vat_ID_VATType", "REG"), "v.ID_VATType = 'REG'");
  object->FilterAdd("Vat_ID_VATType", "REG");
  object->Refresh();
  // All rows with type REG fall into one group, so one row remains however many rates there are.
  EXPECT_EQ(object->RecordCount(), 1);
  // Aggregated columns are fields named after their aggregate.
  EXPECT_EQ(object->FieldByName("VatType_Token_Count").Value().AsInteger(),
            Value("select count(*) from INV_VAT where ID_VATTYPE = 'REG'").AsInteger());
  // The aggregate is appended with an underscore: "Vat_Value_" ends in one already, which gives
  // the double underscore in "Vat_Value__Max".
  EXPECT_EQ(object->FieldByName("Vat_Value__Max").Value().AsFloat(), 19.0);
  // The view has no key field.
  ExpectRaises<EqelDataObject>([&] { object->PKValue(); },
                               "DataObject \"invDOKVAT\": PK-Feld mit Feldnamen \"Vat_ID\" ist "
                               "nicht vorhanden");
}

// Fields follow the active view: a view added at run time, and the way back to "Main".
TEST_F(qelDataObjectTest, FieldsFollowAViewAddedAtRunTime) {
  std::unique_ptr<TqelDataObject> object = New<TinvDOKVAT>();
  object->Refresh();
  // This reference is kept across the change of view to check what happens to a public field when
  // the internal fields behind it are replaced.
  TqelDataObjectField& field = object->FieldByName("Vat_ID");
  // No SelectActiveView follows, yet the next calls and the Refresh work on the new view, so true
  // makes it the active one.
  object->DODef().AddView("Aggregated", true);
  object->DODef().AddViewGroupByField("VatType_Token");
  object->DODef().AddViewField("VatType_Token", "", doafCount);
  object->DODef().AddViewField("Vat_Value_", "", doafMax);
  object->Refresh();
  // The list was rebuilt: the public field no longer points at a freed field.
  EXPECT_FALSE(field.IsInternalFieldAssigned());
  // One grouping field and two aggregates make three fields.
  EXPECT_EQ(object->FieldCount(), 3);
  EXPECT_EQ(object->RecordCount(),
            Value("select count(distinct ID_VATTYPE) from INV_VAT").AsInteger());
  // Each VAT row belongs to one group, so the group counts must add up to the whole table.
  int total = 0;
  for (object->First(); !object->Eof(); object->Next())
    total += object->FieldByName("VatType_Token_Count").Value().AsInteger();
  EXPECT_EQ(total, Count("INV_VAT"));
  // The condition restricts the rows before they are grouped, so the maximum covers type ERM
  // alone.
  object->FilterAdd("Vat_ID_VATType", "ERM");
  object->Refresh();
  EXPECT_EQ(object->FieldByName("Vat_Value__Max").Value().AsFloat(), 7.0);
  object->DODef().SelectActiveView("Main");
  // Changing the view keeps the filters. Without this call the count below would cover only type
  // ERM.
  object->FilterClear();
  object->Refresh();
  EXPECT_EQ(object->FieldCount(), 6);
  EXPECT_EQ(object->RecordCount(), Count("INV_VAT"));
}

// ---- field access --------------------------------------------------------------------------

TEST_F(qelDataObjectTest, FieldByNameSharesOnePublicField) {
  std::unique_ptr<TqelDataObject> object = New<TobjDOBase>();
  object->Fetch(Value("select ID from OBJ_OBJECT where NUMBER = 'A-10001'"), false);
  // The name is found regardless of case, and the field reports the spelling of the definition.
  TqelDataObjectField& number = object->FieldByName("OBJ_NUMBER");
  EXPECT_EQ(number.FieldName(), "Obj_Number");
  EXPECT_EQ(number.Value().AsString(), "A-10001");
  TqelDataObjectField& type = object->FieldByName("ObjType_Name");
  // Each lookup redirects the same public field, so "number" now reads the type name. Take the
  // value of one field before asking for the next.
  EXPECT_EQ(&type, &number);
  EXPECT_EQ(number.Value().AsString(), "Artikel");
  // A failed lookup also detaches the shared field, so an older reference raises on reading
  // instead of giving the previous field's value.
  EXPECT_THROW(object->FieldByName("Nope"), EqelDataObject);
  EXPECT_FALSE(number.IsInternalFieldAssigned());
  EXPECT_THROW(number.Value(), EqelDataObject);
  ExpectRaises<EqelDataObject>([&] { object->FieldByName(""); },
                               "DataObject \"objDOBase\": auf Feld mit leerem Feldnamen kann nicht "
                               "zugegriffen werden");
}

TEST_F(qelDataObjectTest, ReadingAFieldBeforeAnythingIsBoundNamesTheField) {
  std::unique_ptr<TqelDataObject> object = New<TobjDOBase>();
  ExpectRaises<EqelDataObject>([&] { object->FieldByName("Obj_Name").Value(); },
                               "DataObject-Feld \"Obj_Name\" ist an keine Datenspalte gebunden "
                               "(vor Refresh, Insert oder Edit)");
  // Asking for the count is allowed before anything is loaded and gives 0, unlike reading a value.
  EXPECT_EQ(object->RecordCount(), 0);
}

// A refresh that fails leaves no field pointing into the result it closed.
TEST_F(qelDataObjectTest, FailedRefreshLeavesFieldsUnboundNotDangling) {
  std::unique_ptr<TqelDataObject> object = New<TobjDOBase>();
  object->Refresh();
  // This form of FilterAdd takes a finished condition as text, so the unknown column is noticed
  // only when the database runs the query.
  object->FilterAdd("o.NO_SUCH_COLUMN = 1");
  EXPECT_THROW(object->Refresh(), Exception);
  // The state remains from the first, successful Refresh, so dosBrowse alone does not tell whether
  // the fields can be read.
  EXPECT_EQ(object->State(), dosBrowse);
  EXPECT_THROW(object->FieldByName("Obj_Name").Value(), EqelDataObject);
  // The failing condition is still in the list, and another Refresh would fail again without this
  // call.
  object->FilterClear();
  object->Refresh();
  EXPECT_FALSE(object->FieldByName("Obj_Name").Value().IsNull());
}

TEST_F(qelDataObjectTest, IntegerDatesReadAsDates) {
  std::unique_ptr<TqelDataObject> day = New<TcalDOSDay>();
  // The key of a day is its date as an integer, so 20240222 selects 22 February 2024.
  ASSERT_TRUE(day->Fetch(20240222, false));
  const Variant date = day->FieldByName("Day_Date_").Value();
  EXPECT_EQ(date.VarType(), varDate);
  EXPECT_EQ(date.AsDateTime(), EncodeDate(2024, 2, 22));
  // Key and date hold the same digits, but only the date field is converted. The field's
  // definition decides this, not the look of the value.
  EXPECT_EQ(day->FieldByName("Day_ID").Value().AsInteger(), 20240222);
}

TEST_F(qelDataObjectTest, SQLTextOfFieldValues) {
  std::unique_ptr<TqelDataObject> day = New<TcalDOSDay>();
  struct TCase {
    const char* Field;
    Variant Value;
    bool Found;
    const char* Literal;
  };
  // The fraction 0.75 stands for 18:00 and is dropped from the integer date. Quotes are doubled,
  // true becomes 1, and a null value still counts as found. An unknown field gives false together
  // with the literal null.
  const TCase cases[] = {
      {"Day_Date_", Variant::FromDateTime(EncodeDate(1963, 2, 22) + 0.75), true, "19630222"},
      {"day_weektoken", "it's", true, "'it''s'"},
      {"Day_ID", 20240101, true, "20240101"},
      {"Day_IsHolyday", true, true, "1"},
      {"Day_Date_", Variant::Null(), true, "null"},
      {"NoSuchField", 5, false, "null"},
  };
  for (const TCase& c : cases) {
    // The old text proves that the literal is overwritten in every case, including the one where
    // the field is not found.
    std::string literal = "stale";
    EXPECT_EQ(day->RetrieveSQLTextForFieldValue(c.Field, c.Value, literal), c.Found) << c.Field;
    EXPECT_EQ(literal, c.Literal) << c.Field;
  }
  std::string literal;
  // The explicit length of 3 keeps the NUL inside the string; built from the literal alone it
  // would end after "a". Such a value is refused, not cut short.
  ExpectRaises<EqelDataObject>(
      [&] { day->RetrieveSQLTextForFieldValue("Day_WeekToken", std::string("a\0b", 3), literal); },
      "Datenobjekt calDOSDay: der Wert für Feld \"Day_WeekToken\" enthält ein NUL-Zeichen und "
      "kann nicht übernommen werden");
}

// ---- copying into a memory table ------------------------------------------------------------

TEST_F(qelDataObjectTest, DataCopyToDatasetCopiesEveryRowAndColumn) {
  std::unique_ptr<TqelDataObject> object = New<TobjDOBase>();
  object->FilterAdd("Obj_ID_Type", "DL");
  object->Refresh();
  const int count = object->RecordCount();
  ASSERT_GE(count, 3);
  TqelMemTable table;
  object->DataCopyToDataset(table);
  EXPECT_TRUE(object->Eof());
  EXPECT_EQ(object->State(), dosBrowse);
  ASSERT_EQ(table.RecordCount(), count);
  ASSERT_EQ(table.FieldCount(), object->FieldCount());
  table.First();
  // Both cursors move in the loop header, so each table row is compared with the object row at the
  // same position.
  for (object->First(); !object->Eof(); object->Next(), table.Next()) {
    for (int i = 0; i < table.FieldCount(); ++i) {
      // The name is taken from the view by index, which also checks that the table's columns keep
      // the order of the view.
      const std::string name = object->DODef().ActiveView()->Fields(i)->FieldName();
      EXPECT_EQ(table.Fields()[i]->FieldName(), name);
      EXPECT_TRUE(table.Fields()[i]->AsVariant() == object->FieldByName(name).Value()) << name;
    }
  }
  // The table must run out together with the object; a surplus row would leave its cursor before
  // the end.
  EXPECT_TRUE(table.Eof());
}

TEST_F(qelDataObjectTest, DataCopyToDatasetLeavesTheObjectOnItsLastRowWithAllRows) {
  std::unique_ptr<TqelDataObject> object = New<TobjDOBase>();
  object->FilterAdd("Obj_ID_Type", "DL");
  object->Refresh();
  ASSERT_TRUE(object->Next());  // the copy starts at the first row wherever the object is
  const Variant secondKey = object->PKValue();
  TqelMemTable table;
  object->DataCopyToDataset(table);
  const int count = object->RecordCount();
  // With three rows or more, the last row differs from the second and the first, so the positions
  // checked below cannot be confused.
  ASSERT_GE(count, 3);
  ASSERT_EQ(table.RecordCount(), count);
  EXPECT_TRUE(object->Eof());
  // Eof without Bof tells this position apart from an empty result, where both are true.
  EXPECT_FALSE(object->Bof());
  // The fields hold the last row, as after moving through every row.
  table.Last();
  for (int i = 0; i < table.FieldCount(); ++i) {
    const std::string& name = table.Fields()[i]->FieldName();
    EXPECT_TRUE(table.Fields()[i]->AsVariant() == object->FieldByName(name).Value()) << name;
  }
  // And the object still has its rows to move through.
  ASSERT_TRUE(object->Prior());
  // The table stands on its last row too, so one step back on each side must lead to the same
  // next-to-last row.
  table.Prior();
  EXPECT_TRUE(object->PKValue() == table.FieldByName(object->PKName())->AsVariant());
  ASSERT_TRUE(object->First());
  ASSERT_TRUE(object->Next());
  // The second row is still the one noted before the copy, so copying has changed neither the rows
  // nor their order.
  EXPECT_TRUE(object->PKValue() == secondKey);
  EXPECT_EQ(object->RecordCount(), count);
}

TEST_F(qelDataObjectTest, DataMoveToDatasetFillsTheTableAsACopyAndLeavesNoRowsBehind) {
  std::unique_ptr<TqelDataObject> object = New<TobjDOBase>();
  object->Refresh();
  TqelMemTable copied;
  object->DataCopyToDataset(copied);
  ASSERT_GE(copied.RecordCount(), 3);

  // The copy left the object at its end, so the move gets a fresh result to start from.
  object->Refresh();
  TqelMemTable moved;
  object->DataMoveToDataset(moved);
  ASSERT_EQ(moved.RecordCount(), copied.RecordCount());
  ASSERT_EQ(moved.FieldCount(), copied.FieldCount());
  // Filling left the cursor of the copy elsewhere, and the loop header rewinds only the moved
  // table.
  copied.First();
  for (moved.First(); !moved.Eof(); moved.Next(), copied.Next())
    for (int i = 0; i < moved.FieldCount(); ++i)
      EXPECT_TRUE(moved.Fields()[i]->AsVariant() == copied.Fields()[i]->AsVariant())
          << moved.Fields()[i]->FieldName() << " in row " << moved.RecNo();
  EXPECT_EQ(object->RecordCount(), 0);
  EXPECT_TRUE(object->Eof());
  // The fields stay bound to an empty result, so the key reads as null and raises nothing.
  EXPECT_TRUE(object->PKValue().IsNull());
  EXPECT_EQ(object->State(), dosBrowse);
  // The next refresh reads the rows again.
  object->Refresh();
  // The object stands on the first row after its Refresh, so the copy has to be rewound before the
  // keys are compared.
  copied.First();
  EXPECT_TRUE(object->PKValue() == copied.FieldByName(object->PKName())->AsVariant());
}

TEST_F(qelDataObjectTest, DataCopyToDatasetKeepsIntegerDatesAsIntegers) {
  std::unique_ptr<TqelDataObject> day = New<TcalDOSDay>();
  // Two conditions on the same field are both kept and together form a range. Its bounds are
  // included, so 1 to 3 March gives three rows.
  day->FilterAdd("Day_ID", 20240301, ">=");
  day->FilterAdd("Day_ID", 20240303, "<=");
  day->Refresh();
  TqelMemTable table;
  day->DataCopyToDataset(table);
  ASSERT_EQ(table.RecordCount(), 3);
  table.First();
  for (int expected : {20240301, 20240302, 20240303}) {
    // The table holds the integer as stored, whereas Value on the object would return a date. Code
    // that reads the copy directly has to convert it itself.
    const Variant stored = table.FieldByName("Day_Date_")->AsVariant();
    EXPECT_TRUE(stored.IsOrdinal());
    EXPECT_EQ(stored.AsInteger(), expected);
    // Shown as the date it is.
    EXPECT_EQ(table.FieldByName("Day_Date_")->DisplayText(), DateToStr(IntToDateYMD(expected)));
    table.Next();
  }
}

}  // namespace
