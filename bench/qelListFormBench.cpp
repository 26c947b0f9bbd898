// A data-object list form over 10,000, 100,000 and 1,000,000 rows against Qt's own way of showing
// the same select: a QTableView over a QSqlQueryModel on the QIBASE driver, fetching lazily as
// the view asks and scrolled to the end until it holds every row. Beside them the bare client
// library keeping every row of the same select, the lower bound of a load. Each way runs in a
// process of its own on the offscreen platform (so its peak memory is its own); the parent
// creates the database (fbBenchDatabase.h) and the definition file once per size, starts the
// children and prints the figures side by side with the targets of a list that never freezes.
//
//   qelListFormBench [--sizes N,N,...]  creates a database per size in a temporary folder and
//                                        runs every way (default sizes 10000,100000,1000000)
//   qelListFormBench create <dir> [N]    only creates the database and configuration in <dir>
//   qelListFormBench <way> <dir>         runs one way (qel, qt, raw) on <dir> and prints one line
//   qelListFormBench --edit [--sizes N,...]  the edit window of the list (default sizes
//                                        100000,1000000): OK on an existing and on a new row,
//                                        Cancel, Delete; and the reload that followed an edit
//                                        before (ActionRefresh until the row is focused again)
//   qelListFormBench edit <dir>          runs the edit window's figures on <dir>
//
// Figures per way, each load into a new, empty list (qt: a cleared model), started with the
// event loop idle and a 1 ms timer running:
// - first screen: from starting the load (qel: ActionRefresh; qt: setQuery) to the end of the
//   first paint of the grid's viewport that shows rows;
// - last row: from the start until the grid holds every row (qt: the view scrolled to the end
//   again after each turn of the event loop, so it fetches block by block as it asks for more);
// - pause: the longest gap between two ticks of the timer from the start until both happened;
// these as the median of the passes; then the peak resident memory above what the shown, empty
// window used; one screen of cells painted again (median of kPaints); and for the list form,
// writing PKValue with the last row's key (median of the passes); and the time from a cancel to a
// query the connection has answered, once for a load stopped after its first rows (StopLoad, as
// Esc and the button do) and once for a statement cancelled before its first row.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appdb/qelAppServiceProviderDB.h"
#include "bench/fbBenchDatabase.h"
#include "bench/qelBenchSupport.h"
#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "dataobject/qelDataObjectField.h"
#include "forms/qelErrorDisplay.h"
#include "forms/qelFCommonDOEdit.h"
#include "forms/qelFCommonDOList.h"
#include "forms/qelFCommonEditHost.h"
#include "forms/qelVirtualTreeview.h"
#include "foundation/qelExceptions.h"
#include "foundation/qelVariant.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/OS.h"

namespace {

using qel_bench::Clock;
using qel_bench::Median;
using qel_bench::Ms;
using qel_bench::PeakRssKb;

constexpr int kPaints = 20;
const std::vector<int> kDefaultSizes = {10000, 100000, 1000000};

// Targets of a list that never freezes.
constexpr double kFirstScreenTargetMs = 50;
constexpr double kPauseTargetMs = 50;
constexpr double kLastRowTargetRatio = 1.2;  // of the bare client's time
constexpr double kRssTargetRatio = 1.5;      // of the values' bytes
constexpr double kCancelTargetMs = 200;

// Passes per way: a million rows take seconds per pass and gigabytes.
int PassesFor(int ARows) {
  return ARows >= 1000000 ? 1 : 5;
}

const char* const kSelect =
    "select b.ID, b.NAME, b.STREET, b.CITY, b.REMARK, b.CREATED, b.AMOUNT, c.NAME\n"
    "from BUSINESS b\n"
    "join CATEGORY c on c.ID = b.CATEGORY_ID\n"
    "order by b.ID";

// The definition of the businesses: the columns of kSelect, key Biz_ID.
const char* const kDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<DataObject MainTableAlias="b" MainTablePKName="Biz_ID" MainTablePKValueMode="CUSTM">
  <Tables>
    <Table Name="BUSINESS" Alias="b" FieldPrefix="Biz"/>
    <Table Name="CATEGORY" Alias="c" FieldPrefix="Cat" JoinType="join"
           JoinCondition="c.ID = b.CATEGORY_ID"/>
  </Tables>
  <Fields>
    <Field TblAlias="b" Name="ID" DataType="Int" Caption="ID"/>
    <Field TblAlias="b" Name="Name" DataType="String" Width="250" Caption="Name"/>
    <Field TblAlias="b" Name="Street" DataType="String" Width="250" Caption="Straße"/>
    <Field TblAlias="b" Name="City" DataType="String" Width="100" Caption="Ort"/>
    <Field TblAlias="b" Name="Remark" DataType="String" Width="250" Caption="Bemerkung"/>
    <Field TblAlias="b" Name="Created" DataType="Date" Caption="Angelegt"/>
    <Field TblAlias="b" Name="Amount" DataType="Money" Caption="Betrag"/>
    <Field TblAlias="c" Name="Name" DataType="String" Width="60" Caption="Branche"/>
  </Fields>
  <Views>
    <View Name="Main">
      <Fields>
        <Field TblFieldAlias="Biz_ID"/>
        <Field TblFieldAlias="Biz_Name"/>
        <Field TblFieldAlias="Biz_Street"/>
        <Field TblFieldAlias="Biz_City"/>
        <Field TblFieldAlias="Biz_Remark"/>
        <Field TblFieldAlias="Biz_Created"/>
        <Field TblFieldAlias="Biz_Amount"/>
        <Field TblFieldAlias="Cat_Name"/>
      </Fields>
      <OrderBy>
        <Field TblFieldAlias="Biz_ID" Direction="ASC"/>
      </OrderBy>
    </View>
  </Views>
</DataObject>
)";

// The definition of the edit window's businesses: the list's, with the category key written for
// a new row.
std::string EditDefinition() {
  std::string text = kDefinition;
  const std::string field = "<Field TblAlias=\"c\" Name=\"Name\"";
  text.insert(
      text.find(field),
      "<Field TblAlias=\"b\" Name=\"Category_ID\" DataType=\"Int\" Caption=\"Branche-ID\"/>\n"
      "    ");
  const std::string viewField = "<Field TblFieldAlias=\"Cat_Name\"/>";
  text.insert(text.find(viewField) + viewField.size(),
              "\n        <Field TblFieldAlias=\"Biz_Category_ID\" VisibleInList=\"false\"/>");
  return text;
}

using TTime = Clock::time_point;

// What one way of the list measured.
struct TResult {
  double FirstMs = 0;  // first painted screen with rows
  double LastMs = 0;   // the grid holds every row
  double PauseMs = 0;  // longest gap between the timer's ticks during the load
  double PaintMs = 0;
  double PKValueMs = 0;
  double CancelLoadMs = -1;   // list: StopLoad during a load to a query answered
  double CancelFirstMs = -1;  // connection: cancel before the first row to a query answered
  long BaseKb = 0;            // peak before the first load: the shown, empty window
  long PeakKb = 0;
  int Rows = 0;
};

// The window on the (offscreen) screen, laid out and painted.
void ShowAndSettle(QWidget& AWindow) {
  AWindow.resize(1067, 669);
  AWindow.show();
  for (int i = 0; i < 200 && !(AWindow.windowHandle() && AWindow.windowHandle()->isExposed()); ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  QApplication::processEvents();
}

// Hands a viewport event to the scroll area's own handler, so that a filter can take the time
// after the paint instead of before it.
struct TViewportAccess : QAbstractScrollArea {
  static bool Dispatch(QAbstractScrollArea* AArea, QEvent* AEvent) {
    return (AArea->*&TViewportAccess::viewportEvent)(AEvent);
  }
};

// The figures of the passes of one way.
struct TLoadTimes {
  std::vector<double> FirstMs, LastMs, PauseMs;
  void Fill(TResult& AResult) const {
    AResult.FirstMs = Median(FirstMs);
    AResult.LastMs = Median(LastMs);
    AResult.PauseMs = Median(PauseMs);
  }
};

// Watches one load of a grid: the end of the first paint of its viewport while it shows rows,
// the moment it holds every row, and the longest gap between two ticks of a 1 ms timer (the
// event loop's longest pause). A load that runs in one call without returning to the event loop
// is one pause as long as itself.
class TLoadProbe : public QObject {
 public:
  TLoadProbe(QAbstractScrollArea& AView, std::function<int()> ARowCount, int ARows,
             TLoadTimes& ATimes)
      : FView(&AView), FRowCount(std::move(ARowCount)), FRows(ARows), FTimes(&ATimes) {
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(1);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    AView.viewport()->installEventFilter(this);
  }

  // Starts a load with AStart and runs the event loop until the grid holds every row and has
  // painted some; AStep runs after each turn of the loop.
  void Run(const std::function<void()>& AStart, const std::function<void()>& AStep) {
    // Whatever the previous pass left to paint is painted before the clock starts.
    QApplication::processEvents();
    FFirstPaint.reset();
    FLastRow.reset();
    FLongest = Clock::duration::zero();
    FWatching = true;
    FStart = FLastTick = Clock::now();
    FTimer.start();
    AStart();
    Check();
    while (!FFirstPaint || !FLastRow) {
      if (Clock::now() - FStart > std::chrono::minutes(10)) {
        std::fprintf(stderr, "the load did not end: %d of %d rows, %s\n", FRowCount(), FRows,
                     FFirstPaint ? "painted" : "not painted");
        std::exit(2);
      }
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      Check();
      if (AStep) AStep();
    }
    Tick();  // the gap up to the end counts as well
    FTimer.stop();
    FWatching = false;
    FTimes->FirstMs.push_back(Ms(*FFirstPaint - FStart));
    FTimes->LastMs.push_back(Ms(*FLastRow - FStart));
    FTimes->PauseMs.push_back(Ms(FLongest));
  }

  bool eventFilter(QObject*, QEvent* AEvent) override {
    if (!FWatching || FFirstPaint || AEvent->type() != QEvent::Paint) return false;
    const bool rows = FRowCount() > 0;
    TViewportAccess::Dispatch(FView, AEvent);
    if (rows) FFirstPaint = Clock::now();
    Check();
    return true;  // painted already
  }

 private:
  void Tick() {
    const TTime now = Clock::now();
    FLongest = std::max(FLongest, now - FLastTick);
    FLastTick = now;
    Check();
  }
  void Check() {
    if (!FLastRow && FRowCount() >= FRows) FLastRow = Clock::now();
  }

  QAbstractScrollArea* FView;
  std::function<int()> FRowCount;
  int FRows;
  QTimer FTimer;
  bool FWatching = false;
  TTime FStart, FLastTick;
  Clock::duration FLongest{};
  std::optional<TTime> FFirstPaint, FLastRow;
  TLoadTimes* FTimes;
};

// Median time of ACount runs of AStep.
double MedianMs(int ACount, const std::function<void()>& AStep) {
  std::vector<double> times;
  for (int i = 0; i < ACount; ++i) {
    const auto start = Clock::now();
    AStep();
    times.push_back(Ms(Clock::now() - start));
  }
  return Median(times);
}

// The row count a database folder was created with.
int ReadRows(const std::string& ADir) {
  std::ifstream in(ADir + "/rows");
  int rows = 0;
  if (!(in >> rows) || rows <= 0) {
    std::fprintf(stderr, "no row count in %s/rows\n", ADir.c_str());
    std::exit(1);
  }
  return rows;
}

// --- the list form ----------------------------------------------------------------------------

class TbnchDOBusiness : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  TbnchDOBusiness(TCreateKey AKey, TqelDALConnection& AConnection)
      : TqelDataObject(AKey, AConnection) {}
};

class TfrmBusinessList : public TqelFrmCommonDOList {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  using TqelFrmCommonDOList::TqelFrmCommonDOList;

 protected:
  void DefineColumns() override {
    TqelFrmCommonDOList::DefineColumns();
    AddDataColumn("Biz_ID", 60);
    AddDataColumn("Biz_Name", 200);
    AddDataColumn("Biz_Street", 200);
    AddDataColumn("Biz_City", 120);
    AddDataColumn("Biz_Remark", 200);
    AddDataColumn("Biz_Created", 90);
    AddDataColumn("Biz_Amount", 90);
    AddDataColumn("Cat_Name", 150);
  }
  void FormCreate() override {
    TqelFrmCommonDOList::FormCreate();
    CreateDataObject(*TbnchDOBusiness::StaticClassInfo());
  }
};

// The businesses of the edit window; a new row gets the key NextKey into its key field, which
// the post writes and fetches the row again by.
class TbnchDOBusinessEdit : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  TbnchDOBusinessEdit(TCreateKey AKey, TqelDALConnection& AConnection)
      : TqelDataObject(AKey, AConnection) {}
  static inline int NextKey = 0;

 protected:
  void DoAfterInsert() override {
    TqelDataObject::DoAfterInsert();
    FieldByName(PKName()).SetValue(Variant(NextKey++));
  }
};

// The edit form: name and category.
class TfrmBusinessEdit : public TqelFrmCommonDOEdit {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TfrmBusinessEdit(QWidget* AOwner = nullptr) : TqelFrmCommonDOEdit(AOwner) {
    auto* layout = new QVBoxLayout(this);
    edtName = new QLineEdit(this);
    edtCategory = new QLineEdit(this);
    layout->addWidget(edtName);
    layout->addWidget(edtCategory);
    BindControl(edtName, "Biz_Name");
    BindControl(edtCategory, "Biz_Category_ID");
  }
  QLineEdit* edtName;
  QLineEdit* edtCategory;
  static inline double LastSaveMs = 0;  ///< the last SaveChanges: the data object's post

  bool SaveChanges() override {
    const auto start = Clock::now();
    const bool saved = TqelFrmCommonDOEdit::SaveChanges();
    LastSaveMs = Ms(Clock::now() - start);
    return saved;
  }
};

class TfrmBusinessEditList : public TfrmBusinessList {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  using TfrmBusinessList::TfrmBusinessList;

 protected:
  void FormCreate() override {
    TqelFrmCommonDOList::FormCreate();
    CreateDataObject(*TbnchDOBusinessEdit::StaticClassInfo());
  }
  const TfrmCommonClass* GetEditHostClass() override {
    return TqelFrmCommonEditHost::StaticClassInfo();
  }
  const TfrmCommonClass* GetEditFormClass() override { return TfrmBusinessEdit::StaticClassInfo(); }
};

}  // namespace

QEL_DEFINE_CLASS(TbnchDOBusiness, TqelDataObject, TqelDataObjectClass,
                 TqelDataObject::Make<TbnchDOBusiness>)
QEL_DEFINE_CLASS(TfrmBusinessList, TqelFrmCommonDOList, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmBusinessList>)
QEL_DEFINE_CLASS(TbnchDOBusinessEdit, TqelDataObject, TqelDataObjectClass,
                 TqelDataObject::Make<TbnchDOBusinessEdit>)
QEL_DEFINE_CLASS(TfrmBusinessEdit, TqelFrmCommonDOEdit, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmBusinessEdit>)
QEL_DEFINE_CLASS(TfrmBusinessEditList, TfrmBusinessList, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmBusinessEditList>)

namespace {

// One small query on AConnection: it is usable.
void AskConnection(TqelDALConnection& AConnection) {
  std::unique_ptr<TqelDALQuery> q = AConnection.DAOQueryCreate();
  q->SetSQL("select 1 from rdb$database");
  q->Open();
  q->Close();
}

// A statement that delivers no row for a long time (it counts a cross join of the businesses)
// runs on a thread of its own; after 200 ms it is cancelled: from the cancel to a query the
// connection has answered, the median of APasses.
double CancelBeforeFirstRowMs(TqelDALConnection& AConnection, int APasses) {
  std::vector<double> times;
  for (int i = 0; i < APasses; ++i) {
    std::thread worker([&AConnection] {
      std::unique_ptr<TqelDALQuery> q = AConnection.DAOQueryCreate();
      q->SetSQL("select count(*) from BUSINESS a cross join BUSINESS b");
      try {
        q->Open();
        std::fprintf(stderr, "qel: the slow statement ended before its cancel\n");
        std::exit(1);
      } catch (const EqelDALCancelled&) {
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = Clock::now();
    AConnection.CancelStatement();
    worker.join();
    AskConnection(AConnection);
    times.push_back(Ms(Clock::now() - start));
  }
  return Median(times);
}

TResult RunQel(const std::string& ADir) {
  // Errors must end the run, not wait in a message box nobody sees.
  SetErrorDisplayHandler([](const std::exception& AError) {
    std::fprintf(stderr, "qel: %s\n", AError.what());
    std::exit(1);
  });
  const int rows = ReadRows(ADir);
  const int passes = PassesFor(rows);
  auto provider = std::make_unique<TqelAppServiceProviderDB>();
  provider->SetCfgPath(ADir + "/Config");
  provider->InitMainConnection();
  provider->Connection()->Open();
  RegisterAppServiceProvider(std::move(provider));
  TResult r;
  {
    // Every pass loads into a new, empty list (the previous one and its rows are freed first),
    // so every size measures the same thing however many passes it runs.
    std::unique_ptr<TfrmBusinessList> list;
    TLoadTimes times;
    for (int i = 0; i < passes; ++i) {
      list.reset();
      list = TfrmCommon::Create<TfrmBusinessList>();
      ShowAndSettle(*list);
      if (i == 0) r.BaseKb = PeakRssKb();
      TqelVirtualTreeview* grid = list->Grid();
      TLoadProbe probe(
          *grid, [grid] { return grid->NodeCount(); }, rows, times);
      probe.Run([&] { list->ActionRefresh(); }, nullptr);
      // The grid holds every row; the load ends with putting them into key order.
      list->WaitForLoad();
    }
    times.Fill(r);
    r.PeakKb = PeakRssKb();
    TqelVirtualTreeview* grid = list->Grid();
    r.Rows = grid->NodeCount();
    r.PaintMs = MedianMs(kPaints, [&] { grid->viewport()->repaint(); });
    const Variant first = *list->NodeKey(0);
    const Variant last = *list->NodeKey(r.Rows - 1);
    std::vector<double> pkTimes;
    for (int i = 0; i < passes; ++i) {
      list->SetPKValue(first);
      const auto start = Clock::now();
      list->SetPKValue(last);
      pkTimes.push_back(Ms(Clock::now() - start));
      if (list->Grid()->FocusedNode() != r.Rows - 1) std::exit(2);
    }
    r.PKValueMs = Median(pkTimes);
    // The load is stopped (Esc, the button) once its first rows are shown: from the stop to a
    // query the connection has answered.
    std::vector<double> cancelTimes;
    for (int i = 0; i < passes; ++i) {
      list->ActionRefresh();
      while (list->IsLoading() && grid->NodeCount() == 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      const auto start = Clock::now();
      list->StopLoad();
      AskConnection(*AppServiceProviderDB()->Connection());
      cancelTimes.push_back(Ms(Clock::now() - start));
    }
    r.CancelLoadMs = Median(cancelTimes);
  }
  r.CancelFirstMs = CancelBeforeFirstRowMs(*AppServiceProviderDB()->Connection(), passes);
  AppServiceProviderDB()->Connection()->Close();
  RegisterAppServiceProvider(nullptr);
  return r;
}

// --- the edit window -------------------------------------------------------------------------

// The longest gap between two ticks of a 1 ms timer since the last Reset: the event loop's
// longest pause (the modal window's own loop ticks as well).
class TPauseProbe {
 public:
  TPauseProbe() {
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(1);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    FTimer.start();
  }
  void Reset() {
    FLast = Clock::now();
    FLongest = {};
  }
  void Tick() {
    const TTime now = Clock::now();
    FLongest = std::max(FLongest, now - FLast);
    FLast = now;
  }
  double LongestMs() const { return Ms(FLongest); }

 private:
  QTimer FTimer;
  TTime FLast = Clock::now();
  Clock::duration FLongest{};
};

// One figure of the edit window: from the user's click (OK, Abbruch, the confirmed Delete) until
// the written row shows focused, until the load that follows has ended, and the longest pause
// in between.
struct TEditFigure {
  double ShowsMs = 0, LoadedMs = 0, PauseMs = 0, PostMs = 0;
};

int RunEdit(const std::string& ADir) {
  SetErrorDisplayHandler([](const std::exception& AError) {
    std::fprintf(stderr, "edit: %s\n", AError.what());
    std::exit(1);
  });
  const int rows = ReadRows(ADir);
  TbnchDOBusinessEdit::NextKey = rows + 1;
  auto provider = std::make_unique<TqelAppServiceProviderDB>();
  provider->SetCfgPath(ADir + "/Config");
  provider->InitMainConnection();
  provider->Connection()->Open();
  RegisterAppServiceProvider(std::move(provider));
  std::vector<std::pair<std::string, TEditFigure>> figures;
  {
    auto list = TfrmCommon::Create<TfrmBusinessEditList>();
    ShowAndSettle(*list);
    list->ActionRefresh();
    list->WaitForLoad();
    TqelVirtualTreeview* grid = list->Grid();
    // Each action on a row in the middle of the list, a few rows below the top row.
    const auto place = [&] {
      list->SetPKValue(Variant(rows / 2));
      grid->SetTopNode(grid->FocusedNode() - 5);
      QApplication::processEvents();
    };
    TPauseProbe probe;
    TTime clicked;
    // Until the load that follows has ended, from the click.
    const auto finish = [&](TEditFigure& AFigure) {
      while (list->IsLoading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      probe.Tick();
      AFigure.LoadedMs = Ms(Clock::now() - clicked);
      AFigure.PauseMs = probe.LongestMs();
    };
    const auto edit = [&](const char* AName, TqelEditMode AMode, bool AOK) {
      TEditFigure f;
      place();
      const std::string name = std::string("Geändert ") + AName;
      QTimer::singleShot(20, [&] {
        auto* form = QApplication::activeModalWidget()->findChild<TfrmBusinessEdit*>();
        auto* host = QApplication::activeModalWidget()->findChild<TqelFrmCommonEditHost*>();
        if (!form || !host) std::exit(2);
        form->edtName->setText(QString::fromStdString(name));
        if (AMode == TqelEditMode::emNew) form->edtCategory->setText(QStringLiteral("1"));
        probe.Reset();
        clicked = Clock::now();
        (AOK ? host->btnOK : host->btnCancel)->click();
      });
      TfrmBusinessEdit::LastSaveMs = 0;
      list->ActionEdit(AMode);
      f.ShowsMs = Ms(Clock::now() - clicked);
      f.PostMs = TfrmBusinessEdit::LastSaveMs;
      if (AOK && grid->CellText(grid->FocusedNode(), 1) != name) {
        std::fprintf(stderr, "edit: the written row does not show\n");
        std::exit(2);
      }
      finish(f);
      figures.emplace_back(AName, f);
    };
    edit("OK, existing row", TqelEditMode::emEdit, true);
    edit("OK, new row", TqelEditMode::emNew, true);
    edit("Cancel", TqelEditMode::emEdit, false);
    {
      TEditFigure f;
      place();
      const Variant next = *list->NodeKey(grid->FocusedNode() + 1);
      probe.Reset();
      clicked = Clock::now();
      list->ActionDelete();
      f.ShowsMs = Ms(Clock::now() - clicked);
      if (!VarEquals(list->PKValue(), next)) std::exit(2);
      finish(f);
      figures.emplace_back("Delete", f);
    }
    {
      // What followed an edit before: the list loaded again from empty until the row of the
      // key is focused.
      TEditFigure f;
      const Variant key = list->PKValue();
      probe.Reset();
      clicked = Clock::now();
      list->ActionRefresh();
      list->SetPKValue(key);
      while (!VarEquals(list->PKValue(), key) && list->IsLoading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      f.ShowsMs = Ms(Clock::now() - clicked);
      finish(f);
      figures.emplace_back("reload as before", f);
    }
  }
  AppServiceProviderDB()->Connection()->Close();
  RegisterAppServiceProvider(nullptr);
  for (const auto& [name, f] : figures)
    std::printf("%s;%.3f;%.3f;%.3f;%.3f\n", name.c_str(), f.ShowsMs, f.LoadedMs, f.PauseMs,
                f.PostMs);
  return 0;
}

// --- Qt's table view --------------------------------------------------------------------------

TResult RunQt(const std::string& ADir) {
  const int rows = ReadRows(ADir);
  TResult r;
  {
    QSqlDatabase db = qel_bench::OpenQtDatabase(ADir + "/bench.fdb", "bench");
    {
      QSqlQueryModel model;
      QTableView view;
      view.setModel(&model);
      ShowAndSettle(view);
      r.BaseKb = PeakRssKb();
      TLoadTimes times;
      TLoadProbe probe(
          view, [&model] { return model.rowCount(); }, rows, times);
      for (int i = 0; i < PassesFor(rows); ++i) {
        // As for the list form: every pass starts from an empty model.
        model.clear();
        QApplication::processEvents();
        probe.Run([&] { model.setQuery(QString::fromUtf8(kSelect), db); },
                  [&] {
                    // The user drags the scroll bar to the end: the view fetches the next block.
                    if (model.canFetchMore()) view.scrollToBottom();
                  });
      }
      if (model.lastError().isValid()) {
        std::fprintf(stderr, "qt: %s\n", model.lastError().text().toStdString().c_str());
        std::exit(1);
      }
      times.Fill(r);
      r.PeakKb = PeakRssKb();
      r.Rows = model.rowCount();
      view.scrollToTop();
      QApplication::processEvents();
      r.PaintMs = MedianMs(kPaints, [&] { view.viewport()->repaint(); });
    }
    db.close();
  }
  QSqlDatabase::removeDatabase("bench");
  return r;
}

// --- the bare client --------------------------------------------------------------------------

// Every row of the select fetched and kept as generic rows by the client library alone.
int RunRaw(const std::string& ADir) {
  const int passes = PassesFor(ReadRows(ADir));
  qel_bench::PrintResult(qel_bench::RunRaw(
      ADir + "/bench.fdb", [&](Firebird::IAttachment* AAtt, Firebird::ITransaction* ATra) {
        return qel_bench::Measure([&] { return qel_bench::RawFetchRows(AAtt, ATra, kSelect); },
                                  qel_bench::CurrentRssKb(), passes);
      }));
  return 0;
}

int RunWay(const std::string& AWay, const std::string& ADir) {
  TResult r;
  if (AWay == "edit") return RunEdit(ADir);
  if (AWay == "qel")
    r = RunQel(ADir);
  else if (AWay == "qt")
    r = RunQt(ADir);
  else {
    std::fprintf(stderr, "unknown way %s\n", AWay.c_str());
    return 1;
  }
  std::printf("%.3f %.3f %.3f %.3f %.3f %ld %ld %d %.3f %.3f\n", r.FirstMs, r.LastMs, r.PauseMs,
              r.PaintMs, r.PKValueMs, r.BaseKb, r.PeakKb, r.Rows, r.CancelLoadMs, r.CancelFirstMs);
  return 0;
}

// --- the parent -------------------------------------------------------------------------------

bool ReadChild(const std::string& AExe, const std::string& AWay, const std::string& ADir,
               TResult& AResult) {
  const std::string command = "'" + AExe + "' " + AWay + " '" + ADir + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  const int n =
      std::fscanf(pipe, "%lf %lf %lf %lf %lf %ld %ld %d %lf %lf", &AResult.FirstMs, &AResult.LastMs,
                  &AResult.PauseMs, &AResult.PaintMs, &AResult.PKValueMs, &AResult.BaseKb,
                  &AResult.PeakKb, &AResult.Rows, &AResult.CancelLoadMs, &AResult.CancelFirstMs);
  return pclose(pipe) == 0 && n == 10;
}

// The database and the configuration (definition file, INI file, row count) in ADir.
void CreateAll(const std::string& ADir, int ARows) {
  const std::string file = ADir + "/bench.fdb";
  CreateBenchDatabase(file, ARows);
  std::filesystem::create_directories(ADir + "/Config/DOD");
  SaveStringToFile(ADir + "/Config/DOD/bnchDOBusiness.dod", kDefinition);
  SaveStringToFile(ADir + "/Config/DOD/bnchDOBusinessEdit.dod", EditDefinition());
  SaveStringToFile(ADir + "/Config/AppConfig.ini",
                   "[App-Standard]\nConnectionMain=Bench\n[Bench]\nConnectionType=Firebird-IB\n"
                   "User_Name=SYSDBA\nSQLDialect=3\nDatabase=" +
                       file + "\n");
  SaveStringToFile(ADir + "/rows", std::to_string(ARows) + "\n");
}

// The bytes of the values the list shows: the texts' bytes plus 8 per number and date, as a
// plain query sums them.
long long ValueBytes(const std::string& AFile) {
  std::unique_ptr<TqelDALConnection> c = qel_bench::OpenConnection(AFile);
  std::unique_ptr<TqelDALQuery> q = c->DAOQueryCreate();
  q->SetSQL(
      "select sum(octet_length(b.NAME) + coalesce(octet_length(b.STREET), 0)\n"
      "  + coalesce(octet_length(b.CITY), 0) + coalesce(octet_length(b.REMARK), 0)\n"
      "  + octet_length(c.NAME)\n"
      "  + iif(b.CREATED is null, 0, 8) + iif(b.AMOUNT is null, 0, 8) + 8)\n"
      "from BUSINESS b\n"
      "join CATEGORY c on c.ID = b.CATEGORY_ID");
  q->Open();
  const long long bytes = q->DataSet().Fields()[0]->Value().AsInt64();
  q->Close();
  c->Close();
  return bytes;
}

// The figures of one size.
struct TSize {
  int Rows = 0;
  double CreateMs = 0;
  long long ValueBytes = 0;
  qel_bench::TResult Raw;
  TResult Qel, Qt;
};

const char* Met(bool AMet) {
  return AMet ? "met" : "not met";
}

bool RunSize(const std::string& AExe, int ARows, TSize& ASize) {
  const std::string dir = qel_bench::MakeTempFolder("qel-listbench-");
  ASize.Rows = ARows;
  const auto start = Clock::now();
  CreateAll(dir, ARows);
  ASize.CreateMs = Ms(Clock::now() - start);
  ASize.ValueBytes = ValueBytes(dir + "/bench.fdb");
  const bool ok = qel_bench::ReadChild(AExe, "raw", dir, ASize.Raw) &&
                  ReadChild(AExe, "qel", dir, ASize.Qel) && ReadChild(AExe, "qt", dir, ASize.Qt);
  std::filesystem::remove_all(dir);
  return ok;
}

double RssMb(const TResult& R) {
  return (R.PeakKb - R.BaseKb) / 1024.0;
}

void PrintSize(const TSize& S) {
  const double valuesMb = S.ValueBytes / 1048576.0;
  std::printf(
      "\n%d rows: database created in %.0f ms; values %.1f MB; bare client, every row kept: "
      "%.1f ms, %.1f MB\n",
      S.Rows, S.CreateMs, valuesMb, S.Raw.MedianMs, (S.Raw.PeakKb - S.Raw.BaseKb) / 1024.0);
  std::printf("%-30s %8s %9s %9s %9s %8s %8s %8s %8s %7s\n", "way", "rows", "first ms", "last ms",
              "pause ms", "RSS MB", "RSS/val", "paint ms", "PKVal ms", "cancel");
  const auto line = [&](const char* AName, const TResult& R, bool APKValue) {
    std::printf("%-30s %8d %9.1f %9.1f %9.1f %8.1f %8.2f %8.2f ", AName, R.Rows, R.FirstMs,
                R.LastMs, R.PauseMs, RssMb(R), RssMb(R) / valuesMb, R.PaintMs);
    if (APKValue)
      std::printf("%8.2f %7.1f\n", R.PKValueMs, R.CancelLoadMs);
    else
      std::printf("%8s %7s\n", "-", "-");
  };
  line("list form ActionRefresh", S.Qel, true);
  line("QTableView + QSqlQueryModel", S.Qt, false);
  const auto targets = [&](const char* AName, const TResult& R) {
    const double last = R.LastMs / S.Raw.MedianMs, rss = RssMb(R) / valuesMb;
    std::printf(
        "  %s: first screen %.1f <= %.0f ms %s; longest pause %.1f <= %.0f ms %s%s; last row "
        "%.2fx <= %.1fx bare %s; RSS %.2fx <= %.1fx values %s",
        AName, R.FirstMs, kFirstScreenTargetMs, Met(R.FirstMs <= kFirstScreenTargetMs), R.PauseMs,
        kPauseTargetMs, Met(R.PauseMs <= kPauseTargetMs),
        R.PauseMs >= 0.9 * R.LastMs ? " (the whole load is one pause)" : "", last,
        kLastRowTargetRatio, Met(last <= kLastRowTargetRatio), rss, kRssTargetRatio,
        Met(rss <= kRssTargetRatio));
    if (R.CancelLoadMs >= 0)
      std::printf(
          "; cancel to a usable connection: during the load %.1f ms, before the first row %.1f "
          "ms < %.0f ms %s",
          R.CancelLoadMs, R.CancelFirstMs, kCancelTargetMs,
          Met(std::max(R.CancelLoadMs, R.CancelFirstMs) < kCancelTargetMs));
    std::printf("\n");
  };
  std::printf("targets:\n");
  targets("list form", S.Qel);
  targets("Qt", S.Qt);
}

// "10000,100000" into sizes; empty on a malformed list.
std::vector<int> ParseSizes(const std::string& AText) {
  std::vector<int> sizes;
  std::stringstream in(AText);
  std::string item;
  while (std::getline(in, item, ',')) {
    char* end = nullptr;
    const long n = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end || n <= 0 || n > 100000000) return {};
    sizes.push_back(static_cast<int>(n));
  }
  return sizes;
}

// Creates a database per size and prints the edit window's figures.
int RunEditAll(const std::vector<int>& ASizes) {
  const std::string exe = GetModuleFileName();
  for (int rows : ASizes) {
    const std::string dir = qel_bench::MakeTempFolder("qel-editbench-");
    CreateAll(dir, rows);
    std::printf("\n%d rows: %-20s %10s %10s %9s %9s\n", rows, "action", "shows ms", "loaded ms",
                "pause ms", "post ms");
    FILE* pipe = popen(("'" + exe + "' edit '" + dir + "'").c_str(), "r");
    if (!pipe) return 1;
    char line[256];
    bool met = true;
    while (std::fgets(line, sizeof line, pipe)) {
      char name[64];
      double shows = 0, loaded = 0, pause = 0, post = 0;
      if (std::sscanf(line, "%63[^;];%lf;%lf;%lf;%lf", name, &shows, &loaded, &pause, &post) != 5)
        continue;
      std::printf("           %-20s %10.1f %10.1f %9.1f %9.1f\n", name, shows, loaded, pause, post);
      // The list's share: what the data object's post took (a new row's) is the post's.
      if (std::string(name) != "reload as before")
        met = met && shows - post <= kPauseTargetMs && pause <= post + kPauseTargetMs;
    }
    const int status = pclose(pipe);
    std::filesystem::remove_all(dir);
    if (status != 0) return 1;
    std::printf(
        "  targets, the post aside: row shows <= %.0f ms and longest pause <= %.0f ms: %s\n",
        kPauseTargetMs, kPauseTargetMs, Met(met));
    std::fflush(stdout);
  }
  return 0;
}

int RunAll(const std::vector<int>& ASizes) {
  const std::string exe = GetModuleFileName();
  std::vector<TSize> sizes;
  for (int rows : ASizes) {
    TSize& s = sizes.emplace_back();
    if (!RunSize(exe, rows, s)) {
      std::fprintf(stderr, "a way failed at %d rows\n", rows);
      return 1;
    }
    PrintSize(s);
    std::fflush(stdout);
  }
  bool complete = true;
  for (const TSize& s : sizes) complete = complete && s.Qel.Rows == s.Rows && s.Qt.Rows == s.Rows;
  return complete ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  // As in fbFetchBench: freed memory stays with the process, so passes do not measure faults.
  qel_bench::SetAllocatorPolicy();
  const std::string first = argc >= 2 ? argv[1] : "";
  if (argc >= 3 && first == "create") {
    std::filesystem::create_directories(argv[2]);
    CreateAll(argv[2], argc >= 4 ? std::atoi(argv[3]) : kRows);
    return 0;
  }
  if (argc >= 3 && first == "raw") return RunRaw(argv[2]);
  if (first == "--edit") {
    std::vector<int> sizes = {100000, 1000000};
    if (argc >= 4 && std::string(argv[2]) == "--sizes") sizes = ParseSizes(argv[3]);
    if (sizes.empty()) {
      std::fprintf(stderr, "usage: qelListFormBench --edit [--sizes N,N,...]\n");
      return 1;
    }
    return RunEditAll(sizes);
  }
  if (argc >= 3 && first != "--sizes") {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes about window features it lacks, and the note about a
    // missing runtime folder, are noise here.
    qInstallMessageHandler([](QtMsgType AType, const QMessageLogContext&, const QString& AText) {
      if (AType != QtDebugMsg && !AText.startsWith(QLatin1String("This plugin does not support")) &&
          !AText.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        std::fprintf(stderr, "%s\n", AText.toStdString().c_str());
    });
    QApplication app(argc, argv);
    return RunWay(argv[1], argv[2]);
  }
  std::vector<int> sizes = kDefaultSizes;
  if (first == "--sizes") {
    sizes = argc >= 3 ? ParseSizes(argv[2]) : std::vector<int>{};
    if (sizes.empty()) {
      std::fprintf(stderr, "usage: qelListFormBench [--sizes N,N,...]\n");
      return 1;
    }
  } else if (argc >= 2) {
    std::fprintf(stderr, "usage: qelListFormBench [--sizes N,N,...]\n");
    return 1;
  }
  return RunAll(sizes);
}
