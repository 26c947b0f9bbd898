/*
 * Drives the connection base class through recording test back-ends, without a real database. The
 * back-ends write the name of each hook they are called through into a log, so a test calls the
 * public method and then compares the log with the expected steps, order included. Return values,
 * the transaction counter and the keep-connection state are checked next to it. Cases with many
 * inputs run from tables, whose first field names the test. The factory's registrations belong to
 * the process, so the lookup before any registration needs a process of its own.
 */
#include "dal/qelDALConnection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

#include "dal/tests/qelDALTestConnectionSupport.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/DateTime.h"

namespace {

// Gives each test a connection of its own, with the log already emptied of the construction steps.
// A test that wants to see those steps has to create its own connection.
class ConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    Conn = TqelDALConnection::Create<TqelDALTestConnection>(nullptr);
    // Drops "ComponentsCreate" and "InternalQueryCreate", which creation has logged by now;
    // otherwise every exact log comparison would have to start with them.
    Conn->Log.clear();
  }
  // Sets the parameters from name=value texts and runs Setup.
  void SetupWith(std::initializer_list<const char*> AParams) {
    // The texts go in unparsed, as lines of the parameter list. They have no effect on the
    // switches until Setup reads them, so they must be added first.
    for (const char* p : AParams) Conn->Parameters().Add(p);
    Conn->Setup();
  }
  using Log = std::vector<std::string>;
  // Created in SetUp, not in a constructor, and released with the fixture, so no transaction level
  // or log entry passes from one test to the next.
  std::unique_ptr<TqelDALTestConnection> Conn;
};

// Builds its connections itself because the fixture clears the log that is compared here. Both
// ways of creation are covered: the template function and the class information, which must run
// the same hooks in the same order.
TEST(ConnectionConstructionTest, RunsHooksInOrderAndStartsIdle) {
  auto conn = TqelDALConnection::Create<TqelDALTestConnection>(nullptr);
  EXPECT_EQ(conn->Log, (std::vector<std::string>{"ComponentsCreate", "InternalQueryCreate"}));
  EXPECT_EQ(conn->TranStartCount(), 0);
  EXPECT_FALSE(conn->TranActive());
  EXPECT_EQ(conn->Parameters().Count(), 0);
  EXPECT_EQ(conn->ClassName(), "TqelDALTestConnection");

  TObject owner;
  // Creation through the class information returns the base type. The cast below holds because
  // this class information belongs to TqelDALTestConnectionB.
  std::unique_ptr<TqelDALConnection> viaClass =
      TqelDALTestConnectionB::StaticClassInfo()->Create(&owner);
  auto& b = static_cast<TqelDALTestConnectionB&>(*viaClass);
  EXPECT_EQ(b.Log, (std::vector<std::string>{"ComponentsCreate", "InternalQueryCreate"}));
  EXPECT_EQ(b.Owner(), &owner);
  EXPECT_EQ(viaClass->ClassName(), "TqelDALTestConnectionB");
  // The base has class information too but is marked abstract, which tells it apart from the
  // back-ends that can be created.
  EXPECT_TRUE(TqelDALConnection::StaticClassInfo()->IsAbstract());
}

// --- Setup --------------------------------------------------------------------------------

struct SetupCase {
  // Becomes part of the test's name through PrintTo, so it must be unique in the table and consist
  // of characters googletest allows in names.
  const char* Name;
  std::vector<const char*> Params;
  bool Keep;
  bool Trace;
  std::string DBMS;
  // Has a default so that rows that don't concern this switch can leave it out; those rows then
  // also check that it stays off.
  bool UpdateCheck = false;
};

// googletest finds this function by the argument's type, and PrintToStringParamName takes the test
// name from what it prints. Printing more than the name would make the names invalid.
void PrintTo(const SetupCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class ConnectionSetupTest : public ConnectionTest, public testing::WithParamInterface<SetupCase> {};

// No transaction is open, so the actual keep-connection state must equal the configured one. The
// log shows that Setup applies the switch even when it is false, and does so before
// ParametersApply.
TEST_P(ConnectionSetupTest, ReadsSwitchesAndDBMSThenAppliesParameters) {
  const SetupCase& c = GetParam();
  for (const char* p : c.Params) Conn->Parameters().Add(p);
  Conn->Setup();
  EXPECT_EQ(Conn->KeepConnection(), c.Keep);
  EXPECT_EQ(Conn->ActualKeepConnection(), c.Keep);
  EXPECT_EQ(Conn->TraceEnabled(), c.Trace);
  EXPECT_EQ(Conn->UpdateCheck(), c.UpdateCheck);
  EXPECT_EQ(Conn->DBMSName(), c.DBMS);
  EXPECT_EQ(Conn->Log, (Log{c.Keep ? "KeepConnectionApply(true)" : "KeepConnectionApply(false)",
                            "ParametersApply"}));
}

// A switch is on only for the word true, in any letter case: "tRuE" turns it on, "yes" and "1"
// leave it off. The key ignores case as well, but its spelling is KeepConntion; with
// KeepConnection=True the switch stays off and no error is raised. DBMS is passed through as
// written and is empty when absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionSetupTest,
    testing::Values(SetupCase{"NoParameters", {}, false, false, ""},
                    SetupCase{"KeepTrue", {"KeepConntion=True"}, true, false, ""},
                    SetupCase{"KeepLowerCase", {"KeepConntion=true"}, true, false, ""},
                    SetupCase{"KeepUpperCaseName", {"keepconntion=TRUE"}, true, false, ""},
                    SetupCase{"KeepYesIsFalse", {"KeepConntion=yes"}, false, false, ""},
                    SetupCase{
                        "KeepConnectionIsNotTheKey", {"KeepConnection=True"}, false, false, ""},
                    SetupCase{"TraceMixedCase", {"SQLTrace=tRuE"}, false, true, ""},
                    SetupCase{"TraceOneIsFalse", {"SQLTrace=1"}, false, false, ""},
                    SetupCase{"UpdateCheckMixedCase", {"UpdateCheck=tRuE"}, false, false, "", true},
                    SetupCase{"UpdateCheckOneIsFalse", {"UpdateCheck=1"}, false, false, ""},
                    SetupCase{"AllThree",
                              {"DBMS=Firebird", "KeepConntion=True", "SQLTrace=True"},
                              true,
                              true,
                              "Firebird"}),
    testing::PrintToStringParamName());

// Calls no Setup: the setter itself runs the apply hook, once, and a later Setup isn't needed for
// the change to take effect.
TEST_F(ConnectionTest, KeepConnectionSetterAppliesAtOnce) {
  Conn->SetKeepConnection(true);
  EXPECT_TRUE(Conn->KeepConnection());
  EXPECT_TRUE(Conn->ActualKeepConnection());
  EXPECT_EQ(Conn->Log, (Log{"KeepConnectionApply(true)"}));
}

// --- Transactions -------------------------------------------------------------------------

TEST_F(ConnectionTest, OutermostStartAndCommitReachTheDatabase) {
  SetupWith({"KeepConntion=False"});
  // Setup has logged its own apply step; without this the comparison at the end would begin with
  // it.
  Conn->Log.clear();
  EXPECT_FALSE(Conn->ActualKeepConnection());
  EXPECT_TRUE(Conn->TranStart());
  EXPECT_TRUE(Conn->TranActive());
  // An open transaction holds the connection although the setting is false, since the transaction
  // lives in that session.
  EXPECT_TRUE(Conn->ActualKeepConnection());
  EXPECT_TRUE(Conn->TranCommit());
  EXPECT_FALSE(Conn->TranActive());
  EXPECT_FALSE(Conn->ActualKeepConnection());
  // The order matters at both ends: the connection is held before the transaction starts and let
  // go only after the commit, so the session can't be dropped in between.
  EXPECT_EQ(Conn->Log, (Log{"KeepConnectionApply(true)", "TranStartExecute", "TranCommitExecute",
                            "KeepConnectionApply(false)"}));
}

// The end of a transaction restores the configured setting instead of switching the hold off. With
// True configured, the state must still be true after the rollback.
TEST_F(ConnectionTest, ConfiguredKeepConnectionSurvivesTheTransaction) {
  SetupWith({"KeepConntion=True"});
  ASSERT_TRUE(Conn->TranStart());
  ASSERT_TRUE(Conn->TranRollback(nullptr));
  EXPECT_TRUE(Conn->ActualKeepConnection());
}

// The result of a call tells whether it reached the database. The counter goes 1, 2, 1, 2, 1
// through the nested calls, which return false and log nothing, an inner rollback included. The
// last rollback takes it from 1 to 0, returns true and runs the real step.
TEST_F(ConnectionTest, NestedLevelsOnlyMoveTheCounter) {
  SetupWith({});
  ASSERT_TRUE(Conn->TranStart());
  // Removes the steps of the outermost start, so that an empty log below proves the nested calls
  // reached no hook.
  Conn->Log.clear();
  EXPECT_FALSE(Conn->TranStart());
  EXPECT_EQ(Conn->TranStartCount(), 2);
  EXPECT_FALSE(Conn->TranCommit());
  EXPECT_FALSE(Conn->TranStart());
  EXPECT_FALSE(Conn->TranRollback(nullptr));
  EXPECT_EQ(Conn->TranStartCount(), 1);
  EXPECT_TRUE(Conn->ActualKeepConnection());
  EXPECT_TRUE(Conn->Log.empty());

  EXPECT_TRUE(Conn->TranRollback(nullptr));
  EXPECT_EQ(Conn->TranStartCount(), 0);
  EXPECT_FALSE(Conn->ActualKeepConnection());
  EXPECT_EQ(Conn->Log, (Log{"TranRollbackExecute", "KeepConnectionApply(false)"}));
}

// Background work: a statement or transaction of another thread stops it first; the worker's
// own statements do not.
TEST_F(ConnectionTest, OtherThreadsStopTheBackgroundWorkBeforeTheirStatements) {
  // Each entry is one way of using the connection that must stop the background work. The loop
  // runs it three times: on the worker, on this thread, and on this thread again.
  const struct {
    const char* Name;
    std::function<void(TqelDALConnection&)> Use;
  } uses[] = {{"RunStatement", [](TqelDALConnection& C) { C.RunStatement([] {}); }},
              {"TranStart", [](TqelDALConnection& C) {
                 C.TranStart();
                 // Closes the level again, so that the next use starts an outermost transaction
                 // and not a nested one.
                 C.TranCommit();
               }}};
  for (const auto& use : uses) {
    int stops = 0;
    // Starts at -1 so that a worker that never got as far as recording its count can't pass for
    // one that saw no stop.
    int workerStops = -1;
    std::thread worker([&] {
      // Set up from the worker's side: it is the one thread the stop does not concern.
      const std::thread::id self = std::this_thread::get_id();
      Conn->SetBackgroundWork(
          [&, self] {
            // Runs after the worker's function has returned, when its locals are gone. That is why
            // self is captured by value, while the counter and the connection outlive the thread
            // and may be references.
            ++stops;
            // The work is cleared under the worker's id, not under that of the thread that asked
            // for the stop; an id that doesn't match leaves it registered.
            Conn->ClearBackgroundWork(self);
          },
          self);
      // Clearing for another worker leaves this one's in place.
      Conn->ClearBackgroundWork(std::thread::id());
      use.Use(*Conn);
      workerStops = stops;
    });
    // The join comes before the counters are read. It orders the worker's writes before the reads
    // here, so plain integers are enough.
    worker.join();
    EXPECT_EQ(workerStops, 0) << use.Name;
    use.Use(*Conn);
    EXPECT_EQ(stops, 1) << use.Name;
    // Cleared by the stop: the next statement runs without it.
    use.Use(*Conn);
    EXPECT_EQ(stops, 1) << use.Name;
  }
}

// An unmatched commit or rollback is no error: it returns false, runs no hook and doesn't take the
// counter below zero, so a later start is still the outermost one.
TEST_F(ConnectionTest, CommitAndRollbackWithoutTransactionChangeNothing) {
  SetupWith({});
  Conn->Log.clear();
  EXPECT_FALSE(Conn->TranCommit());
  EXPECT_FALSE(Conn->TranRollback(nullptr));
  EXPECT_EQ(Conn->TranStartCount(), 0);
  EXPECT_TRUE(Conn->Log.empty());
}

// The hold is applied before the start step runs and isn't taken back when that step fails,
// whereas the counter moves only on success. A caller therefore has no level to roll back after a
// failed start, but the connection is still held.
TEST_F(ConnectionTest, FailedStartLeavesCounterAtZeroAndConnectionHeld) {
  SetupWith({});
  Conn->FailTranStart = true;
  EXPECT_THROW(Conn->TranStart(), Exception);
  EXPECT_EQ(Conn->TranStartCount(), 0);
  EXPECT_TRUE(Conn->ActualKeepConnection());
}

// Follows the usual pattern of a commit inside a try block and a rollback in its handler. The
// failed commit leaves the counter at 1, so the handler's rollback counts as the outermost and
// reaches the database. Were the counter already 0, that rollback would do nothing and the
// transaction would stay open.
TEST_F(ConnectionTest, FailedCommitKeepsLevelSoTheHandlersRollbackIsOutermost) {
  SetupWith({});
  Conn->FailTranCommit = true;
  bool rolledBack = false;
  try {
    ASSERT_TRUE(Conn->TranStart());
    Conn->TranCommit();
    FAIL() << "the commit must fail";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TranCommitExecute failed");
    EXPECT_EQ(Conn->TranStartCount(), 1);
    EXPECT_FALSE(Conn->ActualKeepConnection());  // configured setting restored
    // Hands over the failure being handled, so that the back-end learns why the rollback happens.
    rolledBack = Conn->TranRollback(std::current_exception());
  }
  EXPECT_TRUE(rolledBack);
  EXPECT_EQ(Conn->TranStartCount(), 0);
  ASSERT_TRUE(Conn->LastOrigException);
  // An exception_ptr can't be looked into directly; rethrowing it is the way to read the message
  // and confirm that it is the commit's failure.
  try {
    std::rethrow_exception(Conn->LastOrigException);
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TranCommitExecute failed");
  }
}

// A rollback that fails keeps its level too, at 1, so another rollback would again be the
// outermost. The configured keep-connection setting comes back even on this path.
TEST_F(ConnectionTest, FailedRollbackKeepsLevelAndRestoresKeepConnection) {
  SetupWith({});
  Conn->FailTranRollback = true;
  ASSERT_TRUE(Conn->TranStart());
  std::exception_ptr orig = std::make_exception_ptr(EConvertError("kaputt"));
  EXPECT_THROW(Conn->TranRollback(orig), Exception);
  EXPECT_EQ(Conn->TranStartCount(), 1);
  EXPECT_FALSE(Conn->ActualKeepConnection());
  // Compares the pointers, not the texts: the back-end must have received the very exception the
  // caller passed, though the rollback itself raised another.
  EXPECT_EQ(Conn->LastOrigException, orig);
}

// --- Literals -----------------------------------------------------------------------------

TEST_F(ConnectionTest, CVToStringFormsTheLiteralOfEveryVariantType) {
  // A date-time is a number of days: the date gives the whole part and the time the fraction, here
  // about 0.573 for 13:45:07, so the two can be added.
  const double moment = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 7, 0);
  // Texts and date-times are quoted, numbers stay bare, booleans become 1 or 0, and both Null and
  // an unassigned variant give null. An empty text is '' and not null. Each quote inside a text is
  // doubled by itself: the three in a'b''c become six. The fractions are exact in binary, so their
  // texts don't depend on rounding.
  const std::vector<std::pair<Variant, std::string>> cases = {
      {Variant("O'Brien"), "'O''Brien'"},
      {Variant(""), "''"},
      {Variant("Büro"), "'Büro'"},
      {Variant::FromString("a'b''c", varOleStr), "'a''b''''c'"},
      {Variant::FromString("x", varString), "'x'"},
      {Variant::Null(), "null"},
      {Variant(), "null"},
      {Variant(-7), "-7"},
      {Variant(int64_t{12345678901}), "12345678901"},
      {Variant::FromInteger(-7, varSmallint), "-7"},
      {Variant::FromInteger(200, varByte), "200"},
      {Variant(true), "1"},
      {Variant(false), "0"},
      {Variant(1.5), "1.5"},
      {Variant(-0.25), "-0.25"},
      {Variant::FromSingle(0.5f), "0.5"},
      {Variant(Currency::FromDouble(2.25)), "2.25"},
      {Variant::FromDateTime(moment), "'2024-02-29 13:45:07'"},
      {Variant::FromDateTime(EncodeDate(2024, 3, 1)), "'2024-03-01 00:00:00'"},
  };
  for (const auto& [value, literal] : cases)
    EXPECT_EQ(Conn->CVToString(value), literal) << "type " << value.VarType();
}

// The shared date-time form: the back-end's date, a blank, the time with milliseconds if any.
TEST_F(ConnectionTest, BaseDateTimeIsTheBackEndsDateAndTheTimeOfDay) {
  const double day = EncodeDate(2024, 2, 29);
  // The qualified call bypasses virtual dispatch and runs the base's version even if the back-end
  // overrides it. The 250 milliseconds appear as ".250".
  EXPECT_EQ(Conn->TqelDALConnection::CVDateTime(day + EncodeTime(13, 45, 7, 250)),
            "2024-02-29 13:45:07.250");
  // With no milliseconds the fraction is left out entirely, but the time of day stays, even at
  // midnight.
  EXPECT_EQ(Conn->TqelDALConnection::CVDateTime(day), "2024-02-29 00:00:00");
}

struct QuotingCase {
  const char* Name;
  std::string Text;
  // Opening and closing character are separate because brackets differ; for quotes both fields
  // hold the same one.
  char Open;
  char Close;
  std::string Quoted;
};

void PrintTo(const QuotingCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class ConnectionQuotingTest : public testing::TestWithParam<QuotingCase> {};

// Only the closing character is doubled: that alone could end the quoted text early.
TEST_P(ConnectionQuotingTest, EnclosesTheTextAndDoublesTheClosingCharacter) {
  const QuotingCase& c = GetParam();
  EXPECT_EQ(TqelDALConnection::QuotedText(c.Text, c.Open, c.Close), c.Quoted);
  // Rows with single quotes on both sides also check QuotedLiteral, which must give the same
  // result as QuotedText with those characters.
  if (c.Open == '\'' && c.Close == '\'') {
    EXPECT_EQ(TqelDALConnection::QuotedLiteral(c.Text), c.Quoted);
  }
}

// In a[b]c only the closing bracket is doubled, giving [a[b]]c]. The two quotes at the end of
// O'Brien'' become four, and the enclosing one makes five. BytesKept states its lengths, 6 bytes
// and 8 with the quotes, because a zero byte in the middle would otherwise cut the text short; the
// backslash isn't escaped either.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionQuotingTest,
    testing::Values(QuotingCase{"EmptyLiteral", "", '\'', '\'', "''"},
                    QuotingCase{"PlainLiteral", "abc", '\'', '\'', "'abc'"},
                    QuotingCase{"QuotesDoubled", "O'Brien''", '\'', '\'', "'O''Brien'''''"},
                    QuotingCase{"OnlyAQuote", "'", '\'', '\'', "''''"},
                    QuotingCase{"BytesKept", std::string("\xE2\x82\xAC\0\\n", 6), '\'', '\'',
                                std::string("'\xE2\x82\xAC\0\\n'", 8)},
                    QuotingCase{"BracketOnlyClosingDoubled", "a[b]c", '[', ']', "[a[b]]c]"},
                    QuotingCase{"DoubleQuotes", "say \"hi\"; 'x'", '"', '"',
                                "\"say \"\"hi\"\"; 'x'\""}),
    testing::PrintToStringParamName());

// Without a way to return the key from the insert, callers read it back afterwards.
TEST_F(ConnectionTest, InsertReturningKeyIsEmptyByDefault) {
  EXPECT_EQ(Conn->SQLInsertReturningKey("insert into T (S) values ('a')", "ID"), "");
}

// --- Refused services ---------------------------------------------------------------------

TEST_F(ConnectionTest, UnsupportedOperationsRaiseWithTheirNames) {
  // Passed to the table list call by reference and checked at the end: a refused call must not
  // have put anything in it.
  TStringList tables;
  // The first text is the name the message reports, which isn't always the name of the method
  // called: InitialDatabase reports GetInitialDatabase, for example. A renamed method must
  // therefore keep its reported name, or this table has to change with it.
  const std::vector<std::pair<std::string, std::function<void(TqelDALConnection&)>>> cases = {
      {"GetInitialDatabase", [](TqelDALConnection& c) { c.InitialDatabase(); }},
      {"GetActiveDatabase", [](TqelDALConnection& c) { c.ActiveDatabase(); }},
      {"SetActiveDatabase", [](TqelDALConnection& c) { c.SetActiveDatabase("x"); }},
      {"RetrieveIdentityValue",
       [](TqelDALConnection& c) { c.RetrieveIdentityValueAfterInsert("GEN"); }},
      {"RetrieveSequenceValue", [](TqelDALConnection& c) { c.RetrieveSequenceValue("GEN"); }},
      {"RetrieveTempTableExists", [](TqelDALConnection& c) { c.RetrieveTempTableExists("#tmp"); }},
      {"RetrieveTableList", [&](TqelDALConnection& c) { c.RetrieveTableList(tables); }},
  };
  // A second class shows that the message names the class of the actual object and not a fixed
  // one.
  auto other = TqelDALConnection::Create<TqelDALTestConnectionB>(nullptr);
  // The casts give both elements the same type, without which the braced list could not be
  // deduced.
  for (TqelDALConnection* conn : {static_cast<TqelDALConnection*>(Conn.get()),
                                  static_cast<TqelDALConnection*>(other.get())}) {
    for (const auto& [name, call] : cases) {
      try {
        call(*conn);
        ADD_FAILURE() << name << " must raise";
      } catch (const EqelDALConnectionNotSupported& e) {
        // The whole German text is compared, so a change of wording has to be made here as well.
        EXPECT_EQ(e.Message(), "Methode " + name + "() wird von Connectionklasse " +
                                   conn->ClassName() + " nicht unterstützt");
        EXPECT_STREQ(e.ClassName(), "EqelDALConnectionNotSupported");
        EXPECT_EQ(e.RaisingObject(), nullptr);
        EXPECT_EQ(e.InnerException(), nullptr);
      }
    }
  }
  EXPECT_EQ(tables.Count(), 0);
}

// --- Queries and database services --------------------------------------------------------

TEST_F(ConnectionTest, DAOQueryCreateBuildsABoundQueryOfTheBackEndsClass) {
  std::unique_ptr<TqelDALQuery> query = Conn->DAOQueryCreate();
  // An assertion that ends the test on failure, because the cast in the next step is valid only
  // for this class.
  ASSERT_EQ(query->ClassName(), "TqelDALTestQuery");
  EXPECT_EQ(static_cast<TqelDALTestQuery&>(*query).BoundTo(), Conn.get());
  EXPECT_EQ(query->DataSet().ClassName(), "TClientDataSet");
  // The query comes bound but not opened; running it is left to the caller, who also owns it.
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(Conn->Log, (Log{"DAOQueryBind"}));
}

TEST_F(ConnectionTest, DatabaseServicesForwardToTheBackEnd) {
  EXPECT_TRUE(Conn->DatabaseExists("present"));
  EXPECT_FALSE(Conn->DatabaseExists("absent"));
  Conn->DatabaseCreate("neu");
  Conn->DatabaseDrop("alt");
  // The log holds the arguments too, so it shows that the names arrive unchanged and that each
  // call runs one step.
  EXPECT_EQ(Conn->Log, (Log{"DatabaseExistsExecute(present)", "DatabaseExistsExecute(absent)",
                            "DatabaseCreateExecute(neu)", "DatabaseDropExecute(alt)"}));
}

// --- Factory ------------------------------------------------------------------------------

// Runs in a fresh copy of the test program, where nothing is registered yet.
// --- a session lost while a statement runs -------------------------------------------------

// The failure of a statement whose session the server ended.
QEL_DECLARE_EXCEPTION(ETestSessionLost, Exception);

// A back-end whose statements' failures of class ETestSessionLost are lost sessions, and which
// tells what became of such a statement as it is told to, logging its steps.
class TqelDALLosingConnection : public TqelDALTestConnection {
 public:
  using TqelDALTestConnection::TqelDALTestConnection;
  using TOutcome = TStatementOutcome;
  // The answer of LostStatementOutcome; unset: the base's.
  std::optional<TOutcome> Outcome;

 protected:
  // Decides by the type of the failure: the pointer cast yields null for any other exception,
  // which then counts as sfOther.
  TStatementFault StatementFault(const std::exception& AFailure) const override {
    return dynamic_cast<const ETestSessionLost*>(&AFailure) ? TStatementFault::sfSessionLost
                                                            : TStatementFault::sfOther;
  }
  // This and the next two overrides run the base's step first and then log, so the recorded order
  // is that of the completed steps.
  void StatementStart(TqelDALStatementKind AKind) override {
    TqelDALTestConnection::StatementStart(AKind);
    Log.push_back("StatementStart");
  }
  void StatementFinish(TqelDALStatementKind AKind) override {
    TqelDALTestConnection::StatementFinish(AKind);
    Log.push_back("StatementFinish");
  }
  void StatementAbort(TqelDALStatementKind AKind) override {
    TqelDALTestConnection::StatementAbort(AKind);
    Log.push_back("StatementAbort");
  }
  // Logs the question before answering, so a test can see both that it was asked and whether a new
  // session was there by then. With no answer set, the base decides from the kind of statement.
  TOutcome LostStatementOutcome(TqelDALStatementKind AKind, bool ASessionReplaced) override {
    Log.push_back(ASessionReplaced ? "LostStatementOutcome(replaced)" : "LostStatementOutcome");
    return Outcome ? *Outcome
                   : TqelDALTestConnection::LostStatementOutcome(AKind, ASessionReplaced);
  }
};

using TOutcome = TqelDALLosingConnection::TOutcome;

struct TLostStatementCase {
  const char* Name;
  std::optional<TOutcome> Outcome;  // the back-end's answer; unset: the base's
  TqelDALStatementKind Kind;
  // Compared with a running count, so 1 means that the first run fails and the second succeeds.
  int Losses;          // runs that fail with a lost session before one succeeds
  int Runs;            // runs of the statement
  const char* Raises;  // class of the exception raised, "" when it succeeds
};

void PrintTo(const TLostStatementCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class ConnectionLostStatementTest : public testing::TestWithParam<TLostStatementCase> {};

// After a lost session the connection aborts the statement, closes, opens again and only then asks
// for the outcome. The answer decides: not done runs the statement once more, done returns as a
// success, work lost raises the original failure, and unknown raises EqelDALOutcomeUnknown.
TEST_P(ConnectionLostStatementTest, RunsAgainOnlyWhatDidNothing) {
  const TLostStatementCase& c = GetParam();
  auto conn = TqelDALConnection::Create<TqelDALLosingConnection>(nullptr);
  conn->Outcome = c.Outcome;
  conn->Log.clear();
  int runs = 0;
  std::string raised;
  try {
    conn->RunStatement(
        [&] {
          conn->Log.push_back("Statement");
          // Counts before comparing, so failed runs are counted as well. With Losses 2 both runs
          // throw, and the second failure reaches the caller, as there is no third run.
          if (++runs <= c.Losses) throw ETestSessionLost("Verbindung verloren");
        },
        c.Kind);
  } catch (const EqelDALOutcomeUnknown& e) {
    raised = e.ClassName();
    EXPECT_EQ(e.Message(), EqelDALOutcomeUnknown::kText);
    // The lost session's own failure must travel inside the new exception, or the cause would be
    // gone for the caller.
    EXPECT_NE(dynamic_cast<const ETestSessionLost*>(e.InnerException()), nullptr);
  } catch (const Exception& e) {
    raised = e.ClassName();
  }
  EXPECT_EQ(runs, c.Runs);
  EXPECT_EQ(raised, c.Raises);
  // Each lost run: its steps, the new session, the question; a successful run finishes.
  std::vector<std::string> expected;
  // For one loss followed by a success this gives nine entries: six for the lost run, then start,
  // statement and finish. A statement reported as done ends after its six: it succeeds without
  // StatementFinish.
  for (int run = 1; run <= c.Runs; ++run) {
    expected.insert(expected.end(), {"StatementStart", "Statement"});
    if (run <= c.Losses)
      expected.insert(expected.end(),
                      {"StatementAbort", "Close", "Open", "LostStatementOutcome(replaced)"});
    else
      expected.push_back("StatementFinish");
  }
  EXPECT_EQ(conn->Log, expected);
}

// The last rows leave the answer to the base, which repeats only a read, since running that twice
// changes nothing. For a change or another statement it answers unknown, because a second run
// could apply the work twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionLostStatementTest,
    testing::Values(TLostStatementCase{"NotDoneRunsOnceMore", TOutcome::soNotDone,
                                       TqelDALStatementKind::skChange, 1, 2, ""},
                    TLostStatementCase{"NotDoneTwiceRaisesTheSecondFailure", TOutcome::soNotDone,
                                       TqelDALStatementKind::skChange, 2, 2, "ETestSessionLost"},
                    TLostStatementCase{"DoneSucceedsWithoutRunningAgain", TOutcome::soDone,
                                       TqelDALStatementKind::skChange, 1, 1, ""},
                    TLostStatementCase{"WorkLostRaisesTheFailure", TOutcome::soWorkLost,
                                       TqelDALStatementKind::skRead, 1, 1, "ETestSessionLost"},
                    TLostStatementCase{"UnknownRaisesOutcomeUnknown", TOutcome::soUnknown,
                                       TqelDALStatementKind::skRead, 1, 1, "EqelDALOutcomeUnknown"},
                    TLostStatementCase{"BaseRunsAReadOnceMore", std::nullopt,
                                       TqelDALStatementKind::skRead, 1, 2, ""},
                    TLostStatementCase{"BaseDoesNotKnowAChange", std::nullopt,
                                       TqelDALStatementKind::skChange, 1, 1,
                                       "EqelDALOutcomeUnknown"},
                    TLostStatementCase{"BaseDoesNotKnowOtherStatements", std::nullopt,
                                       TqelDALStatementKind::skOther, 1, 1,
                                       "EqelDALOutcomeUnknown"},
                    TLostStatementCase{"NoLossRunsOnce", std::nullopt,
                                       TqelDALStatementKind::skOther, 0, 1, ""}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Inside a transaction nothing is asked and nothing runs again: the transaction is gone.
TEST(ConnectionLostStatementInTransactionTest, RaisesTheFailureWithoutSteps) {
  auto conn = TqelDALConnection::Create<TqelDALLosingConnection>(nullptr);
  // Outside a transaction this answer would lead to a second run, so a single run here shows that
  // it isn't consulted.
  conn->Outcome = TOutcome::soNotDone;
  ASSERT_TRUE(conn->TranStart());
  conn->Log.clear();
  int runs = 0;
  // The failure reaches the caller as it was thrown. Repeating just this statement in a new
  // session would lose the earlier work of the transaction without a sign.
  EXPECT_THROW(conn->RunStatement(
                   [&] {
                     ++runs;
                     throw ETestSessionLost("Verbindung verloren");
                   },
                   TqelDALStatementKind::skRead),
               ETestSessionLost);
  EXPECT_EQ(runs, 1);
  // Empty means that not even StatementStart was logged: within a transaction none of the recorded
  // steps runs, and the session isn't replaced.
  EXPECT_TRUE(conn->Log.empty());
  // The level is still open after the loss, so the caller's rollback is the outermost one and
  // returns true.
  EXPECT_TRUE(conn->TranRollback(nullptr));
}

TEST(ConnectionFactoryDeathTest, LookupBeforeAnyRegistrationRaises) {
  // In this style the child process starts the test program anew and runs just this test, so
  // registrations made by other tests in the parent don't reach it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code and stderr: 0 with class and message when the lookup
  // raised, 1 when it returned. The expected text is a regular expression, hence the escaped
  // brackets, bar, dots and parentheses.
  EXPECT_EXIT(
      {
        try {
          TqelDALConnectionFactory::RetriveConnectionClass(cTestConnectionTypeID);
        } catch (const Exception& e) {
          std::fprintf(stderr, "[%s|%s]", e.ClassName(), e.what());
          std::exit(0);
        }
        std::exit(1);
      },
      testing::ExitedWithCode(0),
      "\\[Exception\\|TqelDALConnectionFactory\\.RetriveConnectionClass\\(\\): es ist noch keine "
      "Connection-Klasse registriert\\]");
}

TEST(ConnectionFactoryTest, FirstRegistrationWinsAndIdsIgnoreCase) {
  // Each factory test registers for itself, so both can run alone or in any order; calling it
  // repeatedly in one process must do no harm.
  RegisterTestConnections();
  // Compares addresses of class information, so the lookup must return the registered object
  // itself, whatever the letter case of the id.
  EXPECT_EQ(TqelDALConnectionFactory::RetriveConnectionClass("Test-DAL"),
            TqelDALTestConnection::StaticClassInfo());
  EXPECT_EQ(TqelDALConnectionFactory::RetriveConnectionClass("test-dal"),
            TqelDALTestConnection::StaticClassInfo());
  EXPECT_EQ(TqelDALConnectionFactory::RetriveConnectionClass("TEST-DAL-B"),
            TqelDALTestConnectionB::StaticClassInfo());

  // Declared before the connection and therefore destroyed after it, so the owner is valid for the
  // connection's whole life.
  TObject owner;
  std::unique_ptr<TqelDALConnection> conn =
      TqelDALConnectionFactory::CreateInstance(&owner, "test-DAL");
  EXPECT_EQ(conn->ClassName(), "TqelDALTestConnection");
  auto& test = static_cast<TqelDALTestConnection&>(*conn);
  EXPECT_EQ(test.Owner(), &owner);
  EXPECT_EQ(test.Log, (std::vector<std::string>{"ComponentsCreate", "InternalQueryCreate"}));
}

TEST(ConnectionFactoryTest, UnknownIdRaisesTheBaseException) {
  RegisterTestConnections();
  // Besides a foreign id, the empty text and "Test-DA", a mere beginning of a registered id, must
  // fail: ids match as a whole or not at all.
  for (const std::string id : {"ADO-MSSQL-X", "", "Test-DA"}) {
    try {
      TqelDALConnectionFactory::CreateInstance(nullptr, id);
      ADD_FAILURE() << id;
    } catch (const Exception& e) {
      // The class must be Exception itself, not a descendant, and the message repeats the id as
      // the caller wrote it, even when it is empty.
      EXPECT_STREQ(e.ClassName(), "Exception");
      EXPECT_EQ(e.Message(),
                "TqelDALConnectionFactory.RetriveConnectionClass(): die Connection-Klasse \"" + id +
                    "\" ist nicht registriert");
    }
  }
}

}  // namespace
