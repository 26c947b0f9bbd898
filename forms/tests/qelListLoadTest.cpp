// The list form's background load on every back-end whose engine matters here: embedded
// Firebird and the private PostgreSQL server ctest starts (skipped without one). Each back-end's
// sample database is grown by generated objects once per test program.
#include "forms/qelListLoader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "appdb/qelAppServiceProviderDB.h"
#include "dal/qelDALConnection.h"
#include "dal/qelSQLScript.h"
#include "dal/tests/pg/qelDALPGTestServer.h"
#include "dataobject/qelMemTable.h"
#include "dataobject/tests/qelDOTestDatabase.h"
#include "forms/qelFCommonContainer.h"
#include "forms/qelFCommonDOList.h"
#include "forms/qelVirtualTreeModel.h"
#include "forms/tests/qelFormsTestSupport.h"
#include "forms/tests/qelSampleProvider.h"
#include "foundation/qelVariant.h"
#include "platform/rtl/Exception.h"

namespace {

using qel_do_test::TobjDOBase;
namespace fs = std::filesystem;

// Rows enough that a load spans many turns of the event loop.
constexpr int kGenerated = 50000;

enum class TBackEnd { Firebird, PostgreSQL };

const char* BackEndName(TBackEnd ABackEnd) {
  return ABackEnd == TBackEnd::Firebird ? "Firebird" : "PostgreSQL";
}

void PrintTo(TBackEnd ABackEnd, std::ostream* AStream) {
  *AStream << BackEndName(ABackEnd);
}

const TBackEnd kBackEnds[] = {TBackEnd::Firebird, TBackEnd::PostgreSQL};

// The sample database of one back-end with its configuration folder, grown by kGenerated
// objects; made on first use and shared by the program's tests, which only read.
class TLoadDatabase {
 public:
  // The database of ABackEnd, or null with AReason when the back-end cannot be reached.
  static TLoadDatabase* Of(TBackEnd ABackEnd, std::string& AReason) {
    std::unique_ptr<TLoadDatabase>& database = Databases()[ABackEnd];
    if (!database) {
      if (ABackEnd == TBackEnd::PostgreSQL && PGTestServerFolder(AReason).empty()) return nullptr;
      database.reset(new TLoadDatabase(ABackEnd));
    }
    return database.get();
  }
  // Drops them all; their connections must be closed.
  static void DropAll() { Databases().clear(); }

  ~TLoadDatabase() {
    if (FPGDatabase.empty()) return;
    try {
      NewPGConnection(FPGServer, "postgres")->DatabaseDrop(FPGDatabase);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "dropping the test database: " << e.what();
    }
  }
  TLoadDatabase(const TLoadDatabase&) = delete;
  TLoadDatabase& operator=(const TLoadDatabase&) = delete;

  // Registers the database provider with its main connection open on this database, as a
  // program's start-up leaves it; the caller unregisters it.
  void RegisterProvider() const {
    auto provider = std::make_unique<TqelAppServiceProviderDB>();
    provider->SetCfgPath(FCfgPath);
    provider->InitMainConnection();
    provider->Connection()->Open();
    RegisterAppServiceProvider(std::move(provider));
  }

  int Total = 0;  // objects in the database

 private:
  explicit TLoadDatabase(TBackEnd ABackEnd) {
    if (ABackEnd == TBackEnd::Firebird)
      CreateFirebird();
    else
      CreatePostgreSQL();
    RegisterProvider();
    TqelDALConnection& connection = *AppServiceProviderDB()->Connection();
    std::unique_ptr<TqelDALQuery> q = connection.DAOQueryCreate();
    q->SetSQL("select count(*) from OBJ_OBJECT");
    q->Open();
    Total = q->DataSet().Fields()[0]->AsInteger();
    q.reset();
    RegisterAppServiceProvider(nullptr);
  }

  static std::map<TBackEnd, std::unique_ptr<TLoadDatabase>>& Databases() {
    static std::map<TBackEnd, std::unique_ptr<TLoadDatabase>> databases;
    return databases;
  }

  void CreateFirebird() {
    std::string database;
    RegisterSampleProvider(FFolder, database);
    FCfgPath = FFolder.Path() + "Config";
    TqelDALConnection& connection = *AppServiceProviderDB()->Connection();
    connection.TranStart();
    std::unique_ptr<TqelDALQuery> q = connection.DAOQueryCreate();
    // The script's terminator changes, so the block's own semicolons stay inside it.
    q->SetSQL(
        "set term ^ ;\nexecute block as declare i integer = 1; declare t varchar(10); "
        "begin select first 1 ID from OBJ_TYPE into :t; while (i <= " +
        std::to_string(kGenerated) +
        ") do begin insert into OBJ_OBJECT (ID, ID_TYPE, NUMBER, NAME) values "
        "(1000000 + :i, :t, 'G-' || lpad(:i, 7, '0'), 'Objekt ' || :i); i = i + 1; "
        "end end^\nset term ; ^");
    q->Execute();
    connection.TranCommit();
    q.reset();
    RegisterAppServiceProvider(nullptr);
  }

  // A database of its own on the private server, made by the sample's PostgreSQL scripts; the
  // objects are generated on the server.
  void CreatePostgreSQL() {
    std::string reason;
    FPGServer = PGTestServerFolder(reason);
    FPGDatabase = "qelload_" + std::to_string(getpid());
    FCfgPath = FFolder.Path() + "Config";
    const char* root = std::getenv("QEL_SOURCE_DIR");
    const fs::path source = fs::path(root ? root : ".") / "config";
    fs::create_directories(FCfgPath);
    fs::copy(source / "DOD", FCfgPath + "/DOD", fs::copy_options::recursive);
    fs::copy(source / "DBScript", FCfgPath + "/DBScript", fs::copy_options::recursive);
    auto connection = NewPGConnection(FPGServer, FPGDatabase);
    connection->DatabaseCreate(FPGDatabase);
    connection->Open();
    for (const char* script :
         {"Create qelV2Dev Database DDL (PostgreSQL).sql", "Create qelV2Dev Database DML.sql"}) {
      TqelSQLScript runner(*connection);
      runner.SetFileName(FCfgPath + "/DBScript/" + script);
      runner.Execute();
    }
    std::unique_ptr<TqelDALQuery> q = connection->DAOQueryCreate();
    q->SetSQL(
        "insert into OBJ_OBJECT (ID, ID_TYPE, NUMBER, NAME) select 1000000 + i, "
        "(select min(ID) from OBJ_TYPE), 'G-' || lpad(cast(i as varchar), 7, '0'), "
        "'Objekt ' || i from generate_series(1, " +
        std::to_string(kGenerated) + ") i");
    q->Execute();
    q.reset();
    connection->Close();
    SaveStringToFile(FCfgPath + "/AppConfig.ini",
                     "[App-Standard]\nConnectionMain=Main\n[Main]\nConnectionType=PostgreSQL\n"
                     "DBMS=PostgreSQL\nKeepConntion=True\nUser_Name=postgres\nHost=" +
                         FPGServer + "\nDatabase=" + FPGDatabase + "\n");
  }

  TqelTestFolder FFolder;
  std::string FCfgPath;
  std::string FPGServer;
  std::string FPGDatabase;  // empty for Firebird
};

// Drops the databases after the last test.
class TLoadDatabaseCleanup : public ::testing::Environment {
 public:
  void TearDown() override { TLoadDatabase::DropAll(); }
};
const ::testing::Environment* const kCleanup =
    ::testing::AddGlobalTestEnvironment(new TLoadDatabaseCleanup);

// The objects, key Obj_ID, in the view's order (by number); a filter edit in the filter panel.
class TObjectList : public TqelFrmCommonDOList {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TObjectList(QWidget* AOwner = nullptr) : TqelFrmCommonDOList(AOwner) {
    SetCaption("Objekte");
    pnlFilter->setVisible(true);
    auto* layout = new QVBoxLayout(pnlFilter);
    edtFilter = new QLineEdit(pnlFilter);
    layout->addWidget(edtFilter);
  }
  QLineEdit* edtFilter;
  std::function<void(TqelDataObject&)> Filter;

  using TqelFrmCommonDOList::FDatMain;

 protected:
  void DefineColumns() override {
    TqelFrmCommonDOList::DefineColumns();
    AddDataColumn("Obj_ID", 80);
    AddDataColumn("Obj_Number", 150);
    AddDataColumn("Obj_Name", 250);
  }
  void FormCreate() override {
    TqelFrmCommonDOList::FormCreate();
    CreateDataObject(*TobjDOBase::StaticClassInfo());
  }
  void ApplyFilter() override {
    TqelFrmCommonDOList::ApplyFilter();
    if (Filter && FDOMain) Filter(*FDOMain);
  }
};
QEL_DEFINE_CLASS(TObjectList, TqelFrmCommonDOList, TfrmCommonClass, &TfrmCommon::Make<TObjectList>)

// The provider registered on the back-end's database for each test.
class TListLoadFixture : public ::testing::Test {
 protected:
  // Call from SetUp and return when IsSkipped() afterwards.
  void Open(TBackEnd ABackEnd) {
    BackEnd = ABackEnd;
    std::string reason;
    TLoadDatabase* database = TLoadDatabase::Of(ABackEnd, reason);
    if (!database) GTEST_SKIP() << reason;
    database->RegisterProvider();
    Total = database->Total;
  }
  void TearDown() override { RegisterAppServiceProvider(nullptr); }

  static int Count() {
    std::unique_ptr<TqelDALQuery> q = AppServiceProviderDB()->Connection()->DAOQueryCreate();
    q->SetSQL("select count(*) from OBJ_OBJECT");
    q->Open();
    return q->DataSet().Fields()[0]->AsInteger();
  }

  std::unique_ptr<TObjectList> Show() {
    auto list = TfrmCommon::Create<TObjectList>();
    list->resize(700, 400);
    list->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(list.get()));
    return list;
  }
  // Runs AStep once, from the event loop, after the first rows of the next load are in the
  // grid (not from inside the grid's insertion).
  static void OnFirstRows(TObjectList& AList, std::function<void()> AStep) {
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(&AList.Grid()->Model(), &QAbstractItemModel::rowsInserted, &AList,
                             [once, AStep = std::move(AStep), list = &AList] {
                               QObject::disconnect(*once);
                               QTimer::singleShot(0, list, AStep);
                             });
  }
  // Processes events until the list's load ended, without WaitForLoad.
  static void RunUntilLoaded(TObjectList& AList) {
    while (AList.IsLoading())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  // Processes events until ACondition holds; false when it did not within AMilliseconds (a
  // bound on a wait that must end, not a measure of speed).
  static bool RunUntil(const std::function<bool()>& ACondition, int AMilliseconds = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!ACondition()) {
      if (clock.elapsed() > AMilliseconds) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
  }
  // Rows in the table and nodes in the grid agree, no key twice.
  static void ExpectConsistent(TObjectList& AList) {
    ASSERT_EQ(AList.FDatMain->RecordCount(), AList.Grid()->NodeCount());
    std::set<int> keys;
    for (TqelNode n = 0; n < AList.Grid()->NodeCount(); ++n)
      EXPECT_TRUE(keys.insert(AList.NodeKey(n)->AsInteger()).second) << "node " << n;
  }

  TBackEnd BackEnd = TBackEnd::Firebird;
  int Total = 0;
  TErrorRecorder Errors;
};

class qelListLoadTest : public TListLoadFixture, public ::testing::WithParamInterface<TBackEnd> {
 protected:
  void SetUp() override { Open(GetParam()); }
};

std::string BackEndTestName(const ::testing::TestParamInfo<TBackEnd>& AInfo) {
  return BackEndName(AInfo.param);
}

TEST_P(qelListLoadTest, RowsArriveInPartsWhileTheEventLoopRuns) {
  auto list = Show();
  std::vector<int> inserted;  // rows per insertion the grid announced
  QObject::connect(
      &list->Grid()->Model(), &QAbstractItemModel::rowsInserted, list.get(),
      [&](const QModelIndex&, int AFirst, int ALast) { inserted.push_back(ALast - AFirst + 1); });
  int resets = 0;
  QObject::connect(&list->Grid()->Model(), &QAbstractItemModel::modelReset, list.get(),
                   [&] { ++resets; });
  int ticksWhileLoading = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ticksWhileLoading += list->IsLoading(); });
  ticker.start(0);
  int finished = 0;
  QObject::connect(list.get(), &TqelFrmCommonList::LoadFinished, [&] { ++finished; });
  // The grid can be scrolled and the filter typed into while rows arrive.
  bool steppedWhileLoading = false;
  OnFirstRows(*list, [&] {
    steppedWhileLoading = list->IsLoading();
    list->Grid()->verticalScrollBar()->setValue(list->Grid()->verticalScrollBar()->maximum());
    QTest::keyClicks(list->edtFilter, "abc");
  });

  list->ActionRefresh();
  EXPECT_TRUE(list->IsLoading());
  const int resetsAtStart = resets;
  list->WaitForLoad();
  EXPECT_FALSE(list->IsLoading());
  EXPECT_EQ(finished, 1);
  EXPECT_GT(ticksWhileLoading, 0);
  EXPECT_TRUE(steppedWhileLoading);
  EXPECT_EQ(list->edtFilter->text(), "abc");
  // The first screen came as a small part, more parts followed; no reset while loading (the
  // one at the end puts the rows, which come by number, into key order).
  ASSERT_GT(inserted.size(), 2u);
  EXPECT_EQ(inserted.front(), static_cast<int>(TqelListLoader::kFirstPart));
  EXPECT_LE(resets - resetsAtStart, 1);
  EXPECT_EQ(list->Grid()->NodeCount(), Total);
  ExpectConsistent(*list);
  int previous = -1;
  for (TqelNode n = 0; n < list->Grid()->NodeCount(); ++n) {
    const int key = list->NodeKey(n)->AsInteger();
    ASSERT_GT(key, previous) << "node " << n;
    previous = key;
  }
  EXPECT_NE(list->Grid()->FocusedNode(), kNoNode);
  EXPECT_TRUE(Errors.Messages().empty());
}

// The ways out of a running load: rows so far stay, the count is final, the connection serves
// the next statement at once.
struct TStopCase {
  const char* Name;
  std::function<void(TObjectList&)> Stop;
};

void PrintTo(const TStopCase& ACase, std::ostream* AStream) {
  *AStream << ACase.Name;
}

class qelListLoadStopTest : public TListLoadFixture,
                            public ::testing::WithParamInterface<std::tuple<TBackEnd, TStopCase>> {
 protected:
  void SetUp() override { Open(std::get<0>(GetParam())); }
  const TStopCase& Case() const { return std::get<1>(GetParam()); }
};

// Test names: the case, then the back-end.
std::string StopTestName(const ::testing::TestParamInfo<std::tuple<TBackEnd, TStopCase>>& AInfo) {
  return std::string(std::get<1>(AInfo.param).Name) + "_" + BackEndName(std::get<0>(AInfo.param));
}

TEST_P(qelListLoadStopTest, StopKeepsTheRowsSoFarAndFreesTheConnection) {
  auto list = Show();
  int finished = 0;
  QObject::connect(list.get(), &TqelFrmCommonList::LoadFinished, [&] { ++finished; });
  int atStop = -1;
  OnFirstRows(*list, [&] {
    ASSERT_TRUE(list->IsLoading());
    Case().Stop(*list);
    atStop = Count();  // a statement on the list's own connection
  });
  list->ActionRefresh();
  RunUntilLoaded(*list);
  EXPECT_EQ(atStop, Total);
  EXPECT_EQ(finished, 1);
  const int rows = list->Grid()->NodeCount();
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, Total);
  ExpectConsistent(*list);
  EXPECT_FALSE(list->pnlLoading->isVisible());
  // Nothing arrives later.
  QCoreApplication::processEvents();
  EXPECT_EQ(list->Grid()->NodeCount(), rows);
  EXPECT_TRUE(Errors.Messages().empty());
  // The list loads again as usual.
  list->ActionRefresh();
  list->WaitForLoad();
  EXPECT_EQ(list->Grid()->NodeCount(), Total);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, qelListLoadStopTest,
    ::testing::Combine(
        ::testing::ValuesIn(kBackEnds),
        ::testing::Values(TStopCase{"EscInTheGrid",
                                    [](TObjectList& AList) {
                                      AList.Grid()->setFocus();
                                      QTest::keyClick(AList.Grid(), Qt::Key_Escape);
                                    }},
                          TStopCase{"StopButton",
                                    [](TObjectList& AList) { AList.btnLoadStop->click(); }},
                          TStopCase{"StopLoad", [](TObjectList& AList) { AList.StopLoad(); }},
                          // The connection stops the load before it runs another statement.
                          TStopCase{"StatementOnTheConnection", [](TObjectList&) {}})),
    StopTestName);

TEST_P(qelListLoadTest, RefreshOverARunningLoadStartsAgain) {
  auto list = Show();
  int finished = 0;
  QObject::connect(list.get(), &TqelFrmCommonList::LoadFinished, [&] { ++finished; });
  OnFirstRows(*list, [&] { list->ActionRefresh(); });
  list->ActionRefresh();
  RunUntilLoaded(*list);  // the first load ends in the second refresh, which runs on
  list->WaitForLoad();
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(list->Grid()->NodeCount(), Total);
  ExpectConsistent(*list);
  EXPECT_TRUE(Errors.Messages().empty());
}

TEST_P(qelListLoadTest, ClosingOrFreeingTheListDuringALoadEndsIt) {
  {
    auto list = Show();
    OnFirstRows(*list, [&] { list->close(); });
    list->ActionRefresh();
    RunUntilLoaded(*list);
    EXPECT_LT(list->Grid()->NodeCount(), Total);
  }
  {
    auto list = Show();
    bool freed = false;
    TObjectList* raw = list.get();
    OnFirstRows(*list, [&] {
      list.reset();
      freed = true;
    });
    raw->ActionRefresh();
    while (!freed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  // The connection is free again.
  EXPECT_EQ(Count(), Total);
  EXPECT_TRUE(Errors.Messages().empty());
}

TEST_P(qelListLoadTest, AKeyNotLoadedYetIsFocusedWhenItsRowArrives) {
  auto list = Show();
  // The view orders by number: the generated object with the highest number comes last.
  const Variant last = 1000000 + kGenerated;
  list->ActionRefresh();
  list->SetPKValue(last);
  EXPECT_TRUE(list->IsLoading());
  list->WaitForLoad();
  EXPECT_EQ(list->PKValue().AsInteger(), last.AsInteger());
  EXPECT_EQ(*list->NodeKey(list->Grid()->FocusedNode()), last);

  // A key that never comes leaves the first row focused, as a refresh does.
  list->ActionRefresh();
  list->SetPKValue(-1);
  list->WaitForLoad();
  EXPECT_EQ(list->Grid()->FocusedNode(), 0);
  EXPECT_TRUE(Errors.Messages().empty());
}

TEST_P(qelListLoadTest, AFailedLoadIsShownOrRaisedAndKeepsTheList) {
  auto list = Show();
  list->Filter = [](TqelDataObject& ADO) { ADO.FilterAdd("o.NO_SUCH_COLUMN = 1"); };
  // From the event loop the error is shown.
  list->actRefresh->trigger();
  RunUntilLoaded(*list);
  ASSERT_EQ(Errors.Messages().size(), 1u);
  // PostgreSQL names the column in lower case.
  EXPECT_NE(QString::fromStdString(Errors.Messages()[0])
                .indexOf("NO_SUCH_COLUMN", 0, Qt::CaseInsensitive),
            -1);
  // A caller waiting for the rows gets it raised.
  list->ActionRefresh();
  EXPECT_THROW(list->WaitForLoad(), Exception);
  EXPECT_EQ(Errors.Messages().size(), 1u);
  EXPECT_EQ(list->Grid()->NodeCount(), 0);
  // The connection is usable, and the list loads once the filter is right.
  list->Filter = nullptr;
  list->ActionRefresh();
  list->WaitForLoad();
  EXPECT_EQ(list->Grid()->NodeCount(), Total);
}

// A select that computes (Firebird) or sleeps (PostgreSQL) for minutes before its first row.
void WaitBeforeTheFirstRow(TBackEnd ABackEnd, TqelDataObject& ADataObject) {
  ADataObject.FilterAdd(ABackEnd == TBackEnd::Firebird
                            ? "o.ID > (select count(*) - 1000000000000 from rdb$fields a, "
                              "rdb$fields b, rdb$fields c, rdb$fields d)"
                            : "o.ID > (select -1 from pg_sleep(600))");
}

// Cancels the connection's statement itself when a stop has not returned 30 s after it began,
// so that a stop which never reaches the engine fails the test instead of hanging it.
class TStopWatchdog {
 public:
  explicit TStopWatchdog(TqelDALConnection& AConnection)
      : FThread([this, &AConnection] {
          std::unique_lock lock(FLock);
          if (FChanged.wait_for(lock, std::chrono::seconds(30), [this] { return FEnded; })) return;
          FFired = true;
          while (!FEnded) {
            lock.unlock();
            AConnection.CancelStatement();
            lock.lock();
            FChanged.wait_for(lock, std::chrono::milliseconds(20), [this] { return FEnded; });
          }
        }) {}
  ~TStopWatchdog() { End(); }
  TStopWatchdog(const TStopWatchdog&) = delete;
  TStopWatchdog& operator=(const TStopWatchdog&) = delete;

  // Call when the stop returned; true when the watchdog had to end the statement.
  bool End() {
    {
      std::lock_guard lock(FLock);
      FEnded = true;
    }
    FChanged.notify_all();
    if (FThread.joinable()) FThread.join();
    std::lock_guard lock(FLock);
    return FFired;
  }

 private:
  std::mutex FLock;  // guards the two flags
  std::condition_variable FChanged;
  bool FEnded = false;
  bool FFired = false;
  std::thread FThread;  // last: starts when the rest is there
};

// Stopping a load whose statement has not delivered a row yet: the statement is cancelled in
// the engine, the list stays empty without an error, the connection serves the next statement.
struct TEarlyStopCase {
  const char* Name;
  bool WaitForTheBar;  // stop once the bar shows, or right after the refresh
  std::function<void(TObjectList&)> Stop;
};

void PrintTo(const TEarlyStopCase& ACase, std::ostream* AStream) {
  *AStream << ACase.Name;
}

class qelListLoadEarlyStopTest
    : public TListLoadFixture,
      public ::testing::WithParamInterface<std::tuple<TBackEnd, TEarlyStopCase>> {
 protected:
  void SetUp() override { Open(std::get<0>(GetParam())); }
  const TEarlyStopCase& Case() const { return std::get<1>(GetParam()); }
};

std::string EarlyStopTestName(
    const ::testing::TestParamInfo<std::tuple<TBackEnd, TEarlyStopCase>>& AInfo) {
  return std::string(std::get<1>(AInfo.param).Name) + "_" + BackEndName(std::get<0>(AInfo.param));
}

TEST_P(qelListLoadEarlyStopTest, StopBeforeTheFirstRowLeavesAnEmptyList) {
  auto list = Show();
  int finished = 0;
  QObject::connect(list.get(), &TqelFrmCommonList::LoadFinished, [&] { ++finished; });
  list->Filter = [this](TqelDataObject& ADO) { WaitBeforeTheFirstRow(BackEnd, ADO); };
  list->actRefresh->trigger();
  ASSERT_TRUE(list->IsLoading());
  if (Case().WaitForTheBar) {
    ASSERT_TRUE(RunUntil([&] { return list->pnlLoading->isVisible(); }));
    EXPECT_EQ(list->Grid()->NodeCount(), 0);
  }
  {
    TStopWatchdog watchdog(*AppServiceProviderDB()->Connection());
    Case().Stop(*list);
    EXPECT_FALSE(watchdog.End()) << "the stop did not end the statement in the engine";
  }
  EXPECT_FALSE(list->IsLoading());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(list->Grid()->NodeCount(), 0);
  EXPECT_EQ(list->FDatMain->RecordCount(), 0);
  EXPECT_FALSE(list->pnlLoading->isVisible());
  EXPECT_TRUE(Errors.Messages().empty());  // a stop is no failure
  EXPECT_EQ(Count(), Total);
  // Nothing arrives later, and the list loads again as usual.
  QCoreApplication::processEvents();
  EXPECT_EQ(list->Grid()->NodeCount(), 0);
  list->Filter = nullptr;
  list->ActionRefresh();
  list->WaitForLoad();
  EXPECT_EQ(list->Grid()->NodeCount(), Total);
  EXPECT_TRUE(Errors.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, qelListLoadEarlyStopTest,
    ::testing::Combine(
        ::testing::ValuesIn(kBackEnds),
        ::testing::Values(TEarlyStopCase{"EscInTheGrid", true,
                                         [](TObjectList& AList) {
                                           AList.Grid()->setFocus();
                                           QTest::keyClick(AList.Grid(), Qt::Key_Escape);
                                         }},
                          TEarlyStopCase{"StopButton", true,
                                         [](TObjectList& AList) {
                                           QTest::mouseClick(AList.btnLoadStop, Qt::LeftButton);
                                         }},
                          // Before the worker may have begun the statement.
                          TEarlyStopCase{"StopLoadAtOnce", false,
                                         [](TObjectList& AList) { AList.StopLoad(); }})),
    EarlyStopTestName);

// Two list pages on the one main connection: the user switches to the second page as soon as
// the first shows rows, and back as soon as the second does. Each page switch reloads the page
// shown; a load the other page's load displaces ends cleanly with the rows it had.
TEST_P(qelListLoadTest, PageSwitchDuringALoad) {
  auto container = TfrmCommon::Create<TfrmCommonContainer>();
  container->resize(700, 450);
  container->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(container.get()));
  auto clickTab = [&](int AIndex) {
    QTabBar* bar = container->pgcMain->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(AIndex).center());
  };
  auto* first =
      static_cast<TObjectList*>(container->AddForm(*TObjectList::StaticClassInfo(), false));
  auto* second =
      static_cast<TObjectList*>(container->AddForm(*TObjectList::StaticClassInfo(), false));
  int firstFinished = 0;
  int secondFinished = 0;
  QObject::connect(first, &TqelFrmCommonList::LoadFinished, [&] { ++firstFinished; });
  QObject::connect(second, &TqelFrmCommonList::LoadFinished, [&] { ++secondFinished; });
  bool firstLoadingAtSwitch = false;
  bool secondLoadingAtSwitch = false;
  OnFirstRows(*first, [&] {
    firstLoadingAtSwitch = first->IsLoading();
    OnFirstRows(*second, [&] {
      secondLoadingAtSwitch = second->IsLoading();
      clickTab(0);
    });
    clickTab(1);
  });
  container->ActivateForm(first);
  ASSERT_TRUE(first->IsLoading());
  // Both switches happen, and the first page's load that the return started ends.
  ASSERT_TRUE(RunUntil(
      [&] { return secondLoadingAtSwitch && !first->IsLoading() && !second->IsLoading(); }));
  EXPECT_TRUE(firstLoadingAtSwitch);
  EXPECT_EQ(container->pgcMain->currentIndex(), 0);
  EXPECT_EQ(firstFinished, 2);
  EXPECT_EQ(secondFinished, 1);
  EXPECT_EQ(first->Grid()->NodeCount(), Total);
  ExpectConsistent(*first);
  EXPECT_GT(second->Grid()->NodeCount(), 0);
  ExpectConsistent(*second);
  EXPECT_TRUE(Errors.Messages().empty()) << Errors.Messages().front();
  EXPECT_EQ(Count(), Total);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, qelListLoadTest, ::testing::ValuesIn(kBackEnds),
                         BackEndTestName);

}  // namespace
