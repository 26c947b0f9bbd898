// The statements a database keeps prepared for reuse: one prepare per text and attachment, a
// bounded number kept, nothing kept across a reconnect, none shared by two queries at once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ibx/IBQuery.h"
#include "platform/ibx/tests/IBTestSupport.h"

namespace {

class IBStatementCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    Db.Database->SetStatementCacheSize(64);
    Db.Exec(
        "create table T (ID integer not null primary key, NAME varchar(20));"
        "insert into T values (1, 'eins');"
        "insert into T values (2, 'zwei');"
        "insert into T values (3, 'drei');");
  }
  std::unique_ptr<TIBQuery> NewQuery() {
    auto query = std::make_unique<TIBQuery>();
    query->SetDatabase(Db.Database.get());
    return query;
  }
  // Opens ASQL with AValues on AQuery and returns its first column's value.
  static Variant OpenValue(TIBQuery& AQuery, const std::string& ASQL,
                           std::vector<Variant> AValues = {}) {
    AQuery.SetSQL(ASQL);
    AQuery.SetParams(std::move(AValues));
    AQuery.Open();
    return AQuery.Fields()[0]->AsVariant();
  }
  unsigned long Prepares() const { return Db.Database->PrepareCount(); }
  // The statements the engine holds for this attachment, as its monitoring tables show them
  // (in a transaction of its own: the tables are a snapshot per transaction).
  int EngineStatements() {
    TIBTransaction transaction;
    transaction.SetDefaultDatabase(Db.Database.get());
    TIBQuery count;
    count.SetDatabase(Db.Database.get());
    count.SetTransaction(&transaction);
    const int n =
        OpenValue(
            count,
            "select count(*) from mon$statements where mon$attachment_id = current_connection")
            .AsInteger();
    count.Close();
    transaction.Commit();
    return n;
  }

  TIBTestDatabase Db;
};

const char* const kUpdate = "update T set NAME = ? where ID = ?";
const char* const kSelect = "select NAME from T where ID = ?";

// A query that alternates between an update and a select of the row, as a post does, prepares
// each text once; a second query takes what the first gave back.
TEST_F(IBStatementCacheTest, TheSameTextSetAgainIsPreparedOnce) {
  auto query = NewQuery();
  const unsigned long before = Prepares();
  for (int i = 0; i < 5; ++i) {
    query->SetSQL(kUpdate);
    query->SetParams({"neu" + std::to_string(i), 2});
    query->ExecSQL();
    EXPECT_EQ(query->RowsAffected(), 1);
    EXPECT_EQ(OpenValue(*query, kSelect, {2}).AsString(), "neu" + std::to_string(i));
  }
  EXPECT_EQ(Prepares() - before, 2u);
  query->SetSQL(kSelect);  // unchanged text: the statement stays the query's
  EXPECT_EQ(OpenValue(*query, kSelect, {3}).AsString(), "drei");
  query.reset();
  auto other = NewQuery();
  EXPECT_EQ(OpenValue(*other, kSelect, {1}).AsString(), "eins");
  EXPECT_EQ(Prepares() - before, 2u);
}

// The cache keeps at most StatementCacheSize statements, the most recently used; the engine
// frees the others.
TEST_F(IBStatementCacheTest, KeepsOnlyTheMostRecentlyUsedUpToItsBound) {
  EXPECT_EQ(Db.Database->StatementCacheSize(), 64);
  auto query = NewQuery();
  const int baseline = EngineStatements();
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(OpenValue(*query, "select " + std::to_string(i) + " from rdb$database").AsInteger(),
              i);
  query->SetSQL("");
  EXPECT_EQ(Db.Database->CachedStatementCount(), 64);
  EXPECT_LE(EngineStatements(), baseline + 64);

  // The count's own statement went into the cache as well: the three most recent are made
  // these again.
  for (int i : {97, 98, 99})
    OpenValue(*query, "select " + std::to_string(i) + " from rdb$database");
  query->SetSQL("");
  Db.Database->SetStatementCacheSize(3);
  EXPECT_EQ(Db.Database->CachedStatementCount(), 3);
  const struct {
    int Number;
    bool Kept;
  } cases[] = {{99, true}, {97, true}, {96, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Number);
    const unsigned long before = Prepares();
    const std::string text = "select " + std::to_string(c.Number) + " from rdb$database";
    EXPECT_EQ(OpenValue(*query, text).AsInteger(), c.Number);
    EXPECT_EQ(Prepares() - before, c.Kept ? 0u : 1u);
  }
  Db.Database->SetStatementCacheSize(0);
  query->SetSQL("");
  EXPECT_EQ(Db.Database->CachedStatementCount(), 0);
  EXPECT_THROW(Db.Database->SetStatementCacheSize(-1), EIBError);
}

// A reconnect frees what the cache kept; the next open prepares on the new attachment. A
// statement of an earlier attachment given back is freed, not kept.
TEST_F(IBStatementCacheTest, NothingOfAnEarlierAttachmentIsUsed) {
  auto query = NewQuery();
  EXPECT_EQ(OpenValue(*query, kSelect, {1}).AsString(), "eins");
  auto holder = NewQuery();
  EXPECT_EQ(OpenValue(*holder, kSelect, {2}).AsString(), "zwei");
  holder->SetSQL("");
  ASSERT_EQ(Db.Database->CachedStatementCount(), 1);

  const unsigned attach = Db.Database->AttachCount();
  Db.Database->Close();
  EXPECT_EQ(Db.Database->CachedStatementCount(), 0);
  EXPECT_FALSE(query->Prepared());
  Db.Database->Open();
  const unsigned long before = Prepares();
  EXPECT_EQ(OpenValue(*query, kSelect, {3}).AsString(), "drei");
  EXPECT_EQ(OpenValue(*holder, kSelect, {1}).AsString(), "eins");
  EXPECT_EQ(Prepares() - before, 2u);

  Db.Database->ReturnStatement(kSelect, std::make_unique<TIBCachedStatement>(attach));
  EXPECT_EQ(Db.Database->CachedStatementCount(), 0);
  Db.Database->ReturnStatement(kSelect,
                               std::make_unique<TIBCachedStatement>(Db.Database->AttachCount()));
  EXPECT_EQ(Db.Database->CachedStatementCount(), 1);
}

// A statement in use by one query (its cursor open) is not handed to another: both read their
// rows at the same time, each from its own cursor.
TEST_F(IBStatementCacheTest, TwoQueriesOfTheSameTextOpenAtOnce) {
  const std::string text = "select ID from T order by ID";
  auto first = NewQuery(), second = NewQuery();
  first->SetSQL(text);
  second->SetSQL(text);
  const unsigned long before = Prepares();
  first->Open();
  second->Open();
  EXPECT_EQ(Prepares() - before, 2u);
  std::vector<int> rows;
  for (int i = 0; i < 3; ++i) {
    rows.push_back(first->Fields()[0]->AsInteger());
    rows.push_back(second->Fields()[0]->AsInteger());
    first->Next();
    second->Next();
  }
  EXPECT_EQ(rows, (std::vector<int>{1, 1, 2, 2, 3, 3}));
  EXPECT_TRUE(first->Eof());
  EXPECT_TRUE(second->Eof());
  first.reset();
  second.reset();
  EXPECT_EQ(Db.Database->CachedStatementCount(), 2);
  auto third = NewQuery(), fourth = NewQuery();
  EXPECT_EQ(OpenValue(*third, text).AsInteger(), 1);
  EXPECT_EQ(OpenValue(*fourth, text).AsInteger(), 1);
  EXPECT_EQ(Prepares() - before, 2u);
}

// A kept statement holds its table in use; a DDL statement frees the kept statements of every
// attachment of this process to the database first, so the table can be dropped.
TEST_F(IBStatementCacheTest, KeptStatementsDoNotHoldTablesAgainstDDL) {
  TIBTransaction otherTransaction;
  TIBDatabase other;
  other.SetDefaultTransaction(&otherTransaction);
  other.SetDatabaseName(Db.Database->DatabaseName());
  other.Params().Add("user_name=SYSDBA");
  other.SetStatementCacheSize(64);
  other.Open();
  {
    TIBQuery theirs;
    theirs.SetDatabase(&other);
    EXPECT_EQ(OpenValue(theirs, kSelect, {1}).AsString(), "eins");
    theirs.Close();
  }
  otherTransaction.Commit();
  auto mine = NewQuery();
  EXPECT_EQ(OpenValue(*mine, kSelect, {2}).AsString(), "zwei");
  mine->SetSQL("");
  ASSERT_EQ(other.CachedStatementCount(), 1);
  ASSERT_EQ(Db.Database->CachedStatementCount(), 1);
  Db.Exec("drop table T;");
  EXPECT_EQ(other.CachedStatementCount(), 0);
  EXPECT_EQ(Db.Database->CachedStatementCount(), 0);
  mine->SetSQL("create table T (ID integer)");
  mine->ExecSQL();
  other.Close();
}

}  // namespace
