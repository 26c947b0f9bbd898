// The data object against the raw client library and Qt, on a copy of the sample database whose
// object list (objDOBase, view "Main": objects joined with their object type and VAT type) holds
// 100,000 generated rows. Every way runs in a process of its own on the same database file, so
// its peak memory is its own; the parent creates the database, starts the children and prints
// the figures side by side with their ratios.
//
//   qelDataObjectBench                 creates the database in a temporary folder, runs all ways
//   qelDataObjectBench create <file>   only creates the database
//   qelDataObjectBench <way> <file>    runs one way on an existing database, prints one line
//
// Ways (the time of each is the median of its passes):
//   raw       the OO API: prepare the view's select, fetch every row into a vector of rows,
//             read every value into a checksum
//   qtmodel   Qt's QSqlQueryModel (QIBASE) loading the same select completely (fetchMore)
//   rawpost   the OO API: 10,000 inserts (returning the key) each followed by the view's
//             select by that key, both prepared once, in one transaction
//   rawpostnoorder  the same with the select by key without its order-by clause (reference)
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
#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "dataobject/qelDataObjectDefinition.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/OS.h"
#include "verifier/vrfCreateDatabase.h"

#ifdef QEL_BENCH_WITH_QT
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#endif

using namespace qel_bench;
namespace fb = Firebird;

namespace {

constexpr int kRows = 100000;
constexpr int kFetchPasses = 5;
constexpr int kPosts = 10000;
constexpr int kPostPasses = 3;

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

// 10,000 inserts, each followed by the view's select by the key the insert returned, in one
// transaction that is rolled back after the timing (so every pass starts from the same rows).
// Without AOrderBy the select leaves out its order-by clause (for reference).
TResult RunRawPost(const std::string& AFile, bool AOrderBy) {
  const std::string byKey = AOrderBy ? MainSelectByKey() : WithoutOrderBy(MainSelectByKey());
  const char* const insert =
      "insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE)\n"
      "values (?, ?, ?, ?, ?)\nreturning ID";
  return RunRaw(AFile, [&](fb::IAttachment* AAtt, fb::ITransaction*) {
    fb::ThrowStatusWrapper st(qel::ibx::Master()->getStatus());
    std::vector<double> times;
    long long sum = 0;
    long base = CurrentRssKb();
    for (int pass = 0; pass < kPostPasses; ++pass) {
      fb::ITransaction* tra = RawStartTransaction(AAtt);
      auto start = Clock::now();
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
      for (int i = 1; i <= kPosts; ++i) {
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
      times.push_back(Ms(Clock::now() - start));
      tra->rollback(&st);
    }
    TResult r;
    r.MedianMs = Median(times);
    r.MinMs = *std::min_element(times.begin(), times.end());
    r.PeakKb = PeakRssKb();
    r.BaseKb = base;
    r.Checksum = sum;
    return r;
  });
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

// Switches the database's synchronous writes off (stored in its header). Posting then measures
// the client and the engine, not how long the shared disk of the build machine takes to sync a
// page the engine evicts from its cache; every way runs on the same file with the same setting.
void SetAsyncWrites(const std::string& AFile) {
  fb::IMaster* master = qel::ibx::Master();
  fb::ThrowStatusWrapper st(master->getStatus());
  fb::IXpbBuilder* dpb =
      master->getUtilInterface()->getXpbBuilder(&st, fb::IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
  dpb->insertInt(&st, isc_dpb_force_write, 0);
  fb::IAttachment* att = master->getDispatcher()->attachDatabase(
      &st, AFile.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
  dpb->dispose();
  att->detach(&st);
}

// The sample database from the project's scripts, then generated objects up to kRows in all:
// numbers "G-0000001" on, names of 10 to 100 and descriptions of 10 to 250 characters with
// umlauts (every tenth without), the five object types in turn, and every seventh object
// without VAT type (the left join then yields null).
void CreateDatabase(const std::string& AFile) {
  std::unique_ptr<TqelDALConnection> c = SetupConnection(AFile);
  c->Parameters().SetValues("TestDatabaseName", AFile);
  std::ostringstream progress;
  TvrfCreateDatabase(*c, ConfigFolder(), progress).Execute();

  c->Open();
  std::unique_ptr<TqelDALQuery> q = c->DAOQueryCreate();
  q->SetSQL("select count(*) as N from OBJ_OBJECT");
  q->Open();
  const int sample = static_cast<int>(q->DataSet().FieldByName("N")->Value().AsInt64());
  q->Close();
  q->SetSQL(
      "set term ^ ;\n"
      "execute block as\n"
      "  declare i integer = 1;\n"
      "begin\n"
      "  while (i <= " +
      std::to_string(kRows - sample) +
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
  q->SetSQL("select count(*) as N from OBJ_OBJECT");
  q->Open();
  const long long total = q->DataSet().FieldByName("N")->Value().AsInt64();
  q->Close();
  c->Close();
  if (total != kRows) {
    std::fprintf(stderr, "the database holds %lld objects, not %d\n", total, kRows);
    std::exit(1);
  }
  SetAsyncWrites(AFile);
}

struct TWay {
  const char* Name;
  const char* Caption;
};

int RunAll() {
  std::string folder = MakeTempFolder("qel-dobench-");
  std::string file = folder + "/bench.fdb";
  auto start = Clock::now();
  CreateDatabase(file);
  std::printf("sample database with %d objects created in %.0f ms: %s\n", kRows,
              Ms(Clock::now() - start), file.c_str());

  std::vector<TWay> ways = {{"raw", "raw OO API fetch into a vector of rows"},
                            {"rawpost", "raw OO API, 10,000 inserts + selects by key"},
                            {"rawpostnoorder", "the same, select by key without order by"}};
#ifdef QEL_BENCH_WITH_QT
  ways.push_back({"qtmodel", "Qt QSqlQueryModel (QIBASE), loaded completely"});
#endif
  std::map<std::string, TResult> results;
  std::string exe = GetModuleFileName();
  for (const TWay& way : ways) {
    if (!ReadChild(exe, way.Name, file, results[way.Name])) {
      std::fprintf(stderr, "way %s failed\n", way.Name);
      return 1;
    }
  }
  std::filesystem::remove_all(folder);

  std::printf("\n%-10s %10s %10s %10s %10s %10s  %s\n", "way", "median ms", "min ms", "peak MB",
              "base MB", "data MB", "what");
  for (const TWay& way : ways) {
    const TResult& r = results[way.Name];
    std::printf("%-14s %10.1f %10.1f %10.1f %10.1f %10.1f  %s\n", way.Name, r.MedianMs, r.MinMs,
                r.PeakKb / 1024.0, r.BaseKb / 1024.0, (r.PeakKb - r.BaseKb) / 1024.0, way.Caption);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  SetAllocatorPolicy();
  try {
    if (argc >= 3 && std::string(argv[1]) == "create") {
      CreateDatabase(argv[2]);
      return 0;
    }
    if (argc >= 3) return RunWay(argv[1], argv[2], argc, argv);
    return RunAll();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message().c_str());
    return 1;
  }
}
