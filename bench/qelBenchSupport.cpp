/*
 * Measures one way of reading a Firebird database and carries its figures from a child process to
 * the parent. In the child, Measure runs the passes through TPassTimer, whose Result becomes the
 * TResult that PrintResult writes as one line; in the parent, ReadChild starts that child and
 * parses the line. The raw path goes from RunRaw, which owns the attachment and transaction,
 * through RawFetch to RawDecodeRow and RawRowsSum. ValueSum applies matching units to the
 * library's values, so the checksums can be compared.
 */
#include "bench/qelBenchSupport.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dal/qelDALConnectionFB.h"
#include "platform/rtl/OS.h"

#ifdef QEL_BENCH_WITH_QT
#include <QSqlDatabase>
#include <QSqlError>
#endif

namespace fb = Firebird;

namespace qel_bench {

double Ms(Clock::duration ADuration) {
  return std::chrono::duration<double, std::milli>(ADuration).count();
}

// The high-water mark of the whole process, in kilobytes on Linux. It never falls, so memory freed
// before the call still counts.
long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The second field of statm is the resident size in pages: 250 pages of 4096 bytes give 250 * 4 =
// 1000 KB. The result is 0 if the file cannot be opened or parsed.
long CurrentRssKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Sorts its own copy, so the caller's order stays as it was. Needs at least one value; an even
// count yields the upper middle one, for example the third smallest of four.
double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

void SetAllocatorPolicy() {
  // Free memory at the top of the heap is kept until it exceeds 1 GiB, so later passes can reuse
  // pages instead of faulting them in again.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
}

// User plus system time of all threads in the process, so it can exceed the wall time.
double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& ATime) { return ATime.tv_sec * 1000.0 + ATime.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The wall clock is read last here and first in Stop, which keeps the cost of getrusage out of the
// wall time.
void TPassTimer::Start() {
  FCpuStart = CpuMs();
  FStart = Clock::now();
}

void TPassTimer::Stop() {
  FWall.push_back(Ms(Clock::now() - FStart));
  FCpu.push_back(CpuMs() - FCpuStart);
}

// Needs at least one finished Start and Stop pair, because the median and minimum read from the
// lists. The peak is taken now, so call this after the last pass. ExtraMs is left to the caller.
TResult TPassTimer::Result(long ABaseKb, long long AChecksum) const {
  TResult r;
  r.MedianMs = Median(FWall);
  r.MinMs = *std::min_element(FWall.begin(), FWall.end());
  r.MedianCpuMs = Median(FCpu);
  r.PeakKb = PeakRssKb();
  r.BaseKb = ABaseKb;
  r.Checksum = AChecksum;
  return r;
}

// Returns the checksum of the last pass; the passes are not compared with each other. APasses must
// be at least 1.
TResult Measure(const std::function<long long()>& APass, long ABaseKb, int APasses) {
  TPassTimer timer;
  long long checksum = 0;
  for (int i = 0; i < APasses; ++i) {
    timer.Start();
    checksum = APass();
    timer.Stop();
  }
  return timer.Result(ABaseKb, checksum);
}

// The seven fields and their order must match the fscanf in ReadChild, which reads from the start
// of the child's standard output.
void PrintResult(const TResult& AResult) {
  std::printf("%.3f %.3f %.3f %ld %ld %lld %.3f\n", AResult.MedianMs, AResult.MinMs,
              AResult.MedianCpuMs, AResult.PeakKb, AResult.BaseKb, AResult.Checksum,
              AResult.ExtraMs);
}

bool ReadChild(const std::string& AExe, const std::string& AWay, const std::string& AFile,
               TResult& AResult) {
  std::string command = "'" + AExe + "' " + AWay + " '" + AFile + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  int n = std::fscanf(pipe, "%lf %lf %lf %ld %ld %lld %lf", &AResult.MedianMs, &AResult.MinMs,
                      &AResult.MedianCpuMs, &AResult.PeakKb, &AResult.BaseKb, &AResult.Checksum,
                      &AResult.ExtraMs);
  // pclose waits for the child and yields its exit status. Both tests are needed: a child may
  // print figures and still fail, or end normally with too few. After a false result AResult may
  // be partly filled.
  return pclose(pipe) == 0 && n == 7;
}

std::string MakeTempFolder(const std::string& APrefix) {
  std::string pattern = GetTempDirectory() + APrefix + "XXXXXX";
  // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return pattern;
}

// --- raw OO API -----------------------------------------------------------------------------

namespace {

// Copies the bytes because a column's offset in the message need not suit a direct read through a
// T pointer.
template <class T>
T Get(const unsigned char* APos) {
  T v;
  std::memcpy(&v, APos, sizeof v);
  return v;
}

}  // namespace

std::vector<TRawColumn> RawColumns(fb::IMessageMetadata* AMeta) {
  fb::ThrowStatusWrapper st(qel::ibx::Master()->getStatus());
  std::vector<TRawColumn> columns;
  unsigned count = AMeta->getCount(&st);
  // The lowest bit of a type marks a nullable column. Clearing it turns 449 into 448
  // (SQL_VARYING), so one case in RawDecodeRow serves both forms.
  for (unsigned i = 0; i < count; ++i)
    columns.push_back(
        {AMeta->getType(&st, i) & ~1u, AMeta->getOffset(&st, i), AMeta->getNullOffset(&st, i)});
  return columns;
}

// Adds one value per column, a default one for null or an unhandled type, so positions in the row
// match AColumns. Everything is copied, as RawFetch overwrites the buffer with the next row.
void RawDecodeRow(const unsigned char* ABuffer, const std::vector<TRawColumn>& AColumns,
                  std::vector<TRawRow>& ARows) {
  TRawRow& row = ARows.emplace_back();
  row.reserve(AColumns.size());
  for (const TRawColumn& c : AColumns) {
    const unsigned char* p = ABuffer + c.Offset;
    if (Get<short>(ABuffer + c.NullOffset)) {
      row.emplace_back();
      continue;
    }
    switch (c.Type) {
      case SQL_VARYING:
        // A varying text starts with a two-byte length in bytes and has no terminator: "Müller" in
        // UTF-8 is the length 7 followed by 7 bytes.
        row.emplace_back(std::string(reinterpret_cast<const char*>(p) + 2, Get<unsigned short>(p)));
        break;
      case SQL_SHORT:
        row.emplace_back(int64_t{Get<int16_t>(p)});
        break;
      case SQL_LONG:
        row.emplace_back(int64_t{Get<int32_t>(p)});
        break;
      case SQL_INT64:
        // A numeric(15,2) arrives as its scaled integer, so 79.19 is stored as 7919, already in
        // cents.
        row.emplace_back(Get<int64_t>(p));
        break;
      case SQL_DOUBLE:
        row.emplace_back(Get<double>(p));
        break;
      case SQL_TYPE_DATE:
        row.emplace_back(static_cast<double>(Get<ISC_DATE>(p) - kDateOffset));
        break;
      default:
        row.emplace_back();
    }
  }
}

long long RawRowsSum(const std::vector<TRawRow>& ARows) {
  long long sum = 0;
  for (const TRawRow& row : ARows)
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

// The caller owns the result and must end it, as RunRaw does with commit. The parameter block is
// disposed only after the start, since getBuffer points into it.
fb::ITransaction* RawStartTransaction(fb::IAttachment* AAtt) {
  fb::ThrowStatusWrapper st(qel::ibx::Master()->getStatus());
  fb::IXpbBuilder* tpb =
      qel::ibx::Master()->getUtilInterface()->getXpbBuilder(&st, fb::IXpbBuilder::TPB, nullptr, 0);
  tpb->insertTag(&st, isc_tpb_read_committed);
  tpb->insertTag(&st, isc_tpb_rec_version);
  tpb->insertTag(&st, isc_tpb_wait);
  fb::ITransaction* tra =
      AAtt->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
  tpb->dispose();
  return tra;
}

// The setting is stored in the database itself, so attaching and detaching once is enough for
// later connections. The file must exist already; errors reach the caller as exceptions.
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

// The status wrapper throws on errors, so calls need no checks of their own. A Firebird exception,
// also one from AWork, ends the process with code 1, which ReadChild reports as a failure.
TResult RunRaw(const std::string& AFile,
               const std::function<TResult(fb::IAttachment*, fb::ITransaction*)>& AWork) {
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
    fb::ITransaction* tra = RawStartTransaction(att);
    TResult r = AWork(att, tra);
    // The transaction must end before detach, which refuses to close an attachment with an open
    // one.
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

// AColumns is filled before the first call of AOnRow, so the callback may use it by reference. One
// buffer serves all rows; the callback must copy what it keeps.
void RawFetch(fb::IAttachment* AAtt, fb::ITransaction* ATra, const std::string& ASelect,
              std::vector<TRawColumn>& AColumns,
              const std::function<void(const unsigned char*)>& AOnRow) {
  fb::ThrowStatusWrapper st(qel::ibx::Master()->getStatus());
  fb::IStatement* stmt =
      AAtt->prepare(&st, ATra, 0, ASelect.c_str(), 3, fb::IStatement::PREPARE_PREFETCH_METADATA);
  fb::IMessageMetadata* meta = stmt->getOutputMetadata(&st);
  AColumns = RawColumns(meta);
  // Rounds up to whole 8-byte words, which also aligns the buffer: 13 bytes need (13 + 7) / 8 = 2
  // words.
  std::vector<uint64_t> buffer((meta->getMessageLength(&st) + 7) / 8);
  auto* buf = reinterpret_cast<unsigned char*>(buffer.data());
  fb::IResultSet* rs = stmt->openCursor(&st, ATra, nullptr, nullptr, meta, 0);
  while (rs->fetchNext(&st, buf) == fb::IStatus::RESULT_OK) AOnRow(buf);
  // A successful close or free also releases its interface, so only the metadata needs release.
  rs->close(&st);
  meta->release();
  stmt->free(&st);
}

// All rows are held until the sum is made, so the peak memory includes the full decoded result.
long long RawFetchRows(fb::IAttachment* AAtt, fb::ITransaction* ATra, const std::string& ASelect) {
  std::vector<TRawColumn> columns;
  std::vector<TRawRow> rows;
  RawFetch(AAtt, ATra, ASelect, columns,
           [&](const unsigned char* buf) { RawDecodeRow(buf, columns, rows); });
  return RawRowsSum(rows);
}

// --- this library ---------------------------------------------------------------------------

std::unique_ptr<TqelDALConnection> SetupConnection(const std::string& AFile) {
  std::unique_ptr<TqelDALConnection> c = TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
  c->Parameters().SetValues("User_Name", "SYSDBA");
  c->Parameters().SetValues("Database", AFile);
  c->Parameters().SetValues("SQLDialect", "3");
  c->Parameters().SetValues("DBMS", "Firebird");
  c->Setup();
  return c;
}

std::unique_ptr<TqelDALConnection> OpenConnection(const std::string& AFile) {
  std::unique_ptr<TqelDALConnection> c = SetupConnection(AFile);
  c->Open();
  return c;
}

// Dates count as whole days, and types without a case, null included, add 0. A new column type in
// a select needs a case here and in RawDecodeRow, or the checksums may differ.
long long ValueSum(const Variant& AValue) {
  switch (AValue.VarType()) {
    case varSmallint:
    case varInteger:
    case varInt64:
      return AValue.AsInt64();
    case varDate:
      return static_cast<long long>(AValue.AsDateTime());
    case varCurrency:
      // Scaled holds four decimals: 79.19 is 791900, and dividing by 100 leaves 7919 cents, as in
      // the raw rows.
      return AValue.AsCurrency().Scaled / 100;
    case varUString:
      return static_cast<long long>(AValue.TextPtr()->size());  // read in place, as raw does
    default:
      return 0;
  }
}

#ifdef QEL_BENCH_WITH_QT
// AName registers the connection with Qt. The caller must let every copy and query go before
// removeDatabase, which is why RunQt keeps them in an inner block.
QSqlDatabase OpenQtDatabase(const std::string& AFile, const char* AName) {
  QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", AName);
  db.setDatabaseName(QString::fromStdString(AFile));
  db.setUserName("SYSDBA");
  db.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
  if (!db.open()) {
    std::fprintf(stderr, "qt: %s\n", db.lastError().text().toStdString().c_str());
    std::exit(1);
  }
  return db;
}
#endif

}  // namespace qel_bench
