/*
 * Exercises TqelDataObjectDefinition, which reads an XML definition of tables, fields and views
 * and turns it into SQL text. Tests on ExampleDefinition start with the example loaded, while
 * those on DefinitionFile write their own XML and load it. The usual path is to load, select or
 * add a view, add filters or post parameters, then compare the statement or the model with an
 * exact expectation. Most failures are compared as the pair of class name and message that
 * Raised() returns, so a changed German wording breaks tests here. The service provider and the
 * current folder belong to the whole process, and tests that change them put them back.
 */
#include "dataobject/qelDataObjectDefinition.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/qelAppServiceProvider.h"
#include "dataobject/tests/qelDODefTestFiles.h"
#include "foundation/qelExceptions.h"
#include "platform/db/ClientDataSet.h"
#include "platform/xml/XmlDocument.h"

using namespace qel_dodef_test;

namespace {

// The example definition, loaded.
class ExampleDefinition : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so filters, post parameters and added
  // views do not carry over. The first argument is the name that DOClassName() returns and that
  // error messages quote.
  void SetUp() override { Def.InitDefinition("invDOKVAT", ExampleFile()); }
  TqelDataObjectDefinition Def;
};

// ---- the statements of the example, character for character ----

TEST_F(ExampleDefinition, SelectOfMainWithTwoFilters) {
  // The value is finished SQL text, quotes included, and goes into the condition unchanged.
  // FilterBuild() returns the text and FilterAdd() puts it on the list.
  Def.FilterAdd(Def.FilterBuild("Vat_ID", Variant("'V0120v0'")));
  // A null value replaces the operator: "<=" does not appear in the result, which reads
  // "v.Valid_End is null".
  Def.FilterAdd(Def.FilterBuild("Vat_Valid_End", Variant::Null(), "<="));
  // Each list entry stands in its own parentheses, the first after "where" and the next after
  // "and". The two filters keep the order in which they were added.
  EXPECT_EQ(Lines({"select v.ID as Vat_ID,", "  vt.Token as VatType_Token,",
                   "  v.Valid_Beg as Vat_Valid_Beg,", "  v.Valid_End as Vat_Valid_End,",
                   "  v.Value_ as Vat_Value_", "from Vat v",
                   "  left join VatType vt on vt.ID = v.ID_VATType", "where (v.ID = 'V0120v0')",
                   "  and (v.Valid_End is null)", "order by v.Valid_Beg asc"}),
            Def.SQLSelect());
}

TEST_F(ExampleDefinition, SelectOfGroupedViewWithoutFilters) {
  Def.SelectActiveView("GroupByVatType");
  // A column name of an aggregate is the field alias, an underscore and the function word. The
  // alias Vat_Value_ already ends in an underscore, hence the two in Vat_Value__Max.
  EXPECT_EQ(Lines({"select vt.Token as VatType_Token,", "  count(*) as VatType_Token_Count,",
                   "  max(v.Value_) as Vat_Value__Max", "from Vat v",
                   "  left join VatType vt on vt.ID = v.ID_VATType", "group by vt.Token",
                   "order by vt.Token asc"}),
            Def.SQLSelect());
}

// Columns and values follow the order of the AddPostParam() calls, not the order of the fields in
// the definition. The key is passed like any other parameter, and the column names carry no table
// alias.
TEST_F(ExampleDefinition, Insert) {
  Def.AddPostParam("Vat_ID_VATType", Variant("'R1'"));
  Def.AddPostParam("Vat_Value_", Variant("7"));
  Def.AddPostParam("Vat_ID", Variant("'V0120v0'"));
  EXPECT_EQ(Lines({"insert into Vat (ID_VATType, Value_, ID)", "values ('R1', 7, 'V0120v0')"}),
            Def.SQLInsert());
}

TEST_F(ExampleDefinition, UpdateAndDeleteByKey) {
  // This filter is there to be removed: if FilterClear() left it on the list, both statements
  // below would show a second condition.
  Def.FilterAdd("v.ID = 'other'");
  Def.AddPostParam("Vat_ID_VATType", Variant("'R1'"));
  Def.AddPostParam("Vat_Value_", Variant("19"));
  Def.FilterClear();
  // With true the key condition is built without the table alias. It has to be, because the update
  // and delete statements name the table Vat without declaring "v".
  Def.PKFilterAdd("'V0120v0'", true);
  EXPECT_EQ(
      Lines({"update Vat set", "  ID_VATType = 'R1',", "  Value_ = 19", "where (ID = 'V0120v0')"}),
      Def.SQLUpdate());
  EXPECT_EQ("delete from Vat where (ID = 'V0120v0')", Def.SQLDelete());
}

// Building a statement must leave parameters and filters as they were, so that callers can ask for
// the same or another statement again without refilling the lists.
TEST_F(ExampleDefinition, StatementsDoNotChangeTheLists) {
  Def.AddPostParam("Vat_Value_", Variant("19"));
  Def.PKFilterAdd("'A'", true);
  const std::string first = Def.SQLUpdate();
  // The second call has to see the same parameter and filter as the first; a builder that consumed
  // its lists would fail here.
  EXPECT_EQ(first, Def.SQLUpdate());
  Def.SQLSelect();
  Def.SQLDelete();
  EXPECT_EQ(1, Def.PostParamCount());
  EXPECT_EQ(1, Def.FilterList().Count());
}

TEST_F(ExampleDefinition, KeyFilterWithTableAlias) {
  // With false the condition carries the alias of the main table, the form a select needs because
  // its from clause declares "v".
  Def.PKFilterAdd("'K'", false);
  EXPECT_EQ("v.ID = 'K'", Def.FilterList().Items(0)->Filter());
}

// ---- the example as loaded ----

TEST_F(ExampleDefinition, LoadedModel) {
  EXPECT_EQ("invDOKVAT", Def.DOClassName());
  EXPECT_EQ("v", Def.MainTableAlias());
  // The key is held as a field alias, not as a column name; the column is ID in table "v".
  EXPECT_EQ("Vat_ID", Def.MainTablePKName());
  EXPECT_EQ(pkmCustom, Def.MainTableKKValueMode());
  EXPECT_EQ("", Def.MainTablePKSequenceName());
  EXPECT_EQ("Vat", Def.MainTableName());
  // ASSERT stops the test here if the count is off, since the next lines index Tables(1).
  ASSERT_EQ(2, Def.TableCount());
  EXPECT_EQ("left join", Def.Tables(1)->JoinType());
  EXPECT_EQ("vt.ID = v.ID_VATType", Def.Tables(1)->JoinCondition());
  EXPECT_EQ(6, Def.FieldCount());
  EXPECT_EQ(2, Def.ViewCount());
  ASSERT_NE(nullptr, Def.ActiveView());
  EXPECT_EQ("Main", Def.ActiveView()->Name());

  // The lookup ignores letter case: "vat_id" finds the field whose alias is written "Vat_ID".
  const TqelDODefTableField* id = Def.FieldByAlias("vat_id");
  ASSERT_NE(nullptr, id);
  EXPECT_EQ(dodtString, id->DataType());
  EXPECT_EQ(255, id->Width());
  EXPECT_EQ("Vat_ID", id->Caption());  // no caption: the alias
  // The comparison is by pointer: the field refers to the very table object in the definition's
  // list, not to a copy of it.
  EXPECT_EQ(Def.Tables(0), id->Table());
  const TqelDODefTableField* value = Def.FieldByAlias("Vat_Value_");
  EXPECT_EQ(dodtMoney, value->DataType());
  EXPECT_EQ(0, value->Width());
  EXPECT_EQ("0.00", value->DisplayOption());
  EXPECT_EQ(10, Def.FieldByAlias("VatType_Token")->Width());
  EXPECT_EQ("Gültig ab", Def.FieldByAlias("Vat_Valid_Beg")->Caption());
  // An unknown alias gives a null pointer, so callers must check the result. An empty alias raises
  // instead, as EmptyAliasIsRefused shows.
  EXPECT_EQ(nullptr, Def.FieldByAlias("Vat_Nothing"));

  const TqelDODefView* grouped = Def.ViewList().GetByName("groupbyvattype");
  ASSERT_NE(nullptr, grouped);
  ASSERT_EQ(3, grouped->FieldCount());
  EXPECT_EQ("VatType_Token", grouped->Fields(0)->FieldName());
  EXPECT_EQ("VatType_Token_Count", grouped->Fields(1)->FieldName());
  EXPECT_EQ("Vat_Value__Max", grouped->Fields(2)->FieldName());
  // A count is an integer whatever it counts, here the text field VatType_Token. The max column
  // below keeps the type of its table field, money.
  EXPECT_EQ(dodtInteger, grouped->Fields(1)->DataType());
  EXPECT_EQ(dodtMoney, grouped->Fields(2)->DataType());
  ASSERT_EQ(1, grouped->GroupByFieldCount());
  // A group-by entry points at the column object of the view itself, so the two share name and SQL
  // text.
  EXPECT_EQ(grouped->Fields(0), grouped->GroupByFields(0)->ViewField());
  EXPECT_EQ(obdAscending, grouped->OrderByFields(0)->Direction());
}

// An empty name is treated as a mistake of the caller and raises, unlike an unknown one, which
// returns a null pointer.
TEST_F(ExampleDefinition, EmptyAliasIsRefused) {
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("DataObject \"invDOKVAT\": auf Feld kann nicht mit leerem "
                                       "Feldnamen zugegriffen werden")),
            Raised([&] { Def.FieldByAlias(""); }));
}

// ---- active view and run-time views ----

TEST_F(ExampleDefinition, RunTimeAggregateView) {
  // The result is the position in ViewList(): the example has views 0 and 1, so the new one is 2.
  // Passing true also makes it active, and the AddView...Field() calls below work on the active
  // view.
  const int index = Def.AddView("Dynamisch", true);
  EXPECT_EQ(2, index);
  EXPECT_EQ(Def.ViewList().Items(2), Def.ActiveView());
  // The same table field may be added several times with different functions, because the function
  // word keeps the column names apart.
  Def.AddViewField("VatType_Token", "", doafNone);
  Def.AddViewField("VatType_Token", "Anzahl", doafCount);
  Def.AddViewField("Vat_Value_", "", doafMin);
  Def.AddViewField("Vat_Value_", "", doafMax);
  Def.AddViewField("Vat_Value_", "", doafSum);
  Def.AddViewField("Vat_Value_", "", doafAvg);
  // The view already has a plain VatType_Token column, so grouping reuses it and the field count
  // below stays at 6.
  Def.AddViewGroupByField("VatType_Token");

  const TqelDODefView* view = Def.ActiveView();
  ASSERT_EQ(6, view->FieldCount());
  std::vector<std::string> names;
  for (TqelDODefViewField* f : view->FieldList()) names.push_back(f->FieldName());
  EXPECT_EQ(std::vector<std::string>({"VatType_Token", "VatType_Token_Count", "Vat_Value__Min",
                                      "Vat_Value__Max", "Vat_Value__Sum", "Vat_Value__Avg"}),
            names);
  // A caption given in the call wins. The column before it was added with an empty one and shows
  // its alias instead.
  EXPECT_EQ("Anzahl", view->Fields(1)->Caption());
  EXPECT_EQ("VatType_Token", view->Fields(0)->Caption());
  // Min keeps the table field's money type, as max does in the loaded view.
  EXPECT_EQ(dodtMoney, view->Fields(2)->DataType());
  EXPECT_TRUE(view->Fields(2)->VisibleInList());
  // No "order by" line is expected, because no order field was added to the view. The group-by
  // entry does not create one.
  EXPECT_EQ(
      Lines({"select vt.Token as VatType_Token,", "  count(*) as VatType_Token_Count,",
             "  min(v.Value_) as Vat_Value__Min,", "  max(v.Value_) as Vat_Value__Max,",
             "  sum(v.Value_) as Vat_Value__Sum,", "  avg(v.Value_) as Vat_Value__Avg",
             "from Vat v", "  left join VatType vt on vt.ID = v.ID_VATType", "group by vt.Token"}),
      Def.SQLSelect());
}

// At run time a missing group-by column is added to the view. In a definition file the same
// situation raises, see the GroupByBeforeFields case.
TEST_F(ExampleDefinition, GroupByOnMissingColumnAddsTheColumnFirst) {
  Def.AddView("Dyn", true);
  Def.AddViewField("Vat_Value_", "", doafMax);
  // The view holds only the max column at this point, so VatType_Token is appended as the second
  // column and then grouped by.
  Def.AddViewGroupByField("VatType_Token");
  // The order field is named by its column name, but the statement repeats the expression: "order
  // by max(v.Value_) desc", not "order by Vat_Value__Max desc".
  Def.AddViewOrderByField("Vat_Value__Max", obdDescending);
  EXPECT_EQ(Lines({"select max(v.Value_) as Vat_Value__Max,", "  vt.Token as VatType_Token",
                   "from Vat v", "  left join VatType vt on vt.ID = v.ID_VATType",
                   "group by vt.Token", "order by max(v.Value_) desc"}),
            Def.SQLSelect());
}

TEST_F(ExampleDefinition, AddViewFieldWithUnknownAliasAddsNothing) {
  Def.AddView("Dyn", true);
  // Remembered so that the test can show that a refused field does not count as a modification of
  // the view's fields.
  const int32_t stamp = Def.ActiveView()->FieldModifyTag();
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("Init ViewField Attributes: Feld kann nicht erstellt "
                                       "werden, für den Tabellenfeld-Alias \"Vat_None\" ist kein "
                                       "Tabellenfeld vorhanden")),
            Raised([&] { Def.AddViewField("Vat_None", "", doafNone); }));
  EXPECT_EQ(0, Def.ActiveView()->FieldCount());
  // Whoever compares tags to notice changed fields must not see a change after a failed call.
  EXPECT_EQ(stamp, Def.ActiveView()->FieldModifyTag());
}

TEST_F(ExampleDefinition, AddViewWithoutActivationKeepsTheActiveView) {
  TqelDODefView* main = Def.ActiveView();
  // The view is appended and its index returned, but without activation later AddViewField() calls
  // would still go to Main.
  EXPECT_EQ(2, Def.AddView("Other", false));
  EXPECT_EQ(main, Def.ActiveView());
}

// A failed selection must not leave the definition without a view or with a different one;
// statements keep using the earlier selection.
TEST_F(ExampleDefinition, SelectActiveViewUnknownKeepsThePrevious) {
  Def.SelectActiveView("GroupByVatType");
  TqelDODefView* before = Def.ActiveView();
  // A try block is used in place of Raised() because the raising object is checked too, and the
  // pair holds just class name and message.
  try {
    Def.SelectActiveView("Nirgends");
    // Reached if nothing was raised. FAIL() records the failure and leaves the test function at
    // once.
    FAIL();
  } catch (const EqelDataObjectDefinition& e) {
    EXPECT_EQ(
        "ActiveView kann nicht gesetzt werden, die View mit Namen \"Nirgends\" existiert im "
        "Datenobjekt \"invDOKVAT\" nicht",
        e.Message());
    // The exception carries the definition that raised it, so a handler can tell several
    // definitions apart.
    EXPECT_EQ(&Def, e.RaisingObject());
  }
  EXPECT_EQ(before, Def.ActiveView());
}

// AddView() accepts a name that is already taken. "main" and "Main" are equal for the lookup, and
// the entry added later wins, here index 2 over the loaded view.
TEST_F(ExampleDefinition, SelectActiveViewTakesTheLaterOfTwoNames) {
  Def.AddView("main", false);
  Def.SelectActiveView("MAIN");
  EXPECT_EQ(Def.ViewList().Items(2), Def.ActiveView());
}

TEST_F(ExampleDefinition, ColumnDelimiterOfOneLine) {
  // The delimiter is put between select columns and nowhere else: the from, join, group and order
  // parts still start on their own lines.
  Def.SetSQLColumnDelimiter(", ");
  Def.SelectActiveView("GroupByVatType");
  EXPECT_EQ(Lines({"select vt.Token as VatType_Token, count(*) as VatType_Token_Count, "
                   "max(v.Value_) as Vat_Value__Max",
                   "from Vat v", "  left join VatType vt on vt.ID = v.ID_VATType",
                   "group by vt.Token", "order by vt.Token asc"}),
            Def.SQLSelect());
}

// ---- filters ----

TEST_F(ExampleDefinition, FilterBuildForms) {
  // Expected is the complete condition text that FilterBuild() must return for the three inputs
  // before it.
  struct Case {
    const char* Field;
    Variant Value;
    const char* Operator;
    const char* Expected;
  };
  // Both Null and an unassigned Variant give "is null", and the operator passed with them is
  // dropped. For other values the operator is copied in as given, so "like" works the same way as
  // "=" or ">=".
  const std::vector<Case> cases{
      {"Vat_ID", Variant("'A'"), "=", "v.ID = 'A'"},
      {"vat_valid_beg", Variant("'2015-01-01'"), ">=", "v.Valid_Beg >= '2015-01-01'"},
      {"Vat_Valid_End", Variant::Null(), "<=", "v.Valid_End is null"},
      {"Vat_Valid_End", Variant(), "<>", "v.Valid_End is null"},
      // a field that no view shows: all table fields count
      {"Vat_ID_VATType", Variant("'R1'"), "=", "v.ID_VATType = 'R1'"},
      {"VatType_Token", Variant("'X%'"), "like", "vt.Token like 'X%'"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Expected, Def.FilterBuild(c.Field, c.Value, c.Operator));
  // Without a third argument the operator is "=".
  EXPECT_EQ("v.ID = 'B'", Def.FilterBuild("Vat_ID", Variant("'B'")));
  EXPECT_EQ(0, Def.FilterList().Count());  // building adds nothing
}

// Conditions joined with "or" are added as one text and so get one pair of parentheses. Added as
// two filters they would be joined with "and"; without the parentheses, "and" would bind tighter
// than "or" and change which rows match.
TEST_F(ExampleDefinition, CombinedConditionIsOneParenthesisedFilter) {
  Def.FilterAdd(Def.FilterBuild("Vat_Valid_End", Variant::Null(), "<=") + " or " +
                Def.FilterBuild("Vat_Valid_End", Variant("'2020-01-01'"), ">="));
  Def.FilterAdd(Def.FilterBuild("Vat_ID", Variant("'A'")));
  // Filters belong to the definition and not to a view, so they still apply after another view is
  // selected. The where clause is placed before "group by".
  Def.SelectActiveView("GroupByVatType");
  EXPECT_EQ(Lines({"select vt.Token as VatType_Token,", "  count(*) as VatType_Token_Count,",
                   "  max(v.Value_) as Vat_Value__Max", "from Vat v",
                   "  left join VatType vt on vt.ID = v.ID_VATType",
                   "where (v.Valid_End is null or v.Valid_End >= '2020-01-01')",
                   "  and (v.ID = 'A')", "group by vt.Token", "order by vt.Token asc"}),
            Def.SQLSelect());
}

// Unlike FieldByAlias(), FilterBuild() raises for an unknown alias, so no condition is returned
// that lacks its column.
TEST_F(ExampleDefinition, FilterErrors) {
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("TqelDataObjectDefinition.FilterBuild(): Feld \"Vat_X\" "
                                       "wurde in \"invDOKVAT\" nicht gefunden")),
            Raised([&] { Def.FilterBuild("Vat_X", Variant("1")); }));
  // 19.5 is a number and not a text, and FilterBuild() does not format numbers. The caller has to
  // pass the SQL spelling, such as Variant("19.5").
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("TqelDataObjectDefinition.FilterBuild(): der Wert für "
                                       "Feld \"Vat_Value_\" in \"invDOKVAT\" ist kein SQL-Text")),
            Raised([&] { Def.FilterBuild("Vat_Value_", Variant(19.5)); }));
}

// ---- post parameters and statement failures ----

TEST_F(ExampleDefinition, PostParameterErrorsAddNothing) {
  // Message must match to the last character, so a change of wording in the class has to be
  // repeated here.
  struct Case {
    const char* Field;
    Variant Value;
    const char* Message;
  };
  // The refusals cover an empty alias, an unknown alias, a field of a joined table and a value
  // that is not SQL text. VatType_Token is a known field, but it belongs to "vt", while insert and
  // update write to the main table "v".
  const std::vector<Case> cases{
      {"", Variant("1"),
       "DataObject \"invDOKVAT\": Parameter kann nicht mit leerem Feldnamen angelegt werden"},
      {"Vat_Nope", Variant("1"),
       "DataObject \"invDOKVAT\": Parameter für Feld \"Vat_Nope\" kann nicht angelegt werden, "
       "das Tabellenfeld ist nicht bekannt"},
      {"VatType_Token", Variant("'X'"),
       "DataObject \"invDOKVAT\": Parameter für Feld \"VatType_Token\" aus Tabelle \"vt\" kann "
       "nicht angelegt werden, das Tabellenfeld muss aus der Haupttabelle \"v kommen"},
      {"Vat_Value_", Variant(int32_t{7}),
       "DataObject \"invDOKVAT\": Parameter für Feld \"Vat_Value_\" kann nicht angelegt werden, "
       "der Wert ist kein SQL-Text"},
  };
  // The same definition serves all the cases, so the count of 0 after each one also shows that no
  // earlier case left an entry behind.
  for (const Case& c : cases) {
    EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"), std::string(c.Message)),
              Raised([&] { Def.AddPostParam(c.Field, c.Value); }));
    EXPECT_EQ(0, Def.PostParamCount());
  }
  Def.AddPostParam("vat_value_", Variant("7"));  // letter case of the alias does not matter
  // The parameter takes the alias as the definition spells it, not as the caller wrote it.
  // TblFieldName() is the bare column name that insert and update statements use.
  EXPECT_EQ("Vat_Value_", Def.PostParamList().Items(0)->FieldName());
  EXPECT_EQ("Value_", Def.PostParamList().Items(0)->TblFieldName());
  Def.ClearPostParams();
  EXPECT_EQ(0, Def.PostParamCount());
}

// Insert needs parameters, delete needs a filter and update needs both. Refusing update and delete
// without a filter keeps them from touching every row of the table.
TEST_F(ExampleDefinition, StatementFailures) {
  const auto insert = Raised([&] { Def.SQLInsert(); });
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("DataObject \"invDOKVAT\": Insert Statement kann nicht "
                                       "erstellt werden, die Paarameterliste ist leer")),
            insert);
  // Neither list is filled yet, and the message names the parameters: SQLUpdate() checks them
  // before the filter.
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("DataObject \"invDOKVAT\": Update Statement kann nicht "
                                       "erstellt werden, die Paarameterliste ist leer")),
            Raised([&] { Def.SQLUpdate(); }));
  // With one parameter present the update gets past its first check and fails on the missing
  // filter.
  Def.AddPostParam("Vat_Value_", Variant("7"));
  try {
    Def.SQLUpdate();
    FAIL();
  } catch (const EqelDataObjectDefinition& e) {
    EXPECT_EQ(
        "DataObject \"invDOKVAT\": Update Statement kann nicht erstellt werden, es ist "
        "kein Filter definitier",
        e.Message());
    EXPECT_EQ(&Def, e.RaisingObject());
  }
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("DataObject \"invDOKVAT\": Delete Statement kann nicht "
                                       "erstellt werden, es ist kein Filter definiert")),
            Raised([&] { Def.SQLDelete(); }));
  // The failed calls have neither consumed the parameter nor added a filter.
  EXPECT_EQ(1, Def.PostParamCount());
  EXPECT_EQ(0, Def.FilterList().Count());
}

// ---- loading ----

class DefinitionFile : public ::testing::Test {
 protected:
  // Loads AXml as the definition of "defTest".
  void Load(const std::string& AXml) {
    // FileName is set before the definition is loaded, so a test can still use it in the expected
    // message when InitDefinition() raises.
    FileName = WriteFile("defTest.dod", AXml);
    Def.InitDefinition("defTest", FileName);
  }
  TqelDataObjectDefinition Def;
  // The path returned by WriteFile(), as it appears in messages that name the file.
  std::string FileName;
};

// One definition that must fail to load, with the class name and message it must raise. Name
// becomes part of the test name, so it has to be unique and made of letters, digits or
// underscores.
struct LoadFailure {
  const char* Name;
  std::string Xml;
  const char* ClassName;
  std::string Message;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// LoadFailure. Without it, failure output would show the raw bytes of the struct.
void PrintTo(const LoadFailure& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

// Adds the parameter to the DefinitionFile fixture, so that each failing definition runs as a test
// of its own with a fresh Def.
class DefinitionLoadFailure : public DefinitionFile,
                              public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(DefinitionLoadFailure, RaisesItsClassAndMessage) {
  const LoadFailure& c = GetParam();
  const auto raised = Raised([&] { Load(c.Xml); });
  // The left side is a C string and the right side a std::string, so the text is compared and not
  // the pointer.
  EXPECT_EQ(c.ClassName, raised.first);
  EXPECT_EQ(c.Message, raised.second);
}

// Leaves both View and Fields open after the first column. Whoever appends to it has to close
// them, as in "</Fields></View>". It is a std::string so that literals can be added with "+".
const std::string kViewStart = R"(<View Name="Main"><Fields><Field TblFieldAlias="Vat_ID"/>)";

// Dod() takes the views first, then optionally fields, tables and root attributes, so each case
// replaces just the part that is to fail. The expected class differs by the step that fails:
// structural errors raise EqelDataObjectDefinition, an unknown direction raises EqelDataObject,
// and a width or visibility text that cannot be converted passes on the conversion's own
// exception.
INSTANTIATE_TEST_SUITE_P(
    qelDataObjectDefinition, DefinitionLoadFailure,
    ::testing::Values(
        LoadFailure{"UnknownTableAlias",
                    Dod(kMainView, R"(<Fields><Field TblAlias="x" Name="ID"/></Fields>)"),
                    "EqelDataObjectDefinition",
                    "Load TableField von XML: x.ID kann nicht erstellt werden, die Tabelle mit "
                    "Alias x ist nicht vorhanden"},
        LoadFailure{"BlankViewFieldAlias",
                    Dod(kViewStart + R"(<Field TblFieldAlias="  "/></Fields></View>)"),
                    "EqelDataObjectDefinition",
                    "Init ViewField Attributes: Feld kann nicht erstellt werden, es ist kein "
                    "Alias für das Tabellenfeld angegeben"},
        LoadFailure{
            "ViewFieldWithoutTableField",
            Dod(kViewStart + R"(<Field TblFieldAlias="Vat_Nope" Aggregat="max"/></Fields></View>)"),
            "EqelDataObjectDefinition",
            "Init ViewField Attributes: Feld kann nicht erstellt werden, für den "
            "Tabellenfeld-Alias \"Vat_Nope\" ist kein Tabellenfeld vorhanden"},
        LoadFailure{
            "UnknownAggregate",
            Dod(kViewStart + R"(<Field TblFieldAlias="Vat_ID" Aggregat="total"/></Fields></View>)"),
            "EqelDataObjectDefinition", "ViewField: nicht unterstützte Aggregatfunktion \"total"},
        LoadFailure{
            "GroupByBeforeFields",
            Dod(R"(<View Name="Main"><GroupBy><Field TblFieldAlias="VatType_Token"/></GroupBy>)"
                R"(<Fields><Field TblFieldAlias="VatType_Token"/></Fields></View>)"),
            "EqelDataObjectDefinition",
            "DO-Definition: Group By Feld \"VatType_Token\" kann nicht hinzu gefügt "
            "werden, das Feld ist in der View nicht definiert"},
        LoadFailure{
            "BlankDirection",
            Dod(kViewStart +
                R"(</Fields><OrderBy><Field TblFieldAlias="Vat_ID" Direction=" "/></OrderBy></View>)"),
            "EqelDataObjectDefinition",
            "DO-Definition: nicht unterstütze Sortierrichtung \"\" für Order By Feld "
            "\"Vat_ID\""},
        LoadFailure{
            "UnknownDirection",
            Dod(kViewStart +
                R"(</Fields><OrderBy><Field TblFieldAlias="Vat_ID" Direction="UP"/></OrderBy></View>)"),
            "EqelDataObject", "Nicht unterstütze Sortierrichtung \"UP\""},
        LoadFailure{
            "NoMainView",
            Dod(R"(<View Name="Other"><Fields><Field TblFieldAlias="Vat_ID"/></Fields></View>)"),
            "EqelDataObjectDefinition",
            "ActiveView kann nicht gesetzt werden, die View mit Namen \"Main\" existiert "
            "im Datenobjekt \"defTest\" nicht"},
        LoadFailure{
            "NonNumericWidth",
            Dod(kMainView, R"(<Fields><Field TblAlias="v" Name="ID" Width="wide"/></Fields>)"),
            "EConvertError", "'wide' ist kein gültiger Integerwert"},
        LoadFailure{
            "BadVisibleInList",
            Dod(kViewStart +
                R"(<Field TblFieldAlias="Vat_Value_" VisibleInList="yes"/></Fields></View>)"),
            "Exception", "Text 'yes' kann nicht als Boolean interpretiert werden."}),
    [](const ::testing::TestParamInfo<LoadFailure>& AInfo) { return AInfo.param.Name; });

// An attribute that is present but blank is not treated as missing. Leaving out Width or
// VisibleInList gives a default, while a blank one fails in the cast, with a different class than
// a wrong word such as "wide".
TEST_F(DefinitionFile, BlankWidthOrVisibilityCannotBeConverted) {
  EXPECT_EQ("EVariantTypeCastError",
            Raised([&] {
              Load(Dod(kMainView, R"(<Fields><Field TblAlias="v" Name="ID" Width=" "/></Fields>)"));
            }).first);
  // A second definition and a second file keep this load independent of the failed one above.
  TqelDataObjectDefinition second;
  const std::string file = WriteFile(
      "defBlank.dod",
      Dod(kViewStart + R"(<Field TblFieldAlias="Vat_Value_" VisibleInList=""/></Fields></View>)"));
  EXPECT_EQ("EVariantTypeCastError", Raised([&] { second.InitDefinition("x", file); }).first);
}

TEST_F(DefinitionFile, MissingFile) {
  // The path is put together but no file is written there.
  const std::string file = TempFolder() + "/nirgends.dod";
  try {
    Def.InitDefinition("invDOKVAT", file);
    FAIL();
  } catch (const EqelDataObjectDefinition& e) {
    EXPECT_EQ(
        "Definition für Datenobjekt invDOKVAT kann nicht initialisiert werden. "
        "Definitionsdatei \"" +
            file + "\" existiert nicht.",
        e.Message());
    // The raising object is set even though nothing was loaded.
    EXPECT_EQ(&Def, e.RaisingObject());
  }
}

TEST_F(DefinitionFile, MissingSectionNamesFileAndElement) {
  // Copied into std::string so that the pieces can be joined with "+" below.
  const std::string tables = kExampleTables;
  const std::string fields = kExampleFields;
  const std::string views = std::string("<Views>") + kMainView + "</Views>";
  struct Case {
    const char* Missing;
    std::string Body;
  };
  // Each row leaves out one section and names it in Missing. In the last row a section is there,
  // but written "tables", which must count as absent.
  for (const Case& c : std::vector<Case>{{"Tables", fields + views},
                                         {"Fields", tables + views},
                                         {"Views", tables + fields},
                                         // element names are case-sensitive
                                         {"Tables", "<tables/>" + fields + views}}) {
    // A new definition for each row, so that the count checked at the end of the loop cannot come
    // from an earlier one.
    TqelDataObjectDefinition def;
    const std::string file =
        WriteFile("defMissing.dod",
                  std::string("<Definition ") + kExampleRoot + ">" + c.Body + "</Definition>");
    try {
      def.InitDefinition("defTest", file);
      FAIL() << c.Missing;
    } catch (const EqelDataObjectDefinition& e) {
      EXPECT_EQ(
          "Definition für Datenobjekt defTest kann nicht initialisiert werden. "
          "Definitionsdatei \"" +
              file + "\" enthält kein Element \"" + c.Missing + "\".",
          e.Message());
    }
    // Holds for the rows without Fields or Views too, although their Tables section is complete: a
    // failed load leaves no tables behind.
    EXPECT_EQ(0, def.TableCount());
  }
}

// Processing instructions named like the sections (or their entries) stand before them; the
// loader takes the elements.
TEST_F(DefinitionFile, ProcessingInstructionsNamedLikeSectionsAreSkipped) {
  const std::string views = std::string("<?Views v?><Views><?View x?>") + kMainView + "</Views>";
  // The instructions stand before the root, inside it and inside Views. An instruction's node name
  // is its target, so a search by name alone would stop at "<?Tables t?>" and find no entries in
  // it.
  Load(std::string("<?xml version=\"1.0\"?>\n<?Tables t?><Definition ") + kExampleRoot +
       "><?Tables t?>" + kExampleTables + "<?Fields f?>" + kExampleFields + views +
       "</Definition>");
  EXPECT_EQ(2, Def.TableCount());
  EXPECT_EQ("Main", Def.ActiveView()->Name());
  EXPECT_NE(nullptr, Def.FieldByAlias("VatType_Token"));
}

// The parser's exception reaches the caller with its own class and is not wrapped in
// EqelDataObjectDefinition.
TEST_F(DefinitionFile, MalformedXmlPassesTheXmlError) {
  EXPECT_THROW(Load("<Definition><Tables></Definition>"), EXMLDocError);
}

// A definition needs no document type declaration; one whose entity of 50 KB is referenced
// 4,000 times in a caption would take many seconds and most of the memory to read. The file is
// refused before any entity is declared, and the message names it.
TEST_F(DefinitionFile, DoctypeIsRefusedNamingTheFile) {
  std::string refs;
  // Expanded, the caption would hold 4,000 times 50,000 characters, which is 200 million.
  for (int i = 0; i < 4000; ++i) refs += "&e;";
  std::string xml =
      Dod(kMainView, std::string("<Fields><Field TblAlias=\"v\" Name=\"ID\" Caption=\"") + refs +
                         "\"/></Fields>");
  xml.insert(xml.find('\n') + 1,
             "<!DOCTYPE Definition [\n<!ENTITY e \"" + std::string(50000, 'x') + "\">\n]>\n");
  const auto raised = Raised([&] { Load(xml); });
  EXPECT_EQ("EXMLDocError", raised.first);
  EXPECT_EQ("XML-Datei '" + FileName +
                "', Zeile 2: Eine Dokumenttypdeklaration (<!DOCTYPE>) ist nicht erlaubt",
            raised.second);
  // The refusal comes before any table is taken from the document.
  EXPECT_EQ(0, Def.TableCount());
}

// Uses a bare file name, which the operating system resolves against the current folder of the
// process.
TEST_F(DefinitionFile, RelativeFileNameResolvesAgainstTheCurrentFolder) {
  WriteFile("defRelative.dod", Dod(kMainView));
  char previous[4096];
  ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
  // The change applies to the whole process. Raised() catches the exception of a failed load, so
  // the line that goes back is reached in that case as well.
  ASSERT_EQ(0, chdir(TempFolder().c_str()));
  const auto raised = Raised([&] { Def.InitDefinition("defRelative", "defRelative.dod"); });
  ASSERT_EQ(0, chdir(previous));
  // Checked after the folder is restored. An empty message means that nothing was raised.
  EXPECT_EQ("", raised.second);
  EXPECT_EQ("Main", Def.ActiveView()->Name());
}

TEST_F(DefinitionFile, AliasesAndColumnNames) {
  // The alias of a table field is the table's FieldPrefix, an underscore and the column name:
  // "Vat" and "Value_" give Vat_Value_. Table "n" has no prefix, and the underscore stays, giving
  // "_ID".
  Load(Dod(R"(<View Name="Main"><Fields>
        <Field TblFieldAlias="Vat_Value_"/>
        <Field TblFieldAlias="Vat_Value_" Aggregat=" MAX "/>
        <Field TblFieldAlias="Vat_Value_" Aggregat="Count"/>
        <Field TblFieldAlias="_ID"/>
      </Fields></View>)",
           R"(<Fields><Field TblAlias="v" Name="Value_" DataType="Money"/>
               <Field TblAlias="n" Name="ID"/></Fields>)",
           R"(<Tables><Table Name="Vat" Alias="v" FieldPrefix="Vat"/>
               <Table Name="Other" Alias="n" JoinType="join" JoinCondition="n.ID = v.ID"/></Tables>)"));
  ASSERT_NE(nullptr, Def.FieldByAlias("Vat_Value_"));
  ASSERT_NE(nullptr, Def.FieldByAlias("_ID"));
  const TqelDODefView* view = Def.ActiveView();
  EXPECT_EQ("Vat_Value_", view->Fields(0)->FieldName());
  // The function word is trimmed and read without regard to case, and the suffix has a fixed
  // spelling: " MAX " becomes "Max".
  EXPECT_EQ("Vat_Value__Max", view->Fields(1)->FieldName());
  EXPECT_EQ(doafMax, view->Fields(1)->AggFunc());
  EXPECT_EQ("Vat_Value__Count", view->Fields(2)->FieldName());
  EXPECT_EQ("_ID", view->Fields(3)->FieldName());
  // The SQL text uses the table alias "n" and the column ID; the missing prefix affects just the
  // name after "as".
  EXPECT_EQ("n.ID as _ID", view->Fields(3)->SQLColumnText());
}

TEST_F(DefinitionFile, CaptionsAndTexts) {
  // A view column takes its own caption, else that of its table field, else the alias, and an
  // empty caption counts as none. The line breaks are written as "&#10;" because an XML parser
  // turns a literal line break in an attribute into a space.
  Load(Dod(R"(<View Name="Main" Description="Alle&#10;Sätze"><Fields>
        <Field TblFieldAlias="Vat_ID" Caption="  Schlüssel  "/>
        <Field TblFieldAlias="Vat_Value_"/>
        <Field TblFieldAlias="Vat_Valid_Beg"/>
        <Field TblFieldAlias="Vat_Valid_End" Caption="Bis&#10;Datum"/>
      </Fields></View>)",
           R"(<Fields><Field TblAlias="v" Name="ID"/>
               <Field TblAlias="v" Name="Value_" Caption=" Wert "/>
               <Field TblAlias="v" Name="Valid_Beg" Caption=""/>
               <Field TblAlias="v" Name="Valid_End"/></Fields>)"));
  EXPECT_EQ(" Wert ", Def.FieldByAlias("Vat_Value_")->Caption());  // table field: as written
  const TqelDODefView* view = Def.ActiveView();
  EXPECT_EQ("Alle\r\nSätze", view->Description());
  EXPECT_EQ("Schlüssel", view->Fields(0)->Caption());      // trimmed
  EXPECT_EQ("Wert", view->Fields(1)->Caption());           // table field's, trimmed
  EXPECT_EQ("Vat_Valid_Beg", view->Fields(2)->Caption());  // no caption: the alias
  EXPECT_EQ("Bis\r\nDatum", view->Fields(3)->Caption());   // line feed becomes CR LF
}

TEST_F(DefinitionFile, AttributesWithDefaults) {
  // The view shows Vat_Day twice, once with a type of its own and once without, so that both
  // sources of the data type can be compared.
  Load(Dod(R"(<View Name="Main"><Fields>
        <Field TblFieldAlias="Vat_ID"/>
        <Field TblFieldAlias="Vat_Day" DataType="Date" VisibleInList="FALSE"/>
        <Field TblFieldAlias="Vat_Day" Aggregat="min" VisibleInList="1"/>
        <Field TblFieldAlias="Vat_Flag" VisibleInList="0"/>
      </Fields></View>)",
           R"(<Fields><Field TblAlias="v" Name="ID"/>
               <Field TblAlias="v" Name="Day" DataType="IntDate"/>
               <Field TblAlias="v" Name="Flag" DataType="boolean" Width="3"/>
               <Field TblAlias="v" Name="Amount" DataType="Float"/>
               <Field TblAlias="v" Name="Code" DataType="Unknown"/></Fields>)",
           kExampleTables, R"(MainTableAlias="v" MainTablePKValueMode="seril")"));
  // The word for pkmSerial in a definition is spelled "seril"; KeyModeWords shows that "SERIAL"
  // gives pkmNone.
  EXPECT_EQ(pkmSerial, Def.MainTableKKValueMode());
  EXPECT_EQ("", Def.MainTablePKName());
  // Without a Width attribute a string field gets 255 and the date field 0. A given width is kept,
  // as for Vat_Flag with 3.
  EXPECT_EQ(255, Def.FieldByAlias("Vat_ID")->Width());
  EXPECT_EQ(0, Def.FieldByAlias("Vat_Day")->Width());
  EXPECT_EQ(3, Def.FieldByAlias("Vat_Flag")->Width());
  EXPECT_EQ(dodFloat, Def.FieldByAlias("Vat_Amount")->DataType());
  // The word "Unknown" is accepted as a type and leads to a string field, with the string width of
  // 255.
  EXPECT_EQ(dodtString, Def.FieldByAlias("Vat_Code")->DataType());
  EXPECT_EQ(255, Def.FieldByAlias("Vat_Code")->Width());

  const TqelDODefView* view = Def.ActiveView();
  EXPECT_EQ(dodtString, view->Fields(0)->DataType());
  // A column without VisibleInList is visible. "FALSE", "1" and "0" are all accepted as values.
  EXPECT_TRUE(view->Fields(0)->VisibleInList());
  EXPECT_EQ(dodtDate, view->Fields(1)->DataType());  // own type given
  // The type set in the view changes the column's DataType(), while TblDataType() still gives that
  // of the table field.
  EXPECT_EQ(dodtIntDate, view->Fields(1)->TblDataType());
  EXPECT_FALSE(view->Fields(1)->VisibleInList());
  EXPECT_EQ(dodtIntDate, view->Fields(2)->DataType());  // the table field's type by default
  EXPECT_TRUE(view->Fields(2)->VisibleInList());
  EXPECT_EQ(dodtBoolean, view->Fields(3)->DataType());
  EXPECT_FALSE(view->Fields(3)->VisibleInList());
}

TEST_F(DefinitionFile, KeyModeWords) {
  struct Case {
    const char* Root;
    TqelDOPKValueMode Expected;
  };
  // A missing attribute and an empty one differ: the first row has none and keeps pkmCustom, the
  // second gives pkmNone. The other rows name no main table, and loading still succeeds.
  for (const Case& c : std::vector<Case>{{R"(MainTableAlias="v")", pkmCustom},
                                         {R"(MainTablePKValueMode="")", pkmNone},
                                         {R"(MainTablePKValueMode="SERIAL")", pkmNone},
                                         {R"(MainTablePKValueMode="COUNTR")", pkmCounter}}) {
    TqelDataObjectDefinition def;
    def.InitDefinition(
        "k", WriteFile("defKey.dod", Dod(kMainView, kExampleFields, kExampleTables, c.Root)));
    // The root attributes are printed on failure to show which row it was.
    EXPECT_EQ(c.Expected, def.MainTableKKValueMode()) << c.Root;
  }
}

TEST_F(DefinitionFile, OrderByEntries) {
  // "2" is not the name of a column in the view. Such an entry is kept as plain text, which lets a
  // definition order by column position.
  Load(Dod(kViewStart + R"(<Field TblFieldAlias="Vat_Value_"/></Fields>
        <OrderBy>
          <Field TblFieldAlias="Vat_Value_" Direction="desc"/>
          <Field TblFieldAlias="Vat_ID"/>
          <Field TblFieldAlias="2"/>
        </OrderBy></View>)"));
  const TqelDODefView* view = Def.ActiveView();
  ASSERT_EQ(3, view->OrderByFieldCount());
  // Code that walks the order fields must expect a null ViewField() for such free text.
  EXPECT_EQ(nullptr, view->OrderByFields(2)->ViewField());
  // The entries keep their written order, not that of the columns. Those that match a column
  // appear as its SQL expression, "2" appears as it is, and a missing direction means "asc".
  EXPECT_EQ(Lines({"select v.ID as Vat_ID,", "  v.Value_ as Vat_Value_", "from Vat v",
                   "  left join VatType vt on vt.ID = v.ID_VATType",
                   "order by v.Value_ desc, v.ID asc, 2 asc"}),
            Def.SQLSelect());
}

TEST_F(DefinitionFile, FieldElementCaseInsideGroupByAndFields) {
  // Columns need the exact element name "Field", whereas entries in GroupBy and OrderBy are taken
  // in any letter case. The second Fields section adds its column to those of the first.
  Load(Dod(R"(<View Name="Main">
        <Fields><Field TblFieldAlias="VatType_Token"/><field TblFieldAlias="Vat_ID"/></Fields>
        <Fields><Field TblFieldAlias="Vat_Value_" Aggregat="sum"/></Fields>
        <GroupBy><field TblFieldAlias="VatType_Token"/><FIELD TblFieldAlias="VatType_Token"/></GroupBy>
        <OrderBy><fiELD TblFieldAlias="VatType_Token" Direction="DESC"/></OrderBy>
      </View>)"));
  const TqelDODefView* view = Def.ActiveView();
  EXPECT_EQ(2, view->FieldCount());  // the lower-case "field" among the columns does not count
  // A field that is named twice is kept twice, and the statement below repeats it.
  EXPECT_EQ(2, view->GroupByFieldCount());
  EXPECT_EQ(1, view->OrderByFieldCount());
  EXPECT_EQ(Lines({"select vt.Token as VatType_Token,", "  sum(v.Value_) as Vat_Value__Sum",
                   "from Vat v", "  left join VatType vt on vt.ID = v.ID_VATType",
                   "group by vt.Token, vt.Token", "order by vt.Token desc"}),
            Def.SQLSelect());
}

// For a repeated table field alias the first entry wins; for repeated view names and view column
// names the last one does. Reordering a definition with duplicates therefore changes what is
// found.
TEST_F(DefinitionFile, DuplicateNames) {
  Load(Dod(std::string(kMainView) +
               R"(<View Name="Twice"><Fields><Field TblFieldAlias="Vat_ID"/></Fields></View>
                  <View Name="twice" Description="later"><Fields><Field TblFieldAlias="Vat_ID" Caption="first"/>
                  <Field TblFieldAlias="Vat_ID" Caption="second"/></Fields></View>)",
           R"(<Fields><Field TblAlias="v" Name="ID" Caption="earlier"/>
               <Field TblAlias="v" Name="ID" Caption="later"/></Fields>)"));
  EXPECT_EQ("earlier", Def.FieldByAlias("VAT_ID")->Caption());
  const TqelDODefView* twice = Def.ViewList().GetByName("TWICE");
  EXPECT_EQ("later", twice->Description());
  EXPECT_EQ("second", twice->FieldByName("vat_id")->Caption());
}

TEST_F(DefinitionFile, ExpressionReplacesTheColumnInSelectsButNotInFilters) {
  // The fields need the raw string delimiter "x" because the expression attribute ends in a
  // parenthesis and a quote, which would close a plain raw string. The second expression holds
  // just blanks and counts as none, so Vat_Blank falls back to its column.
  Load(Dod(R"(<View Name="Main"><Fields><Field TblFieldAlias="Vat_Value_"/>
        <Field TblFieldAlias="Vat_Value_" Aggregat="max"/><Field TblFieldAlias="Vat_Blank"/></Fields></View>)",
           R"x(<Fields><Field TblAlias="v" Name="Value_" Expression="coalesce(v.Value_, 0)"/>
               <Field TblAlias="v" Name="Blank" Expression="  "/></Fields>)x"));
  EXPECT_EQ(Lines({"select coalesce(v.Value_, 0) as Vat_Value_,",
                   "  max(coalesce(v.Value_, 0)) as Vat_Value__Max,", "  v.Blank as Vat_Blank",
                   "from Vat v", "  left join VatType vt on vt.ID = v.ID_VATType"}),
            Def.SQLSelect());
  // The filter compares the stored column and not the expression, so a row whose Value_ is null is
  // not treated as 0 here.
  EXPECT_EQ("v.Value_ > 1", Def.FilterBuild("Vat_Value_", Variant("1"), ">"));
}

TEST_F(DefinitionFile, CountColumnOverNoTableField) {
  // No table field has the alias Rows. That is accepted for count, which is written as "count(*)"
  // and needs no column; with max the same situation raises, see ViewFieldWithoutTableField.
  Load(Dod(kViewStart + R"(<Field TblFieldAlias="Rows" Aggregat="count"/></Fields></View>)"));
  const TqelDODefViewField* count = Def.ActiveView()->Fields(1);
  // TblField() is null for such a column, so the getters below must answer without it: empty
  // texts, width 0 and the integer type.
  EXPECT_EQ(nullptr, count->TblField());
  EXPECT_EQ("Rows_Count", count->FieldName());
  EXPECT_EQ("", count->Caption());
  EXPECT_EQ("", count->TblAlias());
  EXPECT_EQ(dodtInteger, count->TblDataType());
  EXPECT_EQ(dodtInteger, count->DataType());
  EXPECT_EQ(0, count->Width());
  EXPECT_EQ("", count->DisplayOption());
  EXPECT_EQ(TIntegerField::StaticClassInfo(), count->TblFieldClass());
  EXPECT_EQ("count(*) as Rows_Count", count->SQLColumnText());
  TClientDataSet dataset;
  // The dataset gets one field per view column, in the same order and under the column names.
  Def.ActiveView()->CreateDatasetStructure(dataset);
  ASSERT_EQ(2, dataset.Fields().Count());
  EXPECT_EQ(TIntegerField::StaticClassInfo(), dataset.Fields()[1]->FieldClass());
  EXPECT_EQ("Rows_Count", dataset.Fields()[1]->FieldName());
  EXPECT_EQ("", static_cast<TIntegerField*>(dataset.Fields()[1])->DisplayFormat());
}

TEST_F(DefinitionFile, MainTableMustExist) {
  // The definition loads although no table has the alias "x". The main table is looked up when a
  // statement needs it.
  Load(Dod(kMainView, kExampleFields, kExampleTables, R"(MainTableAlias="x")"));
  // Makes sure that a missing filter cannot be the reason for the failure of SQLDelete().
  Def.FilterAdd("1 = 1");
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("MainTable in Datenobjekt defTest mit Alias x wurde nicht "
                                       "gefunden")),
            Raised([&] { Def.SQLDelete(); }));
}

TEST_F(DefinitionFile, KeyFilterNeedsAKeyField) {
  // Without a key name the lookup by alias receives an empty text, so the message is that of
  // FieldByAlias() and does not mention a key.
  Load(Dod(kMainView, kExampleFields, kExampleTables, R"(MainTableAlias="v")"));
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("DataObject \"defTest\": auf Feld kann nicht mit leerem "
                                       "Feldnamen zugegriffen werden")),
            Raised([&] { Def.PKFilterAdd("1", true); }));
  // Here a key is named but has no table field, which has a message of its own that quotes the
  // key.
  TqelDataObjectDefinition other;
  other.InitDefinition(
      "defKey", WriteFile("defKey2.dod", Dod(kMainView, kExampleFields, kExampleTables,
                                             R"(MainTableAlias="v" MainTablePKName="Vat_No")")));
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("DataObject \"defKey\": Schlüsselfilter kann nicht erstellt "
                                       "werden, für den Schlüssel \"Vat_No\" ist kein Tabellenfeld "
                                       "vorhanden")),
            Raised([&] { other.PKFilterAdd("1", true); }));
  EXPECT_EQ(0, other.FilterList().Count());
}

TEST(qelDataObjectDefinition, ShippedDefinitionsLoad) {
  // The folder is config/DOD below QEL_SOURCE_DIR, or below the current folder if that variable is
  // not set. Without such a folder the test is skipped and does not fail.
  const char* root = std::getenv("QEL_SOURCE_DIR");
  const std::filesystem::path folder = std::filesystem::path(root ? root : ".") / "config" / "DOD";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no " << folder;
  // Counted so that a folder without a single ".dod" file fails at the end and does not pass
  // unnoticed.
  int loaded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".dod") continue;
    TqelDataObjectDefinition def;
    const std::string name = entry.path().stem().string();
    // Loading and building the selects run inside one Raised() call, so a failure in one file is
    // reported with its name and the loop goes on to the next.
    EXPECT_EQ("", Raised([&] {
                    def.InitDefinition(name, entry.path().string());
                    for (TqelDODefView* view : def.ViewList()) {
                      // SQLSelect() works on the active view, so each view has to be selected
                      // first. For views with equal names the lookup takes the later one.
                      def.SelectActiveView(view->Name());
                      def.SQLSelect();
                    }
                  }).second)
        << name;
    ++loaded;
  }
  EXPECT_GT(loaded, 0);
}

// ---- before loading ----

TEST(qelDataObjectDefinition, NewDefinition) {
  // Removes a provider that may still be registered, because the default folder depends on it:
  // without one it is the relative "DOD/".
  RegisterAppServiceProvider(nullptr);
  TqelDataObjectDefinition def;
  EXPECT_EQ(",\r\n  ", def.SQLColumnDelimiter());
  EXPECT_EQ(pkmCustom, def.MainTableKKValueMode());
  EXPECT_EQ(nullptr, def.ActiveView());
  EXPECT_EQ("DOD/", def.DefinitionFilePath());
  // Before loading the object has no name, so the message quotes an empty one.
  EXPECT_EQ(std::make_pair(std::string("EqelDataObjectDefinition"),
                           std::string("TqelDataObjectDefinition.SQLSelect(): im Datenobjekt \"\" "
                                       "ist keine View aktiv")),
            Raised([&] { def.SQLSelect(); }));
  def.SetDefinitionFilePath("/opt/app/Config/DOD");
  // A missing slash at the end is added, so that a file name can be appended directly.
  EXPECT_EQ("/opt/app/Config/DOD/", def.DefinitionFilePath());
  def.SetDefinitionFilePath("");
  // An empty path stays empty. With a slash added it would point to the root folder.
  EXPECT_EQ("", def.DefinitionFilePath());
}

TEST(qelDataObjectDefinition, DefinitionFolderFollowsTheProvider) {
  auto provider = std::make_unique<TqelAppServiceProvider>();
  // The folder is derived from the program path: /opt/stock/Bin/qelShowcase loses the file name
  // and Bin, and Config/DOD/ is appended to /opt/stock.
  provider->SetAppExeName("/opt/stock/Bin/qelShowcase");
  // Registration takes over ownership, so the local pointer is empty afterwards. It is done before
  // the definition is created.
  RegisterAppServiceProvider(std::move(provider));
  TqelDataObjectDefinition def;
  EXPECT_EQ("/opt/stock/Config/DOD/", def.DefinitionFilePath());
  // The provider is shared by the whole process; taking it out again keeps this path from reaching
  // tests that run later.
  RegisterAppServiceProvider(nullptr);
}

}  // namespace
