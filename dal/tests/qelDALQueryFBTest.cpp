#include "dal/qelDALQueryFB.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <functional>

#include "dal/tests/qelDALFBTestFixture.h"
#include "platform/db/ClientDataSet.h"
#include "platform/ibx/IBQuery.h"
#include "platform/ibx/IBScript.h"

// The round trips of the client library to a server: a reply read after something was sent.
// The library's own socket calls are counted on their way to the C library.
std::atomic<long> gRoundTrips{0};
std::atomic<bool> gSentSinceReply{false};

extern "C" ssize_t send(int AFd, const void* ABuffer, size_t ALength, int AFlags) {
  using TSend = ssize_t (*)(int, const void*, size_t, int);
  static const auto next = reinterpret_cast<TSend>(dlsym(RTLD_NEXT, "send"));
  gSentSinceReply = true;
  return next(AFd, ABuffer, ALength, AFlags);
}

extern "C" ssize_t recv(int AFd, void* ABuffer, size_t ALength, int AFlags) {
  using TRecv = ssize_t (*)(int, void*, size_t, int);
  static const auto next = reinterpret_cast<TRecv>(dlsym(RTLD_NEXT, "recv"));
  if (gSentSinceReply.exchange(false)) ++gRoundTrips;
  return next(AFd, ABuffer, ALength, AFlags);
}

namespace {

class FBQueryTest : public FBConnectionTest {
 protected:
  void FillNumbers(int ACount) {
    Exec(
        "create table N (I integer);\nset term ^ ;\n"
        "execute block as declare i integer = 1; begin while (i <= " +
        std::to_string(ACount) +
        ") do begin insert into N values (:i); i = i + 1; end end^\nset term ; ^");
  }
  std::unique_ptr<TqelDALQuery> OpenNumbers() {
    std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
    q->SetSQL("select I from N order by I");
    q->Open();
    return q;
  }
};

TEST_F(FBQueryTest, WrapsABoundIBQuery) {
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  EXPECT_EQ(q->ClassName(), "TqelDALQueryFB_IB");
  auto& ds = dynamic_cast<TIBQuery&>(q->DataSet());
  EXPECT_EQ(ds.Database(), &Connection->IBDatabase());
  EXPECT_EQ(ds.Transaction(), &Connection->IBTransaction());
  q->SetSQL("select 1 from rdb$database");
  EXPECT_EQ(q->SQL(), "select 1 from rdb$database");
  EXPECT_FALSE(q->Active());
  q->Open();
  EXPECT_TRUE(q->Active());
  q->Close();
  EXPECT_FALSE(q->Active());
}

TEST_F(FBQueryTest, RecordCountFetchesEveryRowAndKeepsTheCursor) {
  FillNumbers(1000);
  std::unique_ptr<TqelDALQuery> q = OpenNumbers();
  TDataSet& ds = q->DataSet();
  ds.Next();
  ds.Next();
  ASSERT_LT(ds.RecordCount(), 1000);  // the dataset has not fetched everything yet
  EXPECT_EQ(q->RecordCount(), 1000);
  EXPECT_EQ(ds.RecNo(), 3);
  EXPECT_EQ(ds.FieldByName("I")->AsInteger(), 3);
  EXPECT_FALSE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
}

TEST_F(FBQueryTest, RecordCountKeepsTheBeginAndEndMarkers) {
  FillNumbers(50);
  std::unique_ptr<TqelDALQuery> q = OpenNumbers();
  TDataSet& ds = q->DataSet();
  EXPECT_EQ(q->RecordCount(), 50);  // freshly opened: first row, begin marker set
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_TRUE(ds.Bof());
  ds.Next();
  ds.Prior();  // first row again, but without the begin marker
  EXPECT_EQ(q->RecordCount(), 50);
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_FALSE(ds.Bof());
  ds.Last();
  ds.Prior();
  ds.Next();  // last row without the end marker
  EXPECT_EQ(q->RecordCount(), 50);
  EXPECT_EQ(ds.RecNo(), 50);
  EXPECT_FALSE(ds.Eof());
  ds.Next();  // now with it
  EXPECT_EQ(q->RecordCount(), 50);
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("I")->AsInteger(), 50);
}

TEST_F(FBQueryTest, RecordCountOfAnEmptyResult) {
  FillNumbers(0);
  std::unique_ptr<TqelDALQuery> q = OpenNumbers();
  EXPECT_EQ(q->RecordCount(), 0);
  EXPECT_TRUE(q->DataSet().Eof());
}

TEST_F(FBQueryTest, ExecuteRunsEveryStatementOfTheText) {
  Exec("create table T (N integer);");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("insert into T values (1);\ninsert into T values (2);");
  q->Execute();
  EXPECT_EQ(Value("select count(*) from T").AsInteger(), 2);
  auto& script = static_cast<TqelDALQueryFB_IB&>(*q).Script();
  EXPECT_EQ(script.Database(), &Connection->IBDatabase());
  EXPECT_EQ(script.StatementsExecuted(), 2);
}

TEST_F(FBQueryTest, ExecuteReportsTheServersError) {
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("insert into NOSUCH values (1)");
  try {
    q->Execute();
    FAIL() << "no exception";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.Message(),
              "Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-NOSUCH\n"
              "-At line 1, column 13");
  }
}

// A select whose filter fails at one row (a text that is no number) fails while its rows are
// fetched. The query stays failed: every read raises the engine's conversion error, never the
// synchronization error of a cursor fetched after its failure. The cursor is closed, so the
// connection's other work (statements, commits of its transaction) goes on, and the query
// opens again.
TEST_F(FBQueryTest, FailedFetchStaysFailedAndLeavesTheConnectionWorking) {
  FillNumbers(500);
  Exec(
      "alter table N add S varchar(10);\nupdate N set S = I;\nupdate N set S = 'x' where I = 300;");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("select I from N where cast(S as integer) > 0");
  q->Open();
  TDataSet& ds = q->DataSet();
  std::string original;
  try {
    q->RecordCount();
    FAIL() << "no failure";
  } catch (const EIBError& e) {
    original = e.Message();
  }
  EXPECT_NE(original.find("conversion error"), std::string::npos) << original;
  const std::pair<const char*, std::function<void()>> reads[] = {
      {"RecordCount", [&] { q->RecordCount(); }},
      {"First", [&] { ds.First(); }},
      {"Next", [&] { ds.Next(); }},
      {"Last", [&] { ds.Last(); }},
      {"field value", [&] { ds.FieldByName("I")->AsInteger(); }},
  };
  for (const auto& [name, read] : reads) {
    try {
      read();
      ADD_FAILURE() << name << ": no failure";
    } catch (const EIBError& e) {
      EXPECT_EQ(e.Message(), original) << name;
    }
  }
  EXPECT_TRUE(q->Active());

  // Other work on the connection: a statement inside a transaction of the connection,
  // committed, and another select.
  ASSERT_TRUE(Connection->TranStart());
  Exec("insert into N (I, S) values (501, '501');");
  EXPECT_TRUE(Connection->TranCommit());
  EXPECT_EQ(Value("select count(*) from N").AsInteger(), 501);

  // Opened again, the query reads its rows up to the failing one anew.
  q->Close();
  q->Open();
  EXPECT_EQ(ds.FieldByName("I")->AsInteger(), 1);
  Exec("update N set S = '300' where I = 300;");
  q->Close();
  q->Open();
  EXPECT_EQ(q->RecordCount(), 501);
}

// Preparing compiles the statement against the database but runs nothing: a select opens no
// result, an insert writes no row, and an unknown table or column is reported by the server.
TEST_F(FBQueryTest, PrepareChecksTheStatementWithoutRunningIt) {
  Exec("create table T (N integer);");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("select N from T");
  q->Prepare();
  EXPECT_TRUE(dynamic_cast<TIBQuery&>(q->DataSet()).Prepared());
  EXPECT_FALSE(q->Active());
  q->SetSQL("insert into T values (1)");
  q->Prepare();
  EXPECT_EQ(Value("select count(*) from T").AsInteger(), 0);

  const struct {
    const char* SQL;
    const char* Unknown;
  } faults[] = {{"select N from NOSUCH", "-NOSUCH"}, {"select NOSUCH from T", "-NOSUCH"}};
  for (const auto& f : faults) {
    q->SetSQL(f.SQL);
    try {
      q->Prepare();
      ADD_FAILURE() << f.SQL << ": no exception";
    } catch (const EIBError& e) {
      EXPECT_NE(e.Message().find(f.Unknown), std::string::npos) << e.Message();
    }
  }
}

// Line breaks inside literals reach the engine as they were given, both when a statement is
// executed (through the script component) and when a result is opened.
struct TLiteralBytesCase {
  const char* Name;
  std::string Value;
};

void PrintTo(const TLiteralBytesCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class FBQueryLiteralBytes : public FBQueryTest,
                            public testing::WithParamInterface<TLiteralBytesCase> {};

TEST_P(FBQueryLiteralBytes, ReachTheEngineByteForByte) {
  const std::string& value = GetParam().Value;
  Exec("create table T (ID integer, S varchar(20));");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("insert into T values (1,\r\n'" + value + "')");
  q->Execute();
  EXPECT_EQ(Value("select octet_length(S) from T").AsInteger(), static_cast<int>(value.size()));
  EXPECT_EQ(Value("select S from T").AsString(), value);
  // The same literal in a select that is opened.
  q->SetSQL("select octet_length('" + value + "'), '" + value + "' from rdb$database");
  EXPECT_EQ(q->SQL(), "select octet_length('" + value + "'), '" + value + "' from rdb$database");
  q->Open();
  EXPECT_EQ(q->DataSet().Fields()[0]->AsInteger(), static_cast<int>(value.size()));
  EXPECT_EQ(q->DataSet().Fields()[1]->AsString(), value);
}

INSTANTIATE_TEST_SUITE_P(Cases, FBQueryLiteralBytes,
                         testing::Values(TLiteralBytesCase{"CarriageReturnLineFeed", "a\r\nb"},
                                         TLiteralBytesCase{"LoneCarriageReturn", "a\rb"},
                                         TLiteralBytesCase{"EmptyLines", "a\n\n\nb"},
                                         TLiteralBytesCase{"TrailingBreaks", "ab\r\n\r\n"},
                                         TLiteralBytesCase{"LeadingBreak", "\nab"}),
                         [](const testing::TestParamInfo<TLiteralBytesCase>& AInfo) {
                           return AInfo.param.Name;
                         });

// A NUL character would end the statement inside the engine ("delete from T" without its
// condition); such a statement is refused, whichever way it runs, and nothing changes.
TEST_F(FBQueryTest, RefusesAStatementWithANulCharacter) {
  Exec("create table T (ID integer);\ninsert into T values (1);\ninsert into T values (2);");
  const std::string nul(1, '\0');
  const std::vector<std::pair<const char*, std::function<void(TqelDALQuery&)>>> runs = {
      {"Execute",
       [&](TqelDALQuery& q) {
         q.SetSQL("delete from T" + nul + " where ID = -1");
         q.Execute();
       }},
      {"ExecuteWithNulInALiteral",
       [&](TqelDALQuery& q) {
         q.SetSQL("update T set ID = 3 where ID = 1 or '" + nul + "' = ''");
         q.Execute();
       }},
      {"Open",
       [&](TqelDALQuery& q) {
         q.SetSQL("select ID from T" + nul + " where ID = -1");
         q.Open();
       }},
      {"ExecSQL",
       [&](TqelDALQuery& q) {
         auto& ds = dynamic_cast<TIBQuery&>(q.DataSet());
         ds.SetSQL("delete from T" + nul + " where ID = -1");
         ds.ExecSQL();
       }},
  };
  for (const auto& [name, run] : runs) {
    std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
    try {
      run(*q);
      ADD_FAILURE() << name << ": no exception";
    } catch (const EIBError& e) {
      EXPECT_NE(e.Message().find("NUL-Zeichen"), std::string::npos) << name << ": " << e.Message();
    }
    EXPECT_EQ(Value("select list(ID) from (select ID from T order by ID)").AsString(), "1,2")
        << name;
  }
}

// A text of ACount characters of one to four bytes each, emoji among them.
std::string MixedText(size_t ACount) {
  static const char* const kCharacters[] = {"a", "ä", "€", "😀", "'", "ß", "\n", "𝄞"};
  std::string text;
  for (size_t i = 0; i < ACount; ++i) text += kCharacters[i % std::size(kCharacters)];
  return text;
}

// Values bound to the markers of the text reach the engine as parameters, not literals: texts
// of any length the column takes are written and read back byte for byte, through the
// connection (its transaction, its rollback). An execution with values counts its rows.
TEST_F(FBQueryTest, BindsValuesToTheMarkersOfTheText) {
  Exec(
      "create table P (ID integer not null primary key, MEMO blob sub_type text, "
      "VC varchar(8000), BI bigint, CUR numeric(18,4));");
  const std::string memo = MixedText(300000), vc = MixedText(8000);
  const std::string nul("a\0b", 3);
  const int64_t big = (int64_t{1} << 53) + 1;
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  q->SetSQL("insert into P values (?, ?, ?, ?, ?)");
  q->SetParams({1, memo, vc, big, Currency{-12345678}});
  EXPECT_EQ(q->Params().size(), 5u);
  q->Execute();
  EXPECT_EQ(q->RowsAffected(), 1);
  q->SetParams({2, MixedText(20000), nul, Variant::Null(), Variant::Null()});
  q->Execute();

  q->SetSQL("select MEMO, VC, BI, CUR, char_length(MEMO) from P where ID = ?");
  EXPECT_TRUE(q->Params().empty());
  q->SetParams({1});
  q->Open();
  TDataSet& ds = q->DataSet();
  EXPECT_TRUE(ds.Fields()[0]->AsString() == memo);
  EXPECT_TRUE(ds.Fields()[1]->AsString() == vc);
  EXPECT_TRUE(ds.Fields()[2]->AsVariant() == Variant(big));
  EXPECT_TRUE(ds.Fields()[3]->AsVariant() == Variant(Currency{-12345678}));
  EXPECT_EQ(ds.Fields()[4]->AsInteger(), 300000);
  EXPECT_EQ(q->RecordCount(), 1);
  q->Close();
  q->SetParams({2});
  q->Open();
  EXPECT_TRUE(ds.Fields()[0]->AsString() == MixedText(20000));
  EXPECT_TRUE(ds.Fields()[1]->AsString() == nul);
  EXPECT_TRUE(ds.Fields()[2]->IsNull());

  // Inside a transaction of the connection: the blob belongs to it and goes with its rollback.
  ASSERT_TRUE(Connection->TranStart());
  q->SetSQL("update P set MEMO = ? where ID >= ?");
  q->SetParams({MixedText(70000), 1});
  q->Execute();
  EXPECT_EQ(q->RowsAffected(), 2);
  EXPECT_EQ(Value("select count(*) from P where char_length(MEMO) = 70000").AsInteger(), 2);
  EXPECT_TRUE(Connection->TranRollback(nullptr));
  EXPECT_EQ(Value("select char_length(MEMO) from P where ID = 1").AsInteger(), 300000);

  // Without values the text runs as a script again, counted by the script component.
  q->SetSQL("delete from P where ID = 1;\ndelete from P where ID = 2;");
  q->Execute();
  EXPECT_EQ(q->RowsAffected(), 2);
  EXPECT_EQ(Value("select count(*) from P").AsInteger(), 0);
}

// A wrong number of values and a value the parameter cannot take raise the query component's
// EIBError through the connection, and nothing is written.
TEST_F(FBQueryTest, RefusesValuesThatDoNotFitTheStatement) {
  Exec("create table P (ID integer not null primary key, VC varchar(8000));");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  const struct {
    const char* SQL;
    std::vector<Variant> Values;
    const char* Message;
  } cases[] = {
      {"insert into P values (?, ?)",
       {1},
       "Die SQL-Anweisung hat 2 Parameter, es wurde aber 1 Wert übergeben"},
      {"insert into P values (?, ?)",
       {1, "a", "b"},
       "Die SQL-Anweisung hat 2 Parameter, es wurden aber 3 Werte übergeben"},
      {"insert into P (ID) values (1)",
       {1},
       "Die SQL-Anweisung hat 0 Parameter, es wurde aber 1 Wert übergeben"},
      {"insert into P values (?, ?)",
       {1, MixedText(20000)},
       "Parameter 2: der Text ist mit 45000 Bytes zu lang für den Parameter (höchstens 32765 "
       "Bytes)"},
  };
  for (const auto& c : cases) {
    q->SetSQL(c.SQL);
    q->SetParams(c.Values);
    try {
      q->Execute();
      ADD_FAILURE() << c.Message << ": no exception";
    } catch (const EIBError& e) {
      EXPECT_STREQ(e.ClassName(), "EIBError");
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  q->SetSQL("select ID from P where ID = ?");
  q->SetParams({1, 2});
  try {
    q->Open();
    ADD_FAILURE() << "Open: no exception";
  } catch (const EIBError& e) {
    EXPECT_EQ(e.Message(), "Die SQL-Anweisung hat 1 Parameter, es wurden aber 2 Werte übergeben");
  }
  EXPECT_FALSE(q->Active());
  EXPECT_EQ(Value("select count(*) from P").AsInteger(), 0);
}

// A post as a data object writes it: a transaction of the connection, the write with its values
// bound, the row read back by its key, the commit. Once the statements are prepared (the first
// post), a post over TCP takes no more round trips than the bare client doing the same: an
// insert returning its key 4 (begin, insert, the select with its first fetch, commit), an
// update 5 (its count of changed rows is one more), each alike however often it runs. The texts
// are prepared once per connection.
TEST_F(FBQueryTest, APostTakesTheRoundTripsOfTheBareClient) {
  if (!FBTestServer().Active) GTEST_SKIP() << "round trips are counted over TCP only";
  Connection->IBDatabase().SetStatementCacheSize(64);
  Exec(
      "create table R (ID integer generated by default as identity primary key, NAME "
      "varchar(40), AMOUNT numeric(18,4), STAMP timestamp);");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  const std::string select = "select ID, NAME, AMOUNT, STAMP from R where ID = ?";
  Variant key;
  auto readBack = [&] {
    q->SetSQL(select);
    q->SetParams({key});
    q->Open();
    EXPECT_EQ(q->DataSet().Fields()[0]->AsVariant().AsInteger(), key.AsInteger());
  };
  const struct {
    const char* Name;
    long RoundTrips;
    std::function<void(int)> Write;
  } cases[] = {
      {"insert", 4,
       [&](int AStep) {
         q->SetSQL("insert into R (NAME, AMOUNT, STAMP) values (?, ?, ?)\r\nreturning ID");
         q->SetParams({"Zeile " + std::to_string(AStep), Currency{AStep * 10000LL},
                       Variant::FromDateTime(45000.5 + AStep)});
         q->Open();
         key = q->DataSet().Fields()[0]->AsVariant();
         q->Close();
       }},
      {"update", 5,
       [&](int AStep) {
         q->SetSQL("update R set NAME = ?, AMOUNT = ? where ID = ?");
         q->SetParams({"geändert " + std::to_string(AStep), Currency{-AStep * 10000LL}, key});
         q->Execute();
         EXPECT_EQ(q->RowsAffected(), 1);
       }},
  };
  TIBDatabase& db = Connection->IBDatabase();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const unsigned long prepares = db.PrepareCount();
    for (int step = 1; step <= 4; ++step) {
      const long before = gRoundTrips;
      ASSERT_TRUE(Connection->TranStart());
      c.Write(step);
      readBack();
      ASSERT_TRUE(Connection->TranCommit());
      if (step > 1) {
        EXPECT_EQ(gRoundTrips - before, c.RoundTrips) << "post " << step;
      }
    }
    EXPECT_LE(db.PrepareCount() - prepares, 2u);
  }
  EXPECT_EQ(Value("select count(*) from R where NAME starting with 'geändert'").AsInteger(), 1);
}

// A reconnect of the connection frees the statements it kept: the next post prepares them on
// the new attachment and runs.
TEST_F(FBQueryTest, AReconnectPreparesTheStatementsAgain) {
  Exec("create table R (ID integer not null primary key, NAME varchar(40));");
  std::unique_ptr<TqelDALQuery> q = Connection->DAOQueryCreate();
  TIBDatabase& db = Connection->IBDatabase();
  db.SetStatementCacheSize(64);
  auto post = [&](int AId) {
    q->SetSQL("insert into R (ID, NAME) values (?, ?)");
    q->SetParams({AId, "Zeile"});
    q->Execute();
    q->SetSQL("select NAME from R where ID = ?");
    q->SetParams({AId});
    q->Open();
    EXPECT_EQ(q->DataSet().Fields()[0]->AsString(), "Zeile");
    q->Close();
  };
  const unsigned long first = db.PrepareCount();
  post(1);
  post(2);
  EXPECT_EQ(db.PrepareCount() - first, 2u);
  EXPECT_GT(db.CachedStatementCount(), 0);
  Connection->Close();
  EXPECT_EQ(db.CachedStatementCount(), 0);
  Connection->Open();
  const unsigned long second = db.PrepareCount();
  post(3);
  post(4);
  EXPECT_EQ(db.PrepareCount() - second, 2u);
  EXPECT_EQ(Value("select count(*) from R").AsInteger(), 4);
}

// A Firebird query whose dataset is of another class.
class TMisfitQuery : public TqelDALQueryFB_IB {
 public:
  explicit TMisfitQuery(TCreateKey AKey) : TqelDALQueryFB_IB(AKey) {}

 protected:
  std::unique_ptr<TDataSet> DataSetCreate() override { return std::make_unique<TClientDataSet>(); }
};

TEST(FBQueryClassCheck, EveryOperationChecksTheDatasetClass) {
  std::unique_ptr<TMisfitQuery> q = TqelDALQuery::Create<TMisfitQuery>();
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"RecordCount", [&] { (void)q->RecordCount(); }},
      {"Active", [&] { (void)q->Active(); }},
      {"SetActive", [&] { q->SetActive(true); }},
      {"SQL", [&] { (void)q->SQL(); }},
      {"SetSQL", [&] { q->SetSQL("select 1 from rdb$database"); }},
      {"Params", [&] { (void)q->Params(); }},
      {"SetParams", [&] { q->SetParams({1}); }},
      {"Open", [&] { q->Open(); }},
      {"Prepare", [&] { q->Prepare(); }},
  };
  for (const auto& [name, operation] : operations) {
    try {
      operation();
      ADD_FAILURE() << name << ": no exception";
    } catch (const EqelDALQuery& e) {
      EXPECT_EQ(e.Message(),
                "Interbase Query Dataset: das Dataset ist von der Klasse TClientDataSet und "
                "kann nicht als TIBQuery angesprochen werden")
          << name;
      EXPECT_EQ(e.RaisingObject(), q.get()) << name;
    }
  }
}

}  // namespace
