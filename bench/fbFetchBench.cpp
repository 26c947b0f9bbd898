// Reading every value of every row of one 100,000-row select on an embedded Firebird database,
// three ways: the raw OO API of the client library into a vector of rows (the limit), Qt's
// QIBASE driver with a forward-only QSqlQuery, and TqelDALQueryFB_IB with Next and its fields.
// Every way runs in a process of its own (so peak memory is its own); the parent creates the
// database, starts the children and prints the figures side by side.
//
//   fbFetchBench                 creates the database in a temporary folder and runs all ways
//   fbFetchBench create <file>   only creates the database (fbBenchDatabase.h)
//   fbFetchBench <way> <file>    runs one way on an existing database and prints one line
//                                (raw, rawstruct, qt, qel, qelcount)
//
// A way reads the result kPasses times; its time is the median pass: prepare, open, fetch and
// decode every row, then read every value (ints, text lengths, days, cents) into a checksum.

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "bench/fbBenchDatabase.h"
#include "dal/qelDALConnectionFB.h"
#include "dal/qelDALQueryFB.h"
#include "platform/db/DataSet.h"
#include "platform/ibx/IBClient.h"
#include "platform/rtl/OS.h"

#ifdef QEL_BENCH_WITH_QT
#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#endif

namespace {

constexpr int kPasses = 5;

const char* const kSelect =
    "select b.ID, b.NAME, b.STREET, b.CITY, b.REMARK, b.CREATED, b.AMOUNT, b.CATEGORY_ID,\n"
    "  c.NAME as CATEGORY_NAME\n"
    "from BUSINESS b\n"
    "join CATEGORY c on c.ID = b.CATEGORY_ID\n"
    "order by b.ID";

// Days between the engine's day 0 (1858-11-17) and the platform's (1899-12-30).
constexpr int kDateOffset = 15018;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration ADuration) {
  return std::chrono::duration<double, std::milli>(ADuration).count();
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long CurrentRssKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

// The figures of one way, printed by the child as one line and read back by the parent.
struct TResult {
  double MedianMs = 0;
  double MinMs = 0;
  long PeakKb = 0;
  long BaseKb = 0;  // resident size after attaching, before the first pass
  long long Checksum = 0;
  double ExtraMs = 0;  // qelcount: median of Open + Last (the fetch RecordCount forces)
};

TResult Measure(const std::function<long long()>& APass, long ABaseKb) {
  TResult r;
  std::vector<double> times;
  for (int i = 0; i < kPasses; ++i) {
    auto start = Clock::now();
    r.Checksum = APass();
    times.push_back(Ms(Clock::now() - start));
  }
  r.MedianMs = Median(times);
  r.MinMs = *std::min_element(times.begin(), times.end());
  r.PeakKb = PeakRssKb();
  r.BaseKb = ABaseKb;
  return r;
}

// --- raw OO API -------------------------------------------------------------------------------

namespace fb = Firebird;

// One value of a generic row: Null, an integer (also NUMERIC as scaled integer, DATE as days),
// or a text.
using TRawValue = std::variant<std::monostate, int64_t, double, std::string>;

struct TRawColumn {
  unsigned Type, Offset, NullOffset;
};

// Attaches, runs APass with the attachment and a transaction, detaches.
TResult RunRaw(const std::string& AFile,
               const std::function<long long(fb::IAttachment*, fb::ITransaction*)>& APass) {
  fb::IMaster* master = qel::ibx::Master();
  fb::ThrowStatusWrapper st(master->getStatus());
  fb::IUtil* util = master->getUtilInterface();
  try {
    fb::IXpbBuilder* dpb = util->getXpbBuilder(&st, fb::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    fb::IAttachment* att = master->getDispatcher()->attachDatabase(
        &st, AFile.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    fb::IXpbBuilder* tpb = util->getXpbBuilder(&st, fb::IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(&st, isc_tpb_read_committed);
    tpb->insertTag(&st, isc_tpb_rec_version);
    tpb->insertTag(&st, isc_tpb_wait);
    fb::ITransaction* tra =
        att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    tpb->dispose();
    TResult r = Measure([&] { return APass(att, tra); }, CurrentRssKb());
    tra->commit(&st);
    att->detach(&st);
    return r;
  } catch (const fb::FbException& e) {
    char buf[1024];
    util->formatStatus(buf, sizeof buf, e.getStatus());
    std::fprintf(stderr, "raw: %s\n", buf);
    std::exit(1);
  }
}

// Prepares kSelect and fetches every row; AOnRow gets the message buffer of each row.
template <class F>
void RawFetch(fb::IAttachment* AAtt, fb::ITransaction* ATra, std::vector<TRawColumn>& AColumns,
              F&& AOnRow) {
  fb::ThrowStatusWrapper st(qel::ibx::Master()->getStatus());
  fb::IStatement* stmt =
      AAtt->prepare(&st, ATra, 0, kSelect, 3, fb::IStatement::PREPARE_PREFETCH_METADATA);
  fb::IMessageMetadata* meta = stmt->getOutputMetadata(&st);
  unsigned count = meta->getCount(&st);
  AColumns.clear();
  for (unsigned i = 0; i < count; ++i)
    AColumns.push_back(
        {meta->getType(&st, i) & ~1u, meta->getOffset(&st, i), meta->getNullOffset(&st, i)});
  std::vector<uint64_t> buffer((meta->getMessageLength(&st) + 7) / 8);
  auto* buf = reinterpret_cast<unsigned char*>(buffer.data());
  fb::IResultSet* rs = stmt->openCursor(&st, ATra, nullptr, nullptr, meta, 0);
  while (rs->fetchNext(&st, buf) == fb::IStatus::RESULT_OK) AOnRow(buf);
  rs->close(&st);
  meta->release();
  stmt->free(&st);
}

template <class T>
T Get(const unsigned char* APos) {
  T v;
  std::memcpy(&v, APos, sizeof v);
  return v;
}

long long RawGenericPass(fb::IAttachment* AAtt, fb::ITransaction* ATra) {
  std::vector<TRawColumn> columns;
  std::vector<std::vector<TRawValue>> rows;
  RawFetch(AAtt, ATra, columns, [&](const unsigned char* buf) {
    std::vector<TRawValue>& row = rows.emplace_back();
    row.reserve(columns.size());
    for (const TRawColumn& c : columns) {
      const unsigned char* p = buf + c.Offset;
      if (Get<short>(buf + c.NullOffset)) {
        row.emplace_back();
        continue;
      }
      switch (c.Type) {
        case SQL_VARYING:
          row.emplace_back(
              std::string(reinterpret_cast<const char*>(p) + 2, Get<unsigned short>(p)));
          break;
        case SQL_LONG:
          row.emplace_back(int64_t{Get<int32_t>(p)});
          break;
        case SQL_INT64:
          row.emplace_back(Get<int64_t>(p));
          break;
        case SQL_TYPE_DATE:
          row.emplace_back(static_cast<double>(Get<ISC_DATE>(p) - kDateOffset));
          break;
        default:
          row.emplace_back();
      }
    }
  });
  long long sum = 0;
  for (const auto& row : rows)
    for (const TRawValue& v : row) {
      if (auto* i = std::get_if<int64_t>(&v))
        sum += *i;
      else if (auto* d = std::get_if<double>(&v))
        sum += static_cast<long long>(*d);
      else if (auto* s = std::get_if<std::string>(&v))
        sum += static_cast<long long>(s->size());
    }
  return sum;
}

// The same rows in a struct made for this one select (for comparison only).
struct TBusinessRow {
  int32_t Id = 0, Created = 0, CategoryId = 0;
  int64_t AmountCents = 0;
  std::string Name, Street, City, Remark, CategoryName;
  uint16_t Nulls = 0;
};

long long RawStructPass(fb::IAttachment* AAtt, fb::ITransaction* ATra) {
  std::vector<TRawColumn> c;
  std::vector<TBusinessRow> rows;
  auto text = [](const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p) + 2, Get<unsigned short>(p));
  };
  RawFetch(AAtt, ATra, c, [&](const unsigned char* buf) {
    TBusinessRow& r = rows.emplace_back();
    for (size_t i = 0; i < c.size(); ++i)
      if (Get<short>(buf + c[i].NullOffset)) r.Nulls |= static_cast<uint16_t>(1u << i);
    r.Id = Get<int32_t>(buf + c[0].Offset);
    r.Name = text(buf + c[1].Offset);
    r.Street = text(buf + c[2].Offset);
    r.City = text(buf + c[3].Offset);
    r.Remark = text(buf + c[4].Offset);
    r.Created = Get<ISC_DATE>(buf + c[5].Offset) - kDateOffset;
    r.AmountCents = Get<int64_t>(buf + c[6].Offset);
    r.CategoryId = Get<int32_t>(buf + c[7].Offset);
    r.CategoryName = text(buf + c[8].Offset);
  });
  long long sum = 0;
  for (const TBusinessRow& r : rows)
    sum += r.Id + r.Created + r.CategoryId + r.AmountCents +
           static_cast<long long>(r.Name.size() + r.Street.size() + r.City.size() +
                                  r.Remark.size() + r.CategoryName.size());
  return sum;
}

// --- this library -----------------------------------------------------------------------------

std::unique_ptr<TqelDALConnection> OpenConnection(const std::string& AFile) {
  std::unique_ptr<TqelDALConnection> c =
      TqelDALConnectionFactory::CreateInstance(nullptr, "Firebird-IB");
  c->Parameters().SetValues("User_Name", "SYSDBA");
  c->Parameters().SetValues("Database", AFile);
  c->Parameters().SetValues("SQLDialect", "3");
  c->Setup();
  c->Open();
  return c;
}

long long ValueSum(const Variant& AValue) {
  switch (AValue.VarType()) {
    case varInteger:
    case varInt64:
      return AValue.AsInt64();
    case varDate:
      return static_cast<long long>(AValue.AsDateTime());
    case varCurrency:
      return AValue.AsCurrency().Scaled / 100;
    case varUString:
      return static_cast<long long>(AValue.AsString().size());
    default:
      return 0;
  }
}

TResult RunQel(const std::string& AFile) {
  std::unique_ptr<TqelDALConnection> c = OpenConnection(AFile);
  std::unique_ptr<TqelDALQuery> q = c->DAOQueryCreate();
  return Measure(
      [&] {
        q->SetSQL(kSelect);
        q->Open();
        TDataSet& ds = q->DataSet();
        std::vector<TField*> fields(ds.Fields().begin(), ds.Fields().end());
        long long sum = 0;
        for (; !ds.Eof(); ds.Next())
          for (TField* f : fields) sum += ValueSum(f->Value());
        q->Close();
        return sum;
      },
      CurrentRssKb());
}

// RecordCount on a fresh result against the fetch it forces (Open + Last), alternating.
TResult RunQelCount(const std::string& AFile) {
  std::unique_ptr<TqelDALConnection> c = OpenConnection(AFile);
  std::unique_ptr<TqelDALQuery> q = c->DAOQueryCreate();
  q->SetSQL(kSelect);
  TResult r;
  r.BaseKb = CurrentRssKb();
  std::vector<double> countTimes, lastTimes;
  for (int i = 0; i < kPasses; ++i) {
    auto start = Clock::now();
    q->Open();
    q->DataSet().Last();
    lastTimes.push_back(Ms(Clock::now() - start));
    q->Close();
    start = Clock::now();
    q->Open();
    r.Checksum = q->RecordCount();
    countTimes.push_back(Ms(Clock::now() - start));
    if (q->DataSet().RecNo() != 1 || !q->DataSet().Bof()) std::exit(2);
    q->Close();
  }
  r.MedianMs = Median(countTimes);
  r.MinMs = *std::min_element(countTimes.begin(), countTimes.end());
  r.ExtraMs = Median(lastTimes);
  r.PeakKb = PeakRssKb();
  return r;
}

// --- Qt ---------------------------------------------------------------------------------------

#ifdef QEL_BENCH_WITH_QT
TResult RunQt(const std::string& AFile, int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TResult r;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "bench");
    db.setDatabaseName(QString::fromStdString(AFile));
    db.setUserName("SYSDBA");
    db.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
    if (!db.open()) {
      std::fprintf(stderr, "qt: %s\n", db.lastError().text().toStdString().c_str());
      std::exit(1);
    }
    const qint64 day0 = QDate(1899, 12, 30).toJulianDay();
    r = Measure(
        [&] {
          QSqlQuery q(db);
          q.setForwardOnly(true);
          if (!q.exec(kSelect)) std::exit(1);
          long long sum = 0;
          while (q.next()) {
            for (int i = 0; i < 9; ++i) {
              QVariant v = q.value(i);
              if (v.isNull()) continue;
              switch (v.typeId()) {
                case QMetaType::QString:
                  sum += v.toString().size();
                  break;
                case QMetaType::QDate:
                  sum += v.toDate().toJulianDay() - day0;
                  break;
                case QMetaType::Double:
                  sum += std::llround(v.toDouble() * 100);
                  break;
                default:
                  sum += v.toLongLong();
              }
            }
          }
          return sum;
        },
        CurrentRssKb());
    db.close();
  }
  QSqlDatabase::removeDatabase("bench");
  return r;
}
#endif

int RunWay(const std::string& AWay, const std::string& AFile, int argc, char** argv) {
  TResult r;
  if (AWay == "raw")
    r = RunRaw(AFile, RawGenericPass);
  else if (AWay == "rawstruct")
    r = RunRaw(AFile, RawStructPass);
  else if (AWay == "qel")
    r = RunQel(AFile);
  else if (AWay == "qelcount")
    r = RunQelCount(AFile);
#ifdef QEL_BENCH_WITH_QT
  else if (AWay == "qt")
    r = RunQt(AFile, argc, argv);
#endif
  else {
    std::fprintf(stderr, "unknown way %s\n", AWay.c_str());
    return 1;
  }
  (void)argc;
  (void)argv;
  std::printf("%.3f %.3f %ld %ld %lld %.3f\n", r.MedianMs, r.MinMs, r.PeakKb, r.BaseKb, r.Checksum,
              r.ExtraMs);
  return 0;
}

// --- the parent -------------------------------------------------------------------------------

bool ReadChild(const std::string& AExe, const std::string& AWay, const std::string& AFile,
               TResult& AResult) {
  std::string command = "'" + AExe + "' " + AWay + " '" + AFile + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  int n = std::fscanf(pipe, "%lf %lf %ld %ld %lld %lf", &AResult.MedianMs, &AResult.MinMs,
                      &AResult.PeakKb, &AResult.BaseKb, &AResult.Checksum, &AResult.ExtraMs);
  return pclose(pipe) == 0 && n == 6;
}

int RunAll() {
  std::string pattern = GetTempDirectory() + "qel-fbbench-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  std::string file = pattern + "/bench.fdb";
  auto start = Clock::now();
  CreateBenchDatabase(file);
  std::printf("database of %d rows created in %.0f ms: %s\n", kRows, Ms(Clock::now() - start),
              file.c_str());

  std::vector<std::string> ways = {"raw", "rawstruct", "qel", "qelcount"};
#ifdef QEL_BENCH_WITH_QT
  ways.insert(ways.begin() + 2, "qt");
#endif
  std::map<std::string, TResult> results;
  std::string exe = GetModuleFileName();
  for (const std::string& way : ways) {
    if (!ReadChild(exe, way, file, results[way])) {
      std::fprintf(stderr, "way %s failed\n", way.c_str());
      return 1;
    }
  }
  std::filesystem::remove_all(pattern);

  const TResult& raw = results["raw"];
  std::printf("\n%-10s %10s %10s %10s %10s %10s %8s %8s\n", "way", "median ms", "min ms", "peak MB",
              "base MB", "data MB", "time/raw", "mem/raw");
  for (const std::string& way : ways) {
    if (way == "qelcount") continue;
    const TResult& r = results[way];
    std::printf("%-10s %10.1f %10.1f %10.1f %10.1f %10.1f %8.2f %8.2f\n", way.c_str(), r.MedianMs,
                r.MinMs, r.PeakKb / 1024.0, r.BaseKb / 1024.0, (r.PeakKb - r.BaseKb) / 1024.0,
                r.MedianMs / raw.MedianMs, static_cast<double>(r.PeakKb) / raw.PeakKb);
  }
  const TResult& count = results["qelcount"];
  std::printf(
      "\nOpen + RecordCount: %.1f ms; Open + Last (the fetch it forces): %.1f ms; "
      "ratio %.2f\n",
      count.MedianMs, count.ExtraMs, count.MedianMs / count.ExtraMs);
  std::printf("checksums: raw %lld, rawstruct %lld, qel %lld (Qt counts UTF-16 characters)\n",
              raw.Checksum, results["rawstruct"].Checksum, results["qel"].Checksum);
  bool same = raw.Checksum == results["rawstruct"].Checksum &&
              raw.Checksum == results["qel"].Checksum && count.Checksum == kRows;
  return same ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  // The same allocator policy for every way: freed rows stay with the process between passes.
  // Otherwise glibc hands the heap back after a pass or not, depending on what happens to lie
  // at its top, and a pass pays for faulting the memory in again; that measures the
  // allocator's luck, not the fetching.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  if (argc >= 3 && std::string(argv[1]) == "create") {
    CreateBenchDatabase(argv[2]);
    return 0;
  }
  if (argc >= 3) return RunWay(argv[1], argv[2], argc, argv);
  return RunAll();
}
