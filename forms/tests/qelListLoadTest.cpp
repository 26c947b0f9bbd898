#include "forms/qelListLoader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <set>

#include "appdb/qelAppServiceProviderDB.h"
#include "dal/qelDALConnection.h"
#include "dataobject/qelMemTable.h"
#include "dataobject/tests/qelDOTestDatabase.h"
#include "forms/qelFCommonDOList.h"
#include "forms/qelVirtualTreeModel.h"
#include "forms/tests/qelFormsTestSupport.h"
#include "forms/tests/qelSampleProvider.h"
#include "foundation/qelVariant.h"
#include "platform/rtl/Exception.h"

namespace {

using qel_do_test::TobjDOBase;

// Rows enough that a load spans many turns of the event loop.
constexpr int kGenerated = 50000;

// The objects, key Obj_ID, in the view's order (by number); a filter edit in the filter panel.
class TObjectList : public TqelFrmCommonDOList {
 public:
  explicit TObjectList(QWidget* AOwner = nullptr) : TqelFrmCommonDOList(AOwner) {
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

// One copy of the sample database for the suite, grown by kGenerated objects, with the
// provider registered on it; the tests only read.
class qelListLoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SuiteFolder = new TqelTestFolder();
    std::string database;
    RegisterSampleProvider(*SuiteFolder, database);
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
    Total = Count();
  }
  static void TearDownTestSuite() {
    RegisterAppServiceProvider(nullptr);
    delete SuiteFolder;
  }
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
  // Rows in the table and nodes in the grid agree, no key twice.
  static void ExpectConsistent(TObjectList& AList) {
    ASSERT_EQ(AList.FDatMain->RecordCount(), AList.Grid()->NodeCount());
    std::set<int> keys;
    for (TqelNode n = 0; n < AList.Grid()->NodeCount(); ++n)
      EXPECT_TRUE(keys.insert(AList.NodeKey(n)->AsInteger()).second) << "node " << n;
  }

  static TqelTestFolder* SuiteFolder;
  static int Total;
  TErrorRecorder Errors;
};

TqelTestFolder* qelListLoadTest::SuiteFolder = nullptr;
int qelListLoadTest::Total = 0;

TEST_F(qelListLoadTest, RowsArriveInPartsWhileTheEventLoopRuns) {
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

class qelListLoadStopTest : public qelListLoadTest,
                            public ::testing::WithParamInterface<TStopCase> {};

TEST_P(qelListLoadStopTest, StopKeepsTheRowsSoFarAndFreesTheConnection) {
  auto list = Show();
  int finished = 0;
  QObject::connect(list.get(), &TqelFrmCommonList::LoadFinished, [&] { ++finished; });
  int atStop = -1;
  OnFirstRows(*list, [&] {
    ASSERT_TRUE(list->IsLoading());
    GetParam().Stop(*list);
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
    ::testing::Values(TStopCase{"EscInTheGrid",
                                [](TObjectList& AList) {
                                  AList.Grid()->setFocus();
                                  QTest::keyClick(AList.Grid(), Qt::Key_Escape);
                                }},
                      TStopCase{"StopButton",
                                [](TObjectList& AList) { AList.btnLoadStop->click(); }},
                      TStopCase{"StopLoad", [](TObjectList& AList) { AList.StopLoad(); }},
                      // The connection stops the load before it runs another statement.
                      TStopCase{"StatementOnTheConnection", [](TObjectList&) {}}),
    [](const ::testing::TestParamInfo<TStopCase>& AInfo) { return AInfo.param.Name; });

TEST_F(qelListLoadTest, RefreshOverARunningLoadStartsAgain) {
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

TEST_F(qelListLoadTest, ClosingOrFreeingTheListDuringALoadEndsIt) {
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

TEST_F(qelListLoadTest, AKeyNotLoadedYetIsFocusedWhenItsRowArrives) {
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

TEST_F(qelListLoadTest, AFailedLoadIsShownOrRaisedAndKeepsTheList) {
  auto list = Show();
  list->Filter = [](TqelDataObject& ADO) { ADO.FilterAdd("o.NO_SUCH_COLUMN = 1"); };
  // From the event loop the error is shown.
  list->actRefresh->trigger();
  RunUntilLoaded(*list);
  ASSERT_EQ(Errors.Messages().size(), 1u);
  EXPECT_NE(Errors.Messages()[0].find("NO_SUCH_COLUMN"), std::string::npos);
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

}  // namespace
