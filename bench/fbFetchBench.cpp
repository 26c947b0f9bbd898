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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/fbBenchDatabase.h"
#include "bench/qelBenchSupport.h"
#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/OS.h"

#ifdef QEL_BENCH_WITH_QT
#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#endif

using namespace qel_bench;

namespace {

constexpr int kPasses = 5;

const char* const kSelect =
    "select b.ID, b.NAME, b.STREET, b.CITY, b.REMARK, b.CREATED, b.AMOUNT, b.CATEGORY_ID,\n"
    "  c.NAME as CATEGORY_NAME\n"
    "from BUSINESS b\n"
    "join CATEGORY c on c.ID = b.CATEGORY_ID\n"
    "order by b.ID";

// --- raw OO API -------------------------------------------------------------------------------

namespace fb = Firebird;

template <class T>
T Get(const unsigned char* APos) {
  T v;
  std::memcpy(&v, APos, sizeof v);
  return v;
}

TResult RunRawPasses(const std::string& AFile,
                     const std::function<long long(fb::IAttachment*, fb::ITransaction*)>& APass) {
  return RunRaw(AFile, [&](fb::IAttachment* AAtt, fb::ITransaction* ATra) {
    return Measure([&] { return APass(AAtt, ATra); }, CurrentRssKb(), kPasses);
  });
}

long long RawGenericPass(fb::IAttachment* AAtt, fb::ITransaction* ATra) {
  return RawFetchRows(AAtt, ATra, kSelect);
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
  RawFetch(AAtt, ATra, kSelect, c, [&](const unsigned char* buf) {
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
      CurrentRssKb(), kPasses);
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
    QSqlDatabase db = OpenQtDatabase(AFile, "bench");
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
        CurrentRssKb(), kPasses);
    db.close();
  }
  QSqlDatabase::removeDatabase("bench");
  return r;
}
#endif

int RunWay(const std::string& AWay, const std::string& AFile, int argc, char** argv) {
  TResult r;
  if (AWay == "raw")
    r = RunRawPasses(AFile, RawGenericPass);
  else if (AWay == "rawstruct")
    r = RunRawPasses(AFile, RawStructPass);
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
  PrintResult(r);
  return 0;
}

// --- the parent -------------------------------------------------------------------------------

int RunAll() {
  std::string pattern = MakeTempFolder("qel-fbbench-");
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
  SetAllocatorPolicy();
  if (argc >= 3 && std::string(argv[1]) == "create") {
    CreateBenchDatabase(argv[2]);
    return 0;
  }
  if (argc >= 3) return RunWay(argv[1], argv[2], argc, argv);
  return RunAll();
}
