/*
 * Runs TIBQuery against an embedded test database and checks what a program sees of it: field
 * classes and values, navigation, error messages, and the state after a transaction or database
 * ends. Tests create their tables with Db.Exec where they need some, then open a select through
 * the one query of the fixture and read its fields. The server computes the expected values, so a
 * case covers the whole way from SQL text to field.
 */
#include "platform/ibx/IBQuery.h"

#include <gtest/gtest.h>

#include "platform/ibx/tests/IBTestSupport.h"
#include "platform/rtl/DateTime.h"

namespace {

// GoogleTest builds a new fixture object for each test, so neither rows nor an open query carry
// over from one test to the next.
class IBQueryTest : public testing::Test {
 protected:
  void SetUp() override { Query.SetDatabase(Db.Database.get()); }
  void Open(const std::string& ASQL) {
    Query.SetSQL(ASQL);
    Query.Open();
  }
  // Declared before Query, so it is destroyed after it: the query holds a plain pointer to this
  // database.
  TIBTestDatabase Db;
  TIBQuery Query;
};

// One column type: its declaration, a literal, and what the field must look like.
struct TMappingCase {
  const char* Declaration;
  const char* Literal;
  const char* FieldClass;
  TFieldType DataType;
  // Length in characters for text columns, not in bytes: the umlauts of the varchar(40) case take
  // two bytes each in UTF-8, yet the size stays 40. All other types give 0.
  int Size;
  Variant Expected;
};

TEST_F(IBQueryTest, MapsEveryColumnTypeToItsFieldClass) {
  // Currency counts ten-thousandths: -123.4 is expected as -1234000 and 12.3456 as 123456. A
  // numeric with up to four decimals therefore fits exactly, while numeric(18,6) has more than
  // Currency can hold and comes as a float.
  const TMappingCase cases[] = {
      {"varchar(40)", "'Grüße aus Köln'", "TStringField", TFieldType::ftString, 40,
       Variant("Grüße aus Köln")},
      {"char(5)", "'ab'", "TStringField", TFieldType::ftString, 5, Variant("ab")},
      {"smallint", "-12", "TIntegerField", TFieldType::ftSmallint, 0, Variant(-12)},
      {"integer", "2000000000", "TIntegerField", TFieldType::ftInteger, 0, Variant(2000000000)},
      {"bigint", "9000000000000", "TLargeintField", TFieldType::ftLargeint, 0,
       Variant(int64_t{9000000000000})},
      {"numeric(15,2)", "1234567890123.45", "TCurrencyField", TFieldType::ftCurrency, 0,
       Variant(Currency{12345678901234500})},
      {"numeric(4,1)", "-123.4", "TCurrencyField", TFieldType::ftCurrency, 0,
       Variant(Currency{-1234000})},
      {"decimal(9,4)", "12.3456", "TCurrencyField", TFieldType::ftCurrency, 0,
       Variant(Currency{123456})},
      {"numeric(18,6)", "1.5", "TFloatField", TFieldType::ftFloat, 0, Variant(1.5)},
      {"float", "0.5", "TFloatField", TFieldType::ftFloat, 0, Variant(0.5)},
      {"double precision", "1.25e10", "TFloatField", TFieldType::ftFloat, 0, Variant(1.25e10)},
      {"date", "'2014-07-13'", "TDateField", TFieldType::ftDate, 0,
       Variant::FromDateTime(EncodeDate(2014, 7, 13))},
      {"time", "'08:05:09.250'", "TTimeField", TFieldType::ftTime, 0,
       Variant::FromDateTime(EncodeTime(8, 5, 9, 250))},
      {"timestamp", "'2014-07-13 08:05:09'", "TDateTimeField", TFieldType::ftDateTime, 0,
       Variant::FromDateTime(EncodeDate(2014, 7, 13) + EncodeTime(8, 5, 9, 0))},
      {"boolean", "true", "TBooleanField", TFieldType::ftBoolean, 0, Variant(true)},
      {"blob sub_type text", "'Straße'", "TMemoField", TFieldType::ftMemo, 0, Variant("Straße")},
  };
  // Builds one table with a column for each case, C0, C1 and so on, behind ID. Row 1 takes the
  // literals, row 2 only its ID, which leaves the other columns null.
  std::string create = "create table T (ID integer not null";
  std::string insert = "insert into T values (1";
  for (size_t i = 0; i < std::size(cases); ++i) {
    create += ", C" + std::to_string(i) + " " + cases[i].Declaration;
    insert += std::string(", ") + cases[i].Literal;
  }
  Db.Exec(create + ");\n" + insert + ");\ninsert into T (ID) values (2);");

  Open("select * from T order by ID");
  ASSERT_EQ(Query.Fields().Count(), static_cast<int>(std::size(cases)) + 1);
  // ID is the one column declared not null; the loop below expects the opposite of the rest.
  EXPECT_TRUE(Query.Fields()[0]->Required());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Declaration);
    TField* f = Query.FieldByName("C" + std::to_string(i));
    EXPECT_EQ(f->ClassName(), cases[i].FieldClass);
    EXPECT_EQ(f->DataType(), cases[i].DataType);
    EXPECT_EQ(f->Size(), cases[i].Size);
    EXPECT_FALSE(f->Required());
    // The variant type is checked apart from the value, so a field that returns an equal number in
    // another type still fails.
    EXPECT_EQ(f->Value().VarType(), cases[i].Expected.VarType());
    EXPECT_TRUE(f->Value() == cases[i].Expected) << f->AsString();
  }
  // On row 2 each case column must be null. Field 0 is ID, hence the index i + 1.
  Query.Next();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_TRUE(Query.Fields()[static_cast<int>(i) + 1]->IsNull()) << cases[i].Declaration;
}

TEST_F(IBQueryTest, FetchesOnDemandAndNavigatesBackwards) {
  // The block has semicolons of its own, so the terminator is changed to ^ around it. It inserts
  // the numbers 1 to 1000.
  Db.Exec(
      "create table T (N integer);\nset term ^ ;\n"
      "execute block as declare i integer = 1; begin while (i <= 1000) do begin "
      "insert into T values (:i); i = i + 1; end end^\nset term ; ^");
  Open("select N from T order by N");
  EXPECT_EQ(Query.RecordCount(), 1);  // only what was fetched
  Query.Next();
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 2);
  // Moving to the end has to fetch what is left, so the count rises from the rows read so far to
  // 1000.
  Query.Last();
  EXPECT_EQ(Query.RecordCount(), 1000);
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 1000);
  // Going back relies on rows the query has kept, as do First and the values read after it.
  Query.Prior();
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 999);
  Query.First();
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 1);
  Query.Close();
  Query.Open();  // reopens the same statement
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 1);
}

TEST_F(IBQueryTest, KeepsAnOpenResultWhenItsTransactionEnds) {
  Db.Exec(
      "create table T (N integer);\nset term ^ ;\n"
      "execute block as declare i integer = 1; begin while (i <= 300) do begin "
      "insert into T values (:i); i = i + 1; end end^\nset term ; ^");
  Open("select N from T order by N");
  // Opening the select has to leave a transaction active, otherwise the commit below would prove
  // nothing.
  ASSERT_TRUE(Db.Transaction->InTransaction());
  Db.Transaction->Commit();
  // A cursor ends with its transaction, so the remaining rows must have been read by the time
  // Commit returns: the count is 300 without any call to Next. The position stays on row 1.
  EXPECT_EQ(Query.RecordCount(), 300);
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 1);
  Query.Last();
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 300);
}

TEST_F(IBQueryTest, ReportsTheStatusVectorOfAFailedStatement) {
  Query.SetSQL("select * from NOSUCH");
  try {
    Query.Open();
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    // The message joins the entries of the status vector, each further one on a new line after a
    // dash. Column 15 is where NOSUCH starts, behind the 14 characters of "select * from ".
    EXPECT_EQ(e.Message(),
              "Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-NOSUCH\n"
              "-At line 1, column 15");
    // The code is that of the first entry in the vector, not the SQL code -204 from the text.
    EXPECT_EQ(e.IBErrorCode(), 335544569);  // isc_dsql_error
    EXPECT_STREQ(e.ClassName(), "EIBError");
  }
  EXPECT_FALSE(Query.Active());
}

TEST_F(IBQueryTest, OpensOnlyStatementsWithRows) {
  Db.Exec(
      "create table T (N integer);\nset term ^ ;\n"
      "create procedure P as begin insert into T values (2); end^\n"
      "set term ; ^");
  // Neither statement returns columns: the insert has no returning clause and P declares no
  // output.
  for (const char* sql : {"insert into T values (1)", "execute procedure P"}) {
    Query.SetSQL(sql);
    try {
      Query.Open();
      ADD_FAILURE() << sql << ": no exception";
    } catch (const EIBError& e) {
      EXPECT_EQ(e.Message(),
                "Die SQL-Anweisung liefert keine Datenmenge; sie wird mit ExecSQL ausgeführt")
          << sql;
    }
    EXPECT_FALSE(Query.Active());
    // The refused Open must not have run the statement. ExecSQL then runs it once, which gives the
    // rows 1 and 2; an extra run would change the count of 2 or the sum of 3 below.
    Query.ExecSQL();
  }
  Open("select count(*), sum(N) from T");
  EXPECT_EQ(Query.Fields()[0]->AsInteger(), 2);
  EXPECT_EQ(Query.Fields()[1]->AsInteger(), 3);
}

// A statement executed with output columns opens as a result of exactly its one row, and runs
// exactly once.
TEST_F(IBQueryTest, OpensTheOneRowOfAStatementWithOutput) {
  // The trigger draws IDs in steps of 5, so the two inserts get 5 and 10. P counts the rows
  // present when it runs, which is 2 after both inserts; the cases therefore depend on their
  // order.
  Db.Exec(
      "create table T (ID integer not null, S varchar(10));\n"
      "create generator G;\nset term ^ ;\n"
      "create trigger T_BI for T before insert as begin new.ID = gen_id(G, 5); end^\n"
      "create procedure P returns (R integer, S varchar(10)) as\n"
      "begin select count(*) from T into :R; S = 'ä;b'; end^\n"
      "set term ; ^");
  struct TCase {
    const char* SQL;
    Variant First;
    Variant Second;
  };
  for (const TCase& c :
       {TCase{"insert into T (S) values ('x') returning ID, S", 5, "x"},
        TCase{"insert into T (S) values (null) returning ID, S", 10, Variant::Null()},
        TCase{"execute procedure P", 2, "ä;b"}}) {
    Open(c.SQL);
    ASSERT_EQ(Query.Fields().Count(), 2) << c.SQL;
    EXPECT_FALSE(Query.Eof()) << c.SQL;
    EXPECT_TRUE(Query.Fields()[0]->AsVariant() == c.First) << c.SQL;
    EXPECT_TRUE(Query.Fields()[1]->AsVariant() == c.Second) << c.SQL;
    Query.Next();
    EXPECT_TRUE(Query.Eof()) << c.SQL;
    EXPECT_EQ(Query.RecordCount(), 1) << c.SQL;
    Query.Close();
  }
  // A statement run twice would show here: a repeated insert would add a third row and raise the
  // highest ID to 15.
  Open("select count(*), max(ID) from T");
  EXPECT_EQ(Query.Fields()[0]->AsInteger(), 2);
  EXPECT_EQ(Query.Fields()[1]->AsInteger(), 10);
}

TEST_F(IBQueryTest, NamesEqualColumnsApart) {
  // Unquoted names are folded to upper case by the server, so the third column collides with the
  // others too and gets the next suffix.
  Open("select 1 as ID, 2 as ID, 3 as id from rdb$database");
  ASSERT_EQ(Query.Fields().Count(), 3);
  EXPECT_EQ(Query.Fields()[0]->FieldName(), "ID");
  EXPECT_EQ(Query.Fields()[1]->FieldName(), "ID_1");
  EXPECT_EQ(Query.Fields()[2]->FieldName(), "ID_2");
  EXPECT_EQ(Query.FieldByName("ID_2")->AsInteger(), 3);
}

TEST_F(IBQueryTest, IsReadOnly) {
  Open("select 1 as N from rdb$database");
  EXPECT_THROW(Query.Edit(), EDatabaseError);
}

TEST_F(IBQueryTest, NeedsADatabase) {
  // A query of its own, because SetUp has already given the fixture's query a database.
  TIBQuery q;
  q.SetSQL("select 1 from rdb$database");
  try {
    q.Open();
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.Message(), "Der Abfrage ist keine Datenbank zugeordnet");
  }
}

TEST_F(IBQueryTest, FreesItsStatementsWhenTheDatabaseCloses) {
  Open("select 1 as N from rdb$database");
  // Closes the database under an open query. The statement belongs to that connection, so the
  // later Open has to prepare the SQL text again on the new one.
  Db.Database->Close();
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 1);  // the fetched row stays readable
  Query.Close();
  Db.Database->Open();
  Query.Open();
  EXPECT_EQ(Query.FieldByName("N")->AsInteger(), 1);
}

}  // namespace
