// A data-object list form over 100,000 rows against Qt's own way of showing the same select: a
// QTableView over a QSqlQueryModel on the QIBASE driver with every row fetched. Each way runs in
// a process of its own on the offscreen platform (so its peak memory is its own); the parent
// creates the database (fbBenchDatabase.h) and the definition file, starts the children and
// prints the figures side by side.
//
//   qelListFormBench               creates the database in a temporary folder and runs both ways
//   qelListFormBench create <dir>  only creates the database and configuration in <dir>
//   qelListFormBench <way> <dir>   runs one way (qel, qt) on the database and configuration in
//                                  <dir> and prints one line
//
// Figures per way: the load (qel: ActionRefresh, which loads, moves into the memory table and
// rebuilds the grid; qt: setQuery and fetchMore until the model holds every row), each followed
// by one synchronous paint of the visible cells, as the median of kPasses; the peak resident
// memory above what the shown, empty window used; one screen of cells painted again (median of
// kPaints); and for the list form, writing PKValue with the last row's key (median of kPasses).

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTableView>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appdb/qelAppServiceProviderDB.h"
#include "bench/fbBenchDatabase.h"
#include "dal/qelDALConnection.h"
#include "forms/qelErrorDisplay.h"
#include "forms/qelFCommonDOList.h"
#include "forms/qelVirtualTreeview.h"
#include "platform/rtl/OS.h"

namespace {

constexpr int kPasses = 5;
constexpr int kPaints = 20;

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

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration ADuration) {
  return std::chrono::duration<double, std::milli>(ADuration).count();
}

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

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

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// What one way measured.
struct TResult {
  double LoadMs = 0;
  double PaintMs = 0;
  double PKValueMs = 0;
  long BaseKb = 0;  // peak before the first load: the shown, empty window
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

}  // namespace

QEL_DEFINE_CLASS(TbnchDOBusiness, TqelDataObject, TqelDataObjectClass,
                 TqelDataObject::Make<TbnchDOBusiness>)
QEL_DEFINE_CLASS(TfrmBusinessList, TqelFrmCommonDOList, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmBusinessList>)

namespace {

TResult RunQel(const std::string& ADir) {
  // Errors must end the run, not wait in a message box nobody sees.
  SetErrorDisplayHandler([](const std::exception& AError) {
    std::fprintf(stderr, "qel: %s\n", AError.what());
    std::exit(1);
  });
  auto provider = std::make_unique<TqelAppServiceProviderDB>();
  provider->SetCfgPath(ADir + "/Config");
  provider->InitMainConnection();
  provider->Connection()->Open();
  RegisterAppServiceProvider(std::move(provider));
  TResult r;
  {
    auto list = TfrmCommon::Create<TfrmBusinessList>();
    ShowAndSettle(*list);
    r.BaseKb = PeakRssKb();
    TqelVirtualTreeview* grid = list->Grid();
    r.LoadMs = MedianMs(kPasses, [&] {
      list->ActionRefresh();
      grid->viewport()->repaint();
    });
    r.PeakKb = PeakRssKb();
    r.Rows = grid->NodeCount();
    r.PaintMs = MedianMs(kPaints, [&] { grid->viewport()->repaint(); });
    const Variant first = *list->NodeKey(0);
    const Variant last = *list->NodeKey(r.Rows - 1);
    std::vector<double> times;
    for (int i = 0; i < kPasses; ++i) {
      list->SetPKValue(first);
      const auto start = Clock::now();
      list->SetPKValue(last);
      times.push_back(Ms(Clock::now() - start));
      if (list->Grid()->FocusedNode() != r.Rows - 1) std::exit(2);
    }
    r.PKValueMs = Median(times);
  }
  AppServiceProviderDB()->Connection()->Close();
  RegisterAppServiceProvider(nullptr);
  return r;
}

// --- Qt's table view --------------------------------------------------------------------------

TResult RunQt(const std::string& ADir) {
  TResult r;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "bench");
    db.setDatabaseName(QString::fromStdString(ADir + "/bench.fdb"));
    db.setUserName("SYSDBA");
    db.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
    if (!db.open()) {
      std::fprintf(stderr, "qt: %s\n", db.lastError().text().toStdString().c_str());
      std::exit(1);
    }
    {
      QSqlQueryModel model;
      QTableView view;
      view.setModel(&model);
      ShowAndSettle(view);
      r.BaseKb = PeakRssKb();
      r.LoadMs = MedianMs(kPasses, [&] {
        model.setQuery(QString::fromUtf8(kSelect), db);
        while (model.canFetchMore()) model.fetchMore();
        view.viewport()->repaint();
      });
      if (model.lastError().isValid()) {
        std::fprintf(stderr, "qt: %s\n", model.lastError().text().toStdString().c_str());
        std::exit(1);
      }
      r.PeakKb = PeakRssKb();
      r.Rows = model.rowCount();
      r.PaintMs = MedianMs(kPaints, [&] { view.viewport()->repaint(); });
    }
    db.close();
  }
  QSqlDatabase::removeDatabase("bench");
  return r;
}

int RunWay(const std::string& AWay, const std::string& ADir) {
  TResult r;
  if (AWay == "qel")
    r = RunQel(ADir);
  else if (AWay == "qt")
    r = RunQt(ADir);
  else {
    std::fprintf(stderr, "unknown way %s\n", AWay.c_str());
    return 1;
  }
  std::printf("%.3f %.3f %.3f %ld %ld %d\n", r.LoadMs, r.PaintMs, r.PKValueMs, r.BaseKb, r.PeakKb,
              r.Rows);
  return 0;
}

// --- the parent -------------------------------------------------------------------------------

bool ReadChild(const std::string& AExe, const std::string& AWay, const std::string& ADir,
               TResult& AResult) {
  const std::string command = "'" + AExe + "' " + AWay + " '" + ADir + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  const int n = std::fscanf(pipe, "%lf %lf %lf %ld %ld %d", &AResult.LoadMs, &AResult.PaintMs,
                            &AResult.PKValueMs, &AResult.BaseKb, &AResult.PeakKb, &AResult.Rows);
  return pclose(pipe) == 0 && n == 6;
}

// The database and the configuration (definition file, INI file) in ADir.
void CreateAll(const std::string& ADir) {
  const std::string file = ADir + "/bench.fdb";
  CreateBenchDatabase(file);
  std::filesystem::create_directories(ADir + "/Config/DOD");
  SaveStringToFile(ADir + "/Config/DOD/bnchDOBusiness.dod", kDefinition);
  SaveStringToFile(ADir + "/Config/AppConfig.ini",
                   "[App-Standard]\nConnectionMain=Bench\n[Bench]\nConnectionType=Firebird-IB\n"
                   "User_Name=SYSDBA\nSQLDialect=3\nDatabase=" +
                       file + "\n");
}

int RunAll() {
  std::string pattern = GetTempDirectory() + "qel-listbench-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string dir = pattern;
  const std::string file = dir + "/bench.fdb";
  const auto start = Clock::now();
  CreateAll(dir);
  std::printf("database of %d rows created in %.0f ms: %s\n", kRows, Ms(Clock::now() - start),
              file.c_str());

  const std::string exe = GetModuleFileName();
  TResult qel, qt;
  const bool ok = ReadChild(exe, "qel", dir, qel) && ReadChild(exe, "qt", dir, qt);
  std::filesystem::remove_all(dir);
  if (!ok) {
    std::fprintf(stderr, "a way failed\n");
    return 1;
  }
  std::printf("\n%-34s %8s %10s %10s %10s %10s\n", "way", "rows", "load ms", "data MB", "paint ms",
              "PKValue ms");
  const auto line = [](const char* AName, const TResult& R, bool APKValue) {
    std::printf("%-34s %8d %10.1f %10.1f %10.2f ", AName, R.Rows, R.LoadMs,
                (R.PeakKb - R.BaseKb) / 1024.0, R.PaintMs);
    if (APKValue)
      std::printf("%10.2f\n", R.PKValueMs);
    else
      std::printf("%10s\n", "-");
  };
  line("list form ActionRefresh", qel, true);
  line("QTableView + QSqlQueryModel", qt, false);
  const bool faster = qel.LoadMs < qt.LoadMs;
  const bool smaller = qel.PeakKb - qel.BaseKb < qt.PeakKb - qt.BaseKb;
  std::printf(
      "\nload: %.2fx of Qt's (%s); memory: %.2fx of Qt's (%s); paint %.2f ms (%s); "
      "PKValue %.2f ms (%s)\n",
      qel.LoadMs / qt.LoadMs, faster ? "faster" : "NOT faster",
      static_cast<double>(qel.PeakKb - qel.BaseKb) / (qt.PeakKb - qt.BaseKb),
      smaller ? "less" : "NOT less", qel.PaintMs, qel.PaintMs < 5 ? "< 5 ms" : "NOT < 5 ms",
      qel.PKValueMs, qel.PKValueMs < 50 ? "< 50 ms" : "NOT < 50 ms");
  return qel.Rows == kRows && qt.Rows == kRows ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  // As in fbFetchBench: freed memory stays with the process, so passes do not measure faults.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  if (argc >= 3 && std::string(argv[1]) == "create") {
    std::filesystem::create_directories(argv[2]);
    CreateAll(argv[2]);
    return 0;
  }
  if (argc >= 3) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes about window features it lacks are noise here.
    qInstallMessageHandler([](QtMsgType AType, const QMessageLogContext&, const QString& AText) {
      if (AType != QtDebugMsg && !AText.startsWith(QLatin1String("This plugin does not support")))
        std::fprintf(stderr, "%s\n", AText.toStdString().c_str());
    });
    QApplication app(argc, argv);
    return RunWay(argv[1], argv[2]);
  }
  return RunAll();
}
