// Reading every value of every row of one 100,000-row join on PostgreSQL, in the same run:
// libpq directly (the whole result at once, read in place; the whole result decoded into a
// vector of rows that is kept, as a dataset keeps them), libpq in single-row mode and with a
// cursor fetched in blocks of 1,000 (the two ways of not holding a large result at once),
// TqelDALQueryPG with Next and its fields (keeping every row, and unidirectional: keeping the
// current row only), and Qt's QPSQL driver with a forward-only QSqlQuery.
// Each way decodes what it reads the way a program would (numbers parsed, text lengths, days,
// cents) into a checksum, and every checksum must agree.
//
// The program starts a private server of its own (scripts/pg-test-server) in a temporary folder
// and stops it at the end; QEL_PG_BENCH_HOST names a running server's socket folder or host
// instead (user from PGUSER, password from PGPASSWORD or ~/.pgpass).

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <malloc.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dal/qelDALConnectionPG.h"
#include "dal/qelDALQuery.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/StringList.h"

#ifdef QEL_BENCH_WITH_QT
#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#endif

namespace {

constexpr int kRows = 100000;

const char* const kSelect =
    "select b.id, b.name, b.street, b.city, b.remark, b.created, b.amount, b.category_id,\n"
    "  c.name as category_name\n"
    "from business b\n"
    "join category c on c.id = b.category_id\n"
    "order by b.id";

std::string gHost;
std::string gUser;
const std::string gDatabase = "qelbench";
long long gExpected = 0;  // the checksum of the first way; every other must match

// --- libpq ------------------------------------------------------------------------------------

PGconn* Connect() {
  const char* keys[] = {"host", "user", "dbname", "client_encoding", nullptr};
  const char* values[] = {gHost.c_str(), gUser.empty() ? nullptr : gUser.c_str(), gDatabase.c_str(),
                          "UTF8", nullptr};
  if (gUser.empty()) keys[1] = "application_name", values[1] = "qelbench";
  PGconn* c = PQconnectdbParams(keys, values, 0);
  if (PQstatus(c) != CONNECTION_OK) {
    std::fprintf(stderr, "connect: %s", PQerrorMessage(c));
    std::exit(1);
  }
  return c;
}

void Run(PGconn* AConn, const std::string& ASQL) {
  PGresult* r = PQexec(AConn, ASQL.c_str());
  if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "%s: %s", ASQL.substr(0, 40).c_str(), PQresultErrorMessage(r));
    std::exit(1);
  }
  PQclear(r);
}

long long Int(const char* p, int n) {
  long long v = 0;
  std::from_chars(p, p + n, v);
  return v;
}

// "12345.67" as cents.
long long Cents(const char* p, int n) {
  long long v = 0;
  for (int i = 0; i < n; ++i)
    if (p[i] >= '0' && p[i] <= '9') v = v * 10 + (p[i] - '0');
  return v;
}

// The values of row ARow of a text result, as a program reads them.
long long DecodeRow(const PGresult* r, int ARow) {
  long long sum = 0;
  sum += Int(PQgetvalue(r, ARow, 0), PQgetlength(r, ARow, 0));
  for (int c : {1, 2, 3, 4, 8}) sum += PQgetlength(r, ARow, c);
  const char* d = PQgetvalue(r, ARow, 5);  // yyyy-mm-dd
  sum += static_cast<long long>(EncodeDate(static_cast<int>(Int(d, 4)),
                                           static_cast<int>(Int(d + 5, 2)),
                                           static_cast<int>(Int(d + 8, 2))));
  sum += Cents(PQgetvalue(r, ARow, 6), PQgetlength(r, ARow, 6));
  sum += Int(PQgetvalue(r, ARow, 7), PQgetlength(r, ARow, 7));
  return sum;
}

void Check(benchmark::State& AState, long long AChecksum) {
  if (gExpected == 0) gExpected = AChecksum;
  if (AChecksum != gExpected) AState.SkipWithError("checksum differs");
}

void LibpqWhole(benchmark::State& AState) {
  PGconn* c = Connect();
  for (auto _ : AState) {
    long long sum = 0;
    PGresult* r = PQexec(c, kSelect);
    const int n = PQntuples(r);
    for (int i = 0; i < n; ++i) sum += DecodeRow(r, i);
    PQclear(r);
    Check(AState, sum);
  }
  PQfinish(c);
}

void LibpqSingleRow(benchmark::State& AState) {
  PGconn* c = Connect();
  for (auto _ : AState) {
    long long sum = 0;
    PQsendQuery(c, kSelect);
    PQsetSingleRowMode(c);
    while (PGresult* r = PQgetResult(c)) {
      if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) sum += DecodeRow(r, 0);
      PQclear(r);
    }
    Check(AState, sum);
  }
  PQfinish(c);
}

void LibpqCursor(benchmark::State& AState) {
  PGconn* c = Connect();
  for (auto _ : AState) {
    long long sum = 0;
    Run(c, "begin");
    Run(c, std::string("declare bench_cursor no scroll cursor for ") + kSelect);
    for (;;) {
      PGresult* r = PQexec(c, "fetch 1000 from bench_cursor");
      const int n = PQntuples(r);
      for (int i = 0; i < n; ++i) sum += DecodeRow(r, i);
      PQclear(r);
      if (n == 0) break;
    }
    Run(c, "commit");
    Check(AState, sum);
  }
  PQfinish(c);
}

// The whole result decoded into a vector of rows of generic values, kept until every row is
// read: what a program that holds the rows (as a dataset does) needs at the least.
using TRawValue = std::variant<std::monostate, int64_t, double, std::string>;

void LibpqRows(benchmark::State& AState) {
  PGconn* c = Connect();
  for (auto _ : AState) {
    std::vector<std::vector<TRawValue>> rows;
    rows.reserve(kRows);
    PGresult* r = PQexec(c, kSelect);
    const int n = PQntuples(r);
    for (int i = 0; i < n; ++i) {
      std::vector<TRawValue>& row = rows.emplace_back();
      row.reserve(9);
      auto text = [&](int AColumn) {
        return std::string(PQgetvalue(r, i, AColumn), PQgetlength(r, i, AColumn));
      };
      row.emplace_back(Int(PQgetvalue(r, i, 0), PQgetlength(r, i, 0)));
      for (int col = 1; col <= 4; ++col) row.emplace_back(text(col));
      const char* d = PQgetvalue(r, i, 5);
      row.emplace_back(static_cast<double>(EncodeDate(static_cast<int>(Int(d, 4)),
                                                      static_cast<int>(Int(d + 5, 2)),
                                                      static_cast<int>(Int(d + 8, 2)))));
      row.emplace_back(Cents(PQgetvalue(r, i, 6), PQgetlength(r, i, 6)));
      row.emplace_back(Int(PQgetvalue(r, i, 7), PQgetlength(r, i, 7)));
      row.emplace_back(text(8));
    }
    PQclear(r);
    long long sum = 0;
    for (const auto& row : rows) {
      sum += std::get<int64_t>(row[0]) + std::get<int64_t>(row[6]) + std::get<int64_t>(row[7]) +
             static_cast<long long>(std::get<double>(row[5]));
      for (int col : {1, 2, 3, 4, 8})
        sum += static_cast<long long>(std::get<std::string>(row[col]).size());
    }
    Check(AState, sum);
  }
  PQfinish(c);
}

// --- TqelDALQueryPG ---------------------------------------------------------------------------

// AUniDirectional: the dataset keeps only the current row while the walk goes on, as Qt's
// forward-only query and libpq read in place do; otherwise it keeps every row.
void QelPGRead(benchmark::State& AState, bool AUniDirectional) {
  auto connection = TqelDALConnection::Create<TqelDALConnectionPG>(nullptr);
  connection->Parameters().SetValues("Host", gHost);
  connection->Parameters().SetValues("User_Name", gUser);
  connection->Parameters().SetValues("Database", gDatabase);
  connection->Setup();
  connection->Open();
  std::unique_ptr<TqelDALQuery> q = connection->DAOQueryCreate();
  q->SetSQL(kSelect);
  q->DataSet().SetUniDirectional(AUniDirectional);
  for (auto _ : AState) {
    long long sum = 0;
    q->Open();
    TDataSet& ds = q->DataSet();
    TField* f[9];
    for (int i = 0; i < 9; ++i) f[i] = ds.Fields()[i];
    for (; !ds.Eof(); ds.Next()) {
      sum += f[0]->AsInteger();
      for (int c : {1, 2, 3, 4, 8}) sum += static_cast<long long>(f[c]->Value().TextPtr()->size());
      sum += static_cast<long long>(f[5]->AsDateTime());
      sum += f[6]->AsCurrency().Scaled / 100;
      sum += f[7]->AsInteger();
    }
    q->Close();
    Check(AState, sum);
  }
}

void QelPG(benchmark::State& AState) {
  QelPGRead(AState, false);
}

void QelPGForwardOnly(benchmark::State& AState) {
  QelPGRead(AState, true);
}

// --- Qt QPSQL ---------------------------------------------------------------------------------

#ifdef QEL_BENCH_WITH_QT
void QtPSQL(benchmark::State& AState) {
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "bench");
    db.setHostName(QString::fromStdString(gHost));
    if (!gUser.empty()) db.setUserName(QString::fromStdString(gUser));
    db.setDatabaseName(QString::fromStdString(gDatabase));
    if (!db.open()) {
      AState.SkipWithError("QPSQL cannot connect");
      return;
    }
    const qint64 dayZero = QDate(1899, 12, 30).toJulianDay();
    for (auto _ : AState) {
      long long sum = 0;
      QSqlQuery q(db);
      q.setForwardOnly(true);
      q.exec(kSelect);
      while (q.next()) {
        sum += q.value(0).toInt();
        for (int c : {1, 2, 3, 4, 8}) sum += q.value(c).toString().toUtf8().size();
        sum += q.value(5).toDate().toJulianDay() - dayZero;
        sum += std::llround(q.value(6).toDouble() * 100);
        sum += q.value(7).toInt();
      }
      Check(AState, sum);
    }
  }
  QSqlDatabase::removeDatabase("bench");
}
#endif

// --- set-up -----------------------------------------------------------------------------------

void CreateDatabase() {
  {
    const char* keys[] = {"host", "dbname", "user", nullptr};
    const char* values[] = {gHost.c_str(), "postgres", gUser.empty() ? nullptr : gUser.c_str(),
                            nullptr};
    PGconn* c = PQconnectdbParams(keys, values, 0);
    if (PQstatus(c) != CONNECTION_OK) {
      std::fprintf(stderr, "connect: %s", PQerrorMessage(c));
      std::exit(1);
    }
    Run(c, "drop database if exists " + gDatabase);
    Run(c, "create database " + gDatabase + " encoding 'UTF8' template template0");
    PQfinish(c);
  }
  PGconn* c = Connect();
  // Texts of 10 to 250 characters (German, with umlauts), a date, an amount with cents and a
  // category from a lookup table of 50 rows: the rows of the Firebird benchmarks.
  Run(c,
      "create table category (id integer not null primary key, name varchar(60) not null);\n"
      "create table business (id integer not null primary key, name varchar(250) not null,\n"
      "  street varchar(250), city varchar(100), remark varchar(250), created date,\n"
      "  amount numeric(15,2), category_id integer not null references category);\n"
      "insert into category select i, rpad('Branche ' || i || ' ', 10 + (i * 13) % 51, "
      "'Großhandel ') from generate_series(1, 50) i;\n"
      "insert into business select i,\n"
      "  rpad('Müller & Söhne ' || i || ' ', 10 + (i * 37) % 241, 'Handelsgesellschaft '),\n"
      "  rpad('Hauptstraße ' || i % 300 || ' ', 10 + (i * 53) % 241, 'Gewerbegebiet Nord '),\n"
      "  rpad('Köln ' || i % 97 || ' ', 10 + (i * 11) % 91, 'Ost '),\n"
      "  rpad('Bemerkung ' || i || ': ', 10 + (i * 101) % 241, 'Lieferung nach Absprache. '),\n"
      "  date '2010-01-01' + i % 3650, ((i::bigint * 7919) % 10000000) / 100.00, 1 + i % 50\n"
      "from generate_series(1, " +
          std::to_string(kRows) + ") i;\nanalyze;");
  PQfinish(c);
}

class TCollector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::pair<double, double>> Times;  // name -> real, CPU time
  void ReportRuns(const std::vector<Run>& ARuns) override {
    // One run per way, or the median of its repetitions (--benchmark_repetitions).
    for (const Run& run : ARuns)
      if (!run.error_occurred &&
          (run.run_type == Run::RT_Iteration ||
           (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")))
        Times[run.run_name.str()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    ConsoleReporter::ReportRuns(ARuns);
  }
};

void PrintRatio(const TCollector& AResults, const char* AWhat, const std::string& A,
                const std::string& B, const char* ATarget) {
  auto a = AResults.Times.find(A), b = AResults.Times.find(B);
  if (a == AResults.Times.end() || b == AResults.Times.end()) return;
  std::printf("  %-40s wall %5.2fx  client CPU %5.2fx   (target %s)\n", AWhat,
              a->second.first / b->second.first, a->second.second / b->second.second, ATarget);
}

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
#ifdef QEL_BENCH_WITH_QT
  QCoreApplication app(argc, argv);
#endif
  std::string serverFile;
  if (const char* host = std::getenv("QEL_PG_BENCH_HOST")) {
    gHost = host;
    if (const char* user = std::getenv("PGUSER")) gUser = user;
  } else {
    serverFile = GetTempDirectory() + "qelpgbench-" + std::to_string(getpid()) + ".txt";
    const std::string start = std::string(QEL_PG_SERVER_SCRIPT) + " start '" + serverFile + "'";
    if (std::system(start.c_str()) != 0) return 1;
    gHost = Trim(LoadFileToString(serverFile));
    if (gHost.starts_with("skip:")) {
      std::printf("%s\n", gHost.c_str());
      std::remove(serverFile.c_str());
      return 0;
    }
    gUser = "postgres";
  }
  CreateDatabase();

  benchmark::RegisterBenchmark("LibpqWhole", LibpqWhole)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LibpqSingleRow", LibpqSingleRow)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LibpqCursor1000", LibpqCursor)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LibpqRows", LibpqRows)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("QelPG", QelPG)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("QelPGForwardOnly", QelPGForwardOnly)->Unit(benchmark::kMillisecond);
#ifdef QEL_BENCH_WITH_QT
  benchmark::RegisterBenchmark("QtPSQL", QtPSQL)->Unit(benchmark::kMillisecond);
#endif
  TCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  std::printf("\n%d joined rows of 9 columns, every value read:\n", kRows);
  PrintRatio(collector, "TqelDALQueryPG / libpq into rows", "QelPG", "LibpqRows", "<= 1.2x");
  PrintRatio(collector, "TqelDALQueryPG / libpq whole result", "QelPG", "LibpqWhole", "-");
  PrintRatio(collector, "TqelDALQueryPG / libpq single-row", "QelPG", "LibpqSingleRow", "-");
  PrintRatio(collector, "libpq single-row / libpq whole result", "LibpqSingleRow", "LibpqWhole",
             "-");
  PrintRatio(collector, "libpq cursor 1000 / libpq whole result", "LibpqCursor1000", "LibpqWhole",
             "-");
  PrintRatio(collector, "Qt QPSQL / TqelDALQueryPG", "QtPSQL", "QelPG", "> 1x");
  std::printf("forward only (the dataset keeps the current row only, as Qt's query):\n");
  PrintRatio(collector, "TqelDALQueryPG / libpq single-row", "QelPGForwardOnly", "LibpqSingleRow",
             "<= 1.2x");
  PrintRatio(collector, "Qt QPSQL / TqelDALQueryPG", "QtPSQL", "QelPGForwardOnly", "> 1x");
  if (!serverFile.empty()) {
    const std::string stop = std::string(QEL_PG_SERVER_SCRIPT) + " stop '" + serverFile + "'";
    if (std::system(stop.c_str()) != 0) return 1;
  }
  benchmark::Shutdown();
  return 0;
}
