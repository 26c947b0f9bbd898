// The data object against the raw client library and Qt, on a copy of the sample database whose
// object list (objDOBase, view "Main": objects joined with their object type and VAT type) holds
// 100,000 generated rows (or as many as --rows says). Every way runs in a process of its own on
// the same database file, so its peak memory is its own; the parent creates the database, starts
// the children and prints the figures side by side with their ratios.
//
//   qelDataObjectBench                 creates the database in a temporary folder, runs all ways
//   qelDataObjectBench --scale         the posting ways on 10,000 and on 1,000,000 rows: per-post
//                                      times of each size and their ratio
//   qelDataObjectBench create <file>   only creates the database
//   qelDataObjectBench all <file>      runs all ways on a database made by "create"
//   qelDataObjectBench <way> <file>    runs one way on an existing database, prints one line
//
// Options, anywhere on the line:
//   --rows N    objects in the database that is created (default 100,000)
//   --posts N   posts per pass of the posting ways (default 10,000; 1,000 with --scale)
//   --post-passes N  passes of the posting ways (default 3; 5 with --scale)
//
// Ways (the time of each is the median of its passes):
//   raw       the OO API: prepare the view's select, fetch every row into a vector of rows,
//             read every value into a checksum
//   qtmodel   Qt's QSqlQueryModel (QIBASE) loading the same select completely (fetchMore)
//   rawpost   the OO API: 10,000 (--posts) inserts (returning the key) each followed by the view's
//             select by that key, both prepared once, in one transaction
//   rawpostnoorder  the same with the select by key without its order-by clause (reference)
//   dofetch   TobjDOBase: Refresh, Next through all rows reading every field's Value
//   docopy    TobjDOBase: Refresh and DataCopyToDataset into a new memory table
//   dopost    TobjDOBase: 10,000 (--posts) times Insert, five fields set, Post, in one outer
//   transaction dopostnoorder  the same with the view's order-by entries removed (reference)
//   docreate  TobjDOBase: creation (definition file found and loaded, select prepared)
//
// The select texts come from the definition itself, so every way runs the statement the data
// object runs.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/qelAppServiceProvider.h"
#include "bench/qelBenchSupport.h"
#include "dal/qelCreateDatabase.h"
#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "dataobject/qelDODefView.h"
#include "dataobject/qelDataObject.h"
#include "dataobject/qelDataObjectDefinition.h"
#include "dataobject/qelDataObjectField.h"
#include "dataobject/qelMemTable.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/OS.h"

#ifdef QEL_BENCH_WITH_QT
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#endif

using namespace qel_bench;
namespace fb = Firebird;

namespace {

constexpr int kFetchPasses = 7;
constexpr int kPostPasses = 3;
// The sizes --scale compares, and its posts per pass: at 10,000 rows 10,000 posts would double
// the table within a pass, so the small size would not be small; 1,000 keep it within 10%.
constexpr int kScaleSmallRows = 10000;
constexpr int kScaleLargeRows = 1000000;
constexpr int kScalePosts = 1000;
constexpr int kScalePostPasses = 5;

// Set from the command line (see the top of the file); the defaults are the figures' sizes.
int gRows = 100000;
int gPosts = 10000;
int gPostPasses = kPostPasses;
constexpr int kCreations = 300;

// The configuration folder with DOD/ and DBScript/ (the sample configuration of the sources).
std::string ConfigFolder() {
  return QEL_BENCH_CONFIG_DIR;
}

// The definition of the sample object list, loaded as the data object loads it.
std::unique_ptr<TqelDataObjectDefinition> LoadDefinition() {
  auto def = std::make_unique<TqelDataObjectDefinition>();
  def->InitDefinition("objDOBase", ConfigFolder() + "/DOD/objDOBase.dod");
  return def;
}

// The select of view "Main" without filters: what Refresh runs.
std::string MainSelect() {
  return LoadDefinition()->SQLSelect();
}

// The select of view "Main" by key with a parameter marker where the data object's re-fetch
// after a post puts the key's literal.
std::string MainSelectByKey() {
  auto def = LoadDefinition();
  def->FilterAdd(def->FilterBuild(def->MainTablePKName(), Variant(std::string("?"))));
  return def->SQLSelect();
}

// The values of the I-th new row, written the same way by every posting way.
struct TNewObject {
  std::string IdType, Number, Name, Description, IdVatType;  // empty: null
};

TNewObject NewObject(int I) {
  static const char* const types[] = {"ART", "DL", "MAT", "LIZ", "INV"};
  static const char* const vatTypes[] = {"", "ERM", "NST", "FREI", "REG", "REG", "REG"};
  char number[32];
  std::snprintf(number, sizeof number, "P-%07d", I);
  TNewObject o;
  o.IdType = types[I % 5];
  o.Number = number;
  o.Name = "Neues Gerät " + std::to_string(I) + ", Größe " + std::to_string(I % 12);
  if (I % 10 != 0)
    o.Description = "Zugang Nr. " + std::to_string(I) + ": geprüft, Übergabe an Lager Süd";
  o.IdVatType = vatTypes[I % 7];
  return o;
}

// --- raw OO API -----------------------------------------------------------------------------

TResult RunRawFetch(const std::string& AFile) {
  const std::string select = MainSelect();
  return RunRaw(AFile, [&](fb::IAttachment* AAtt, fb::ITransaction* ATra) {
    return Measure([&] { return RawFetchRows(AAtt, ATra, select); }, CurrentRssKb(), kFetchPasses);
  });
}

// Writes a text (or null for an empty one) into parameter AIndex of an input message.
void SetTextParam(fb::IMessageMetadata* AMeta, unsigned AIndex, unsigned char* ABuffer,
                  const std::string& AValue) {
  fb::ThrowStatusWrapper st(qel::ibx::Master()->getStatus());
  short isNull = AValue.empty() ? -1 : 0;
  std::memcpy(ABuffer + AMeta->getNullOffset(&st, AIndex), &isNull, sizeof isNull);
  if (isNull) return;
  unsigned short length = static_cast<unsigned short>(AValue.size());
  unsigned char* p = ABuffer + AMeta->getOffset(&st, AIndex);
  std::memcpy(p, &length, sizeof length);
  std::memcpy(p + 2, AValue.data(), AValue.size());
}

// The select by key without its order-by clause: for a single row it orders nothing, but with it
// the engine walks the whole index of the order column to find the one row.
std::string WithoutOrderBy(std::string ASelect) {
  std::size_t pos = ASelect.rfind("\r\norder by ");
  if (pos != std::string::npos) ASelect.erase(pos);
  return ASelect;
}

// gPosts inserts, each followed by the view's select by the key the insert returned, in one
// transaction that is rolled back after the timing (so every pass starts from the same rows).
// Without AOrderBy the select leaves out its order-by clause (for reference).
TResult RunRawPost(const std::string& AFile, bool AOrderBy) {
  const std::string byKey = AOrderBy ? MainSelectByKey() : WithoutOrderBy(MainSelectByKey());
  const char* const insert =
      "insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE)\n"
      "values (?, ?, ?, ?, ?)\nreturning ID";
  return RunRaw(AFile, [&](fb::IAttachment* AAtt, fb::ITransaction*) {
    fb::ThrowStatusWrapper st(qel::ibx::Master()->getStatus());
    TPassTimer timer;
    long long sum = 0;
    long base = CurrentRssKb();
    for (int pass = 0; pass < gPostPasses; ++pass) {
      fb::ITransaction* tra = RawStartTransaction(AAtt);
      timer.Start();
      fb::IStatement* ins = AAtt->prepare(&st, tra, 0, insert, 3, 0);
      fb::IMessageMetadata* insIn = ins->getInputMetadata(&st);
      fb::IMessageMetadata* insOut = ins->getOutputMetadata(&st);
      fb::IStatement* sel =
          AAtt->prepare(&st, tra, 0, byKey.c_str(), 3, fb::IStatement::PREPARE_PREFETCH_METADATA);
      fb::IMessageMetadata* selIn = sel->getInputMetadata(&st);
      fb::IMessageMetadata* selOut = sel->getOutputMetadata(&st);
      const std::vector<TRawColumn> columns = RawColumns(selOut);
      std::vector<uint64_t> insInBuf((insIn->getMessageLength(&st) + 7) / 8);
      std::vector<uint64_t> insOutBuf((insOut->getMessageLength(&st) + 7) / 8);
      std::vector<uint64_t> selInBuf((selIn->getMessageLength(&st) + 7) / 8);
      std::vector<uint64_t> selOutBuf((selOut->getMessageLength(&st) + 7) / 8);
      auto* inB = reinterpret_cast<unsigned char*>(insInBuf.data());
      auto* outB = reinterpret_cast<unsigned char*>(insOutBuf.data());
      auto* keyB = reinterpret_cast<unsigned char*>(selInBuf.data());
      auto* rowB = reinterpret_cast<unsigned char*>(selOutBuf.data());
      const unsigned keyOffset = insOut->getOffset(&st, 0);
      const unsigned selKeyOffset = selIn->getOffset(&st, 0);
      const unsigned selKeyNull = selIn->getNullOffset(&st, 0);
      sum = 0;
      for (int i = 1; i <= gPosts; ++i) {
        const TNewObject o = NewObject(i);
        SetTextParam(insIn, 0, inB, o.IdType);
        SetTextParam(insIn, 1, inB, o.Number);
        SetTextParam(insIn, 2, inB, o.Name);
        SetTextParam(insIn, 3, inB, o.Description);
        SetTextParam(insIn, 4, inB, o.IdVatType);
        ins->execute(&st, tra, insIn, inB, insOut, outB);
        std::memcpy(keyB + selKeyOffset, outB + keyOffset, sizeof(int32_t));
        std::memset(keyB + selKeyNull, 0, sizeof(short));
        // The row as the database holds it, decoded as a fetch decodes it.
        std::vector<TRawRow> rows;
        fb::IResultSet* rs = sel->openCursor(&st, tra, selIn, keyB, selOut, 0);
        while (rs->fetchNext(&st, rowB) == fb::IStatus::RESULT_OK)
          RawDecodeRow(rowB, columns, rows);
        rs->close(&st);
        if (rows.size() != 1) {
          std::fprintf(stderr, "rawpost: the select by key found %zu rows\n", rows.size());
          std::exit(1);
        }
        sum += RawRowsSum(rows) - std::get<int64_t>(rows[0][0]);  // without the drawn key
      }
      selIn->release();
      selOut->release();
      sel->free(&st);
      insIn->release();
      insOut->release();
      ins->free(&st);
      timer.Stop();
      tra->rollback(&st);
    }
    return timer.Result(base, sum);
  });
}

// --- the data object ------------------------------------------------------------------------

// The sample object list as an application declares it: the class name finds objDOBase.dod.
class TobjDOBase : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  using TqelDataObject::TqelDataObject;
};

// The definition folder is found through the registered service provider, as in a program.
void RegisterProvider() {
  RegisterAppServiceProvider(std::make_unique<TqelAppServiceProvider>());
  AppServiceProvider()->SetCfgPath(ConfigFolder());
}

// The names of the active view's fields, in view order.
std::vector<std::string> ViewFieldNames(const TqelDataObject& AObject) {
  std::vector<std::string> names;
  const TqelDODefView& view = *AObject.DODef().ActiveView();
  for (int i = 0; i < view.FieldCount(); ++i) names.push_back(view.Fields(i)->FieldName());
  return names;
}

// Refresh over all rows, then Next through them reading every field's Value by name, as a
// caller of the data object does. ExtraMs is the median of Refresh alone.
TResult RunDataObjectFetch(const std::string& AFile) {
  RegisterProvider();
  std::unique_ptr<TqelDALConnection> c = OpenConnection(AFile);
  std::unique_ptr<TobjDOBase> o = TqelDataObject::Create<TobjDOBase>(*c);
  const std::vector<std::string> names = ViewFieldNames(*o);
  std::vector<double> refreshTimes;
  TResult r = Measure(
      [&] {
        auto start = Clock::now();
        o->Refresh();
        refreshTimes.push_back(Ms(Clock::now() - start));
        long long sum = 0;
        for (bool onRow = !o->Eof(); onRow; onRow = o->Next())
          for (const std::string& name : names) sum += ValueSum(o->FieldByName(name).Value());
        return sum;
      },
      CurrentRssKb(), kFetchPasses);
  r.ExtraMs = Median(refreshTimes);
  return r;
}

// Refresh and DataCopyToDataset into a new memory table: what a list form does.
TResult RunDataObjectCopy(const std::string& AFile) {
  RegisterProvider();
  std::unique_ptr<TqelDALConnection> c = OpenConnection(AFile);
  std::unique_ptr<TobjDOBase> o = TqelDataObject::Create<TobjDOBase>(*c);
  return Measure(
      [&] {
        TqelMemTable table;
        o->Refresh();
        o->DataCopyToDataset(table);
        return static_cast<long long>(table.RecordCount());
      },
      CurrentRssKb(), kFetchPasses);
}

// gPosts times Insert, the five main-table fields set, Post, inside one outer transaction of
// the connection that is rolled back after the timing. Before the timing the object fetches a
// key that does not exist, so the first Insert finds its query open and does not refresh all
// rows.
// Without AOrderBy the view loses its order-by entries first, so the re-fetch runs the select
// of rawpostnoorder (for reference).
TResult RunDataObjectPost(const std::string& AFile, bool AOrderBy) {
  RegisterProvider();
  std::unique_ptr<TqelDALConnection> c = OpenConnection(AFile);
  std::unique_ptr<TobjDOBase> o = TqelDataObject::Create<TobjDOBase>(*c);
  if (!AOrderBy) o->DODef().ActiveView()->OrderByFieldList().Clear();
  const std::vector<std::string> names = ViewFieldNames(*o);
  auto set = [&](const char* AName, const std::string& AValue) {
    if (!AValue.empty()) o->FieldByName(AName).SetValue(Variant(AValue));
  };
  TPassTimer timer;
  long long sum = 0;
  long base = CurrentRssKb();
  for (int pass = 0; pass < gPostPasses; ++pass) {
    o->Fetch(Variant(int32_t{0}), true);
    c->TranStart();
    timer.Start();
    sum = 0;
    for (int i = 1; i <= gPosts; ++i) {
      const TNewObject n = NewObject(i);
      o->Insert();
      set("Obj_ID_Type", n.IdType);
      set("Obj_Number", n.Number);
      set("Obj_Name", n.Name);
      set("Obj_Description", n.Description);
      set("Obj_ID_VATType", n.IdVatType);
      if (!o->Post() || o->RecordCount() != 1) {
        std::fprintf(stderr, "dopost: the post of row %d did not load one row\n", i);
        std::exit(1);
      }
      for (const std::string& name : names)
        if (name != o->PKName()) sum += ValueSum(o->FieldByName(name).Value());
    }
    timer.Stop();
    c->TranRollback(nullptr);
  }
  return timer.Result(base, sum);
}

// The median creation of a data object (finding and loading its definition, building its
// query, fields and edit table, preparing the select) over kCreations, each freed before the
// next; ExtraMs is the median of loading the definition alone (a definition object and
// InitDefinition), in the same process. A creation is too short for the processor clock, so
// the processor time is the mean over all creations, freeing included.
TResult RunDataObjectCreate(const std::string& AFile) {
  RegisterProvider();
  std::unique_ptr<TqelDALConnection> c = OpenConnection(AFile);
  const std::string file = ConfigFolder() + "/DOD/objDOBase.dod";
  const long base = CurrentRssKb();
  std::vector<double> create, load;
  long long sum = 0;
  const double cpuStart = CpuMs();
  for (int i = 0; i < kCreations; ++i) {
    auto start = Clock::now();
    std::unique_ptr<TobjDOBase> o = TqelDataObject::Create<TobjDOBase>(*c);
    create.push_back(Ms(Clock::now() - start));
    sum += o->FieldCount();
  }
  const double cpu = (CpuMs() - cpuStart) / kCreations;
  for (int i = 0; i < kCreations; ++i) {
    auto start = Clock::now();
    TqelDataObjectDefinition def;
    def.InitDefinition("objDOBase", file);
    load.push_back(Ms(Clock::now() - start));
  }
  TResult r;
  r.MedianMs = Median(create);
  r.MinMs = *std::min_element(create.begin(), create.end());
  r.MedianCpuMs = cpu;
  r.ExtraMs = Median(load);
  r.PeakKb = PeakRssKb();
  r.BaseKb = base;
  r.Checksum = sum;
  return r;
}

// --- Qt -------------------------------------------------------------------------------------

#ifdef QEL_BENCH_WITH_QT
// QSqlQueryModel over the view's select, loaded completely, as a list view over it would be.
TResult RunQtModel(const std::string& AFile, int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString select = QString::fromStdString(MainSelect());
  TResult r;
  {
    QSqlDatabase db = OpenQtDatabase(AFile, "bench");
    r = Measure(
        [&] {
          QSqlQueryModel model;
          model.setQuery(QSqlQuery(select, db));
          while (model.canFetchMore()) model.fetchMore();
          return static_cast<long long>(model.rowCount());
        },
        CurrentRssKb(), kFetchPasses);
    db.close();
  }
  QSqlDatabase::removeDatabase("bench");
  return r;
}
#endif

int RunWay(const std::string& AWay, const std::string& AFile, int argc, char** argv) {
  TResult r;
  if (AWay == "raw")
    r = RunRawFetch(AFile);
  else if (AWay == "rawpost")
    r = RunRawPost(AFile, true);
  else if (AWay == "rawpostnoorder")
    r = RunRawPost(AFile, false);
  else if (AWay == "dofetch")
    r = RunDataObjectFetch(AFile);
  else if (AWay == "docopy")
    r = RunDataObjectCopy(AFile);
  else if (AWay == "dopost")
    r = RunDataObjectPost(AFile, true);
  else if (AWay == "dopostnoorder")
    r = RunDataObjectPost(AFile, false);
  else if (AWay == "docreate")
    r = RunDataObjectCreate(AFile);
#ifdef QEL_BENCH_WITH_QT
  else if (AWay == "qtmodel")
    r = RunQtModel(AFile, argc, argv);
#endif
  else {
    std::fprintf(stderr, "unknown way %s\n", AWay.c_str());
    return 1;
  }
  (void)argc;
  (void)argv;
  PrintResult(r);
  return 0;
}

// --- the parent -----------------------------------------------------------------------------

// The sample database from the project's scripts, then generated objects up to ARows in all:
// numbers "G-0000001" on, names of 10 to 100 and descriptions of 10 to 250 characters with
// umlauts (every tenth without), the five object types in turn, and every seventh object
// without VAT type (the left join then yields null).
void CreateDatabase(const std::string& AFile, int ARows) {
  std::unique_ptr<TqelDALConnection> c = SetupConnection(AFile);
  c->Parameters().SetValues("TestDatabaseName", AFile);
  // The script runner writes its log beside each script: it runs copies in a folder of its own,
  // so the sources stay clean.
  const std::string scripts = MakeTempFolder("qel-dobench-cfg-");
  std::filesystem::copy(ConfigFolder() + "/DBScript", scripts + "/DBScript");
  std::ostringstream progress;
  TqelCreateDatabase(*c, scripts, progress).Execute();
  std::filesystem::remove_all(scripts);

  c->Open();
  std::unique_ptr<TqelDALQuery> q = c->DAOQueryCreate();
  q->SetSQL("select count(*) as N from OBJ_OBJECT");
  q->Open();
  const int sample = static_cast<int>(q->DataSet().FieldByName("N")->Value().AsInt64());
  q->Close();
  // One execute block per 200,000 objects, each committed, so that no statement and no
  // transaction grows with the size asked for.
  constexpr int kChunk = 200000;
  for (int from = 1; from <= ARows - sample; from += kChunk) {
    const int to = std::min(from + kChunk - 1, ARows - sample);
    q->SetSQL(
        "set term ^ ;\n"
        "execute block as\n"
        "  declare i integer = " +
        std::to_string(from) +
        ";\n"
        "begin\n"
        "  while (i <= " +
        std::to_string(to) +
        ") do begin\n"
        "    insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values (\n"
        "      decode(mod(:i, 5), 0, 'ART', 1, 'DL', 2, 'MAT', 3, 'LIZ', 'INV'),\n"
        "      'G-' || lpad(:i, 7, '0'),\n"
        "      rpad('Gerät ' || :i || ' ', 10 + mod(:i * 37, 91), 'Schraubendreher Größe '),\n"
        "      iif(mod(:i, 10) = 0, null,\n"
        "        rpad('Beschreibung ' || :i || ': ', 10 + mod(:i * 101, 241),\n"
        "             'Lieferung frei Haus, Zahlung binnen 14 Tagen ohne Abzug. ')),\n"
        "      decode(mod(:i, 7), 0, null, 1, 'ERM', 2, 'NST', 3, 'FREI', 'REG'));\n"
        "    i = i + 1;\n"
        "  end\n"
        "end^\n"
        "set term ; ^\n"
        "commit;\n");
    q->Execute();
  }
  q->SetSQL("select count(*) as N from OBJ_OBJECT");
  q->Open();
  const long long total = q->DataSet().FieldByName("N")->Value().AsInt64();
  q->Close();
  c->Close();
  if (total != ARows) {
    std::fprintf(stderr, "the database holds %lld objects, not %d\n", total, ARows);
    std::exit(1);
  }
  SetAsyncWrites(AFile);
}

struct TWay {
  const char* Name;
  const char* Caption;
};

// Each way next to its peer, so that both meet the machine in much the same state.
const TWay kWays[] = {
    {"raw", "raw OO API: fetch into a vector of rows, read every value"},
    {"dofetch", "data object: Refresh, Next through all rows, every field's Value"},
#ifdef QEL_BENCH_WITH_QT
    {"qtmodel", "Qt QSqlQueryModel (QIBASE), loaded completely"},
#endif
    {"docopy", "data object: Refresh + DataCopyToDataset into a memory table"},
    {"rawpost", "raw OO API: inserts + selects by key, prepared"},
    {"dopost", "data object: Insert, set 5 fields, Post"},
    {"rawpostnoorder", "raw OO API: as rawpost, select by key without order by"},
    {"dopostnoorder", "data object: as dopost, the view without its order by"},
    {"docreate", "data object: creation (median of 300)"},
};

double Ratio(double A, double B) {
  return B > 0 ? A / B : 0;
}

// Runs AWay in a child on AFile with this run's posts and passes; false when it failed.
bool RunChild(const std::string& AWay, const std::string& AFile, TResult& AResult) {
  const std::string way =
      AWay + " --posts " + std::to_string(gPosts) + " --post-passes " + std::to_string(gPostPasses);
  if (ReadChild(GetModuleFileName(), way, AFile, AResult)) return true;
  std::fprintf(stderr, "way %s failed\n", AWay.c_str());
  return false;
}

// Runs every way on the database AFile and prints the figures and the ratios to the targets.
int RunAllWays(const std::string& AFile) {
  std::map<std::string, TResult> results;
  for (const TWay& way : kWays)
    if (!RunChild(way.Name, AFile, results[way.Name])) return 1;
  std::printf("\nposts per pass of the posting ways: %d\n", gPosts);
  std::printf("\n%-14s %9s %9s %9s %8s %8s  %s\n", "way", "wall ms", "min ms", "cpu ms", "peak MB",
              "data MB", "what (wall and cpu: median pass)");
  for (const TWay& way : kWays) {
    const TResult& r = results[way.Name];
    // Creation takes microseconds: three decimals keep it readable in the same columns.
    const char* format = r.MedianMs < 1 ? "%-14s %9.3f %9.3f %9.3f %8.1f %8.1f  %s\n"
                                        : "%-14s %9.1f %9.1f %9.1f %8.1f %8.1f  %s\n";
    std::printf(format, way.Name, r.MedianMs, r.MinMs, r.MedianCpuMs, r.PeakKb / 1024.0,
                (r.PeakKb - r.BaseKb) / 1024.0, way.Caption);
  }
  const TResult& raw = results["raw"];
  const TResult& fetch = results["dofetch"];
  const TResult& copy = results["docopy"];
  const TResult& rawPost = results["rawpost"];
  const TResult& post = results["dopost"];
  const TResult& rawNoOrder = results["rawpostnoorder"];
  const TResult& postNoOrder = results["dopostnoorder"];
  const TResult& create = results["docreate"];
  // Processor time first: on the shared build machine the wall time of a pass mostly says how
  // busy the neighbours were; the fastest pass is the least disturbed one.
  auto times = [](const TResult& A, const TResult& B) {
    std::printf("cpu %.2fx, wall median %.2fx, wall min %.2fx", Ratio(A.MedianCpuMs, B.MedianCpuMs),
                Ratio(A.MedianMs, B.MedianMs), Ratio(A.MinMs, B.MinMs));
  };
  std::printf("\nRefresh + Next, every Value / raw fetch (target <= 1.3x): ");
  times(fetch, raw);
  std::printf("\n  peak memory %.2fx (rows alone %.2fx); Refresh alone %.1f ms\n",
              Ratio(fetch.PeakKb, raw.PeakKb),
              Ratio(fetch.PeakKb - fetch.BaseKb, raw.PeakKb - raw.BaseKb), fetch.ExtraMs);
#ifdef QEL_BENCH_WITH_QT
  const TResult& model = results["qtmodel"];
  std::printf("Refresh + DataCopyToDataset / QSqlQueryModel (target < 1x): ");
  times(copy, model);
  std::printf("\n  peak memory %.2fx\n", Ratio(copy.PeakKb, model.PeakKb));
#endif
  std::printf("%d posts / raw inserts + selects by key (target <= 2.5x): ", gPosts);
  times(post, rawPost);
  std::printf("\n  both without the view's order by: ");
  times(postNoOrder, rawNoOrder);
  std::printf("\n  the order by is %.0f%% of the raw side's cpu time\n",
              100 * (1 - Ratio(rawNoOrder.MedianCpuMs, rawPost.MedianCpuMs)));
  std::printf(
      "Creating a data object: median %.1f us (fastest %.1f us), loading the definition "
      "alone %.1f us (%.0f%%)\n",
      create.MedianMs * 1000, create.MinMs * 1000, create.ExtraMs * 1000,
      100 * Ratio(create.ExtraMs, create.MedianMs));
  bool same = raw.Checksum == fetch.Checksum && copy.Checksum == gRows &&
              rawPost.Checksum == post.Checksum && rawNoOrder.Checksum == post.Checksum &&
              postNoOrder.Checksum == post.Checksum;
#ifdef QEL_BENCH_WITH_QT
  same = same && model.Checksum == gRows;
#endif
  std::printf("checksums: fetch raw %lld, data object %lld; posts raw %lld, data object %lld\n",
              raw.Checksum, fetch.Checksum, rawPost.Checksum, post.Checksum);
  return same ? 0 : 3;
}

int RunAll() {
  const std::string folder = MakeTempFolder("qel-dobench-");
  const std::string file = folder + "/bench.fdb";
  auto start = Clock::now();
  CreateDatabase(file, gRows);
  std::printf("sample database with %d objects created in %.0f ms: %s\n", gRows,
              Ms(Clock::now() - start), file.c_str());
  int result = RunAllWays(file);
  std::filesystem::remove_all(folder);
  return result;
}

// The posting ways on a small and a large table: a post writes one row and reads it back by its
// key, so its cost should not grow with the rows already there. Each size gets a database of
// its own, freed before the next is made; the ratio large / small is given per way.
const char* const kScaleWays[] = {"rawpost", "dopost", "rawpostnoorder"};

int RunScale() {
  const int sizes[] = {kScaleSmallRows, kScaleLargeRows};
  std::map<std::string, TResult> results[2];
  for (int s = 0; s < 2; ++s) {
    const std::string folder = MakeTempFolder("qel-dobench-");
    const std::string file = folder + "/bench.fdb";
    auto start = Clock::now();
    CreateDatabase(file, sizes[s]);
    std::printf("sample database with %d objects created in %.0f ms\n", sizes[s],
                Ms(Clock::now() - start));
    std::fflush(stdout);
    for (const char* way : kScaleWays)
      if (!RunChild(way, file, results[s][way])) return 1;
    std::filesystem::remove_all(folder);
  }
  std::printf("\n%d posts per pass, median of %d passes; ms per post\n", gPosts, gPostPasses);
  std::printf("%-15s %9s %9s %9s   %9s %9s %9s   %s\n", "way", "cpu 10k", "wall 10k", "min 10k",
              "cpu 1M", "wall 1M", "min 1M", "1M / 10k: cpu, wall median, wall min");
  bool same = true;
  for (const char* way : kScaleWays) {
    const TResult& a = results[0][way];
    const TResult& b = results[1][way];
    std::printf("%-15s %9.4f %9.4f %9.4f   %9.4f %9.4f %9.4f   %.2fx, %.2fx, %.2fx\n", way,
                a.MedianCpuMs / gPosts, a.MedianMs / gPosts, a.MinMs / gPosts,
                b.MedianCpuMs / gPosts, b.MedianMs / gPosts, b.MinMs / gPosts,
                Ratio(b.MedianCpuMs, a.MedianCpuMs), Ratio(b.MedianMs, a.MedianMs),
                Ratio(b.MinMs, a.MinMs));
    same = same && a.Checksum == results[0]["dopost"].Checksum &&
           b.Checksum == results[1]["dopost"].Checksum;
  }
  const TResult& small = results[0]["dopost"];
  const TResult& large = results[1]["dopost"];
  const double worst =
      std::max({Ratio(large.MedianCpuMs, small.MedianCpuMs), Ratio(large.MedianMs, small.MedianMs),
                Ratio(large.MinMs, small.MinMs)});
  std::printf("data object post at 1M / at 10k (target <= 1.2x): %s (largest of the three %.2fx)\n",
              worst <= 1.2 ? "met" : "not met", worst);
  std::printf("checksums of the posts %s\n", same ? "agree" : "DIFFER");
  return same ? 0 : 3;
}

// Takes "--rows N", "--posts N", "--post-passes N" and "--scale" out of the arguments, leaving
// the others in order; exits on a malformed count.
bool TakeOptions(int& argc, char** argv) {
  bool scale = false;
  bool postsGiven = false, passesGiven = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    int* target = arg == "--rows"          ? &gRows
                  : arg == "--posts"       ? &gPosts
                  : arg == "--post-passes" ? &gPostPasses
                                           : nullptr;
    if (target) {
      char* end = nullptr;
      const long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
      if (n <= 0 || n > 100000000 || *end) {
        std::fprintf(stderr, "%s needs a positive count\n", arg.c_str());
        std::exit(1);
      }
      *target = static_cast<int>(n);
      postsGiven = postsGiven || target == &gPosts;
      passesGiven = passesGiven || target == &gPostPasses;
      ++i;
    } else if (arg == "--scale")
      scale = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  if (scale && !postsGiven) gPosts = kScalePosts;
  if (scale && !passesGiven) gPostPasses = kScalePostPasses;
  return scale;
}

}  // namespace

QEL_DEFINE_CLASS(TobjDOBase, TqelDataObject, TqelDataObjectClass, TqelDataObject::Make<TobjDOBase>)

int main(int argc, char** argv) {
  SetAllocatorPolicy();
  try {
    if (TakeOptions(argc, argv)) return RunScale();
    if (argc >= 3 && std::string(argv[1]) == "create") {
      CreateDatabase(argv[2], gRows);
      return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "all") return RunAllWays(argv[2]);
    if (argc >= 3) return RunWay(argv[1], argv[2], argc, argv);
    return RunAll();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message().c_str());
    return 1;
  }
}
