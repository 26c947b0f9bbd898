// Reading every value of every row of one 100,000-row select over the SQLite ODBC driver, two
// ways in the same run: plain ODBC calls (columns bound to arrays, a block of rows per fetch,
// each row kept in a vector of structs made for this select, as a dataset keeps its rows) and
// TqelDALQueryADO (Open, then Next and its fields). Both read every value into a checksum. At
// the end the program prints the ratio qel / plain of the CPU times (target: at most 1.2x).
//
//   adoFetchBench [Google Benchmark options]

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dal/qelDALConnectionADO.h"
#include "dal/qelDALQuery.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/OS.h"

namespace {

constexpr int kRows = 100000;
constexpr SQLULEN kBlock = 256;
const char* const kSelect = "select ID, NAME, CITY, AMOUNT, CATEGORY_ID from BUSINESS order by ID";

// The database file, created once in a fresh temporary folder and removed at exit.
class TBenchDatabase {
 public:
  TBenchDatabase() {
    std::string pattern = GetTempDirectory() + "qel-adobench-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FFolder = pattern;
    FFile = FFolder + "/bench.db";
    auto connection = Connect();
    auto q = connection->DAOQueryCreate();
    q->SetSQL(
        "create table BUSINESS (ID integer primary key, NAME varchar(60), CITY varchar(40), "
        "AMOUNT double, CATEGORY_ID integer)");
    q->Execute();
    q->SetSQL("with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
              std::to_string(kRows) +
              ") insert into BUSINESS select i, 'Business number ' || i, 'City ' || (i % 97), "
              "i * 0.25, i % 13 from n");
    q->Execute();
  }
  ~TBenchDatabase() {
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }
  static TBenchDatabase& Instance() {
    static TBenchDatabase database;
    return database;
  }
  const std::string& File() const { return FFile; }

  std::unique_ptr<TqelDALConnectionADO_MSSQL> Connect() const {
    auto connection = TqelDALConnection::Create<TqelDALConnectionADO_MSSQL>(nullptr);
    connection->Parameters().SetValues("Provider", QEL_SQLITE_ODBC_DRIVER);
    connection->Parameters().SetValues("KeepConntion", "True");
    connection->Setup();
    connection->SetActiveDatabase(FFile);
    connection->Open();
    return connection;
  }

 private:
  std::string FFolder;
  std::string FFile;
};

// One row of the select, kept by the plain way.
struct TBusinessRow {
  int64_t Id = 0;
  std::string Name, City;
  double Amount = 0;
  int64_t CategoryId = 0;
};

void Check(SQLRETURN ARet, const char* AWhat) {
  if (!SQL_SUCCEEDED(ARet) && ARet != SQL_NO_DATA) throw std::runtime_error(AWhat);
}

void PlainODBC(benchmark::State& AState) {
  const std::string file = TBenchDatabase::Instance().File();
  SQLHENV env;
  SQLHDBC dbc;
  Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), "env");
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  Check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), "dbc");
  std::string text = std::string("DRIVER={") + QEL_SQLITE_ODBC_DRIVER + "};DATABASE=" + file;
  Check(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                         static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                         SQL_DRIVER_NOPROMPT),
        "connect");
  std::vector<int64_t> id(kBlock), category(kBlock);
  std::vector<double> amount(kBlock);
  std::vector<char> name(kBlock * 241), city(kBlock * 161);
  std::vector<SQLLEN> ind[5];
  for (auto& i : ind) i.resize(kBlock);
  for (auto _ : AState) {
    SQLHSTMT stmt;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), "stmt");
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN),
                   0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    Check(SQLExecDirect(stmt, (SQLCHAR*)kSelect, SQL_NTS), "select");
    SQLBindCol(stmt, 1, SQL_C_SBIGINT, id.data(), 8, ind[0].data());
    SQLBindCol(stmt, 2, SQL_C_CHAR, name.data(), 241, ind[1].data());
    SQLBindCol(stmt, 3, SQL_C_CHAR, city.data(), 161, ind[2].data());
    SQLBindCol(stmt, 4, SQL_C_DOUBLE, amount.data(), 8, ind[3].data());
    SQLBindCol(stmt, 5, SQL_C_SBIGINT, category.data(), 8, ind[4].data());
    std::vector<TBusinessRow> rows;
    for (;;) {
      SQLRETURN r = SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0);
      if (r == SQL_NO_DATA) break;
      Check(r, "fetch");
      // No column of this select is null.
      for (SQLULEN i = 0; i < fetched; ++i)
        rows.push_back(TBusinessRow{id[i], std::string(&name[i * 241], ind[1][i]),
                                    std::string(&city[i * 161], ind[2][i]), amount[i],
                                    category[i]});
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    double sum = 0;
    for (const TBusinessRow& row : rows)
      sum += static_cast<double>(row.Id) + static_cast<double>(row.Name.size()) +
             static_cast<double>(row.City.size()) + row.Amount +
             static_cast<double>(row.CategoryId);
    if (rows.size() != kRows) AState.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(sum);
  }
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  AState.SetItemsProcessed(AState.iterations() * kRows);
}

void QelADOQuery(benchmark::State& AState) {
  auto connection = TBenchDatabase::Instance().Connect();
  std::unique_ptr<TqelDALQuery> q = connection->DAOQueryCreate();
  for (auto _ : AState) {
    q->SetSQL(kSelect);
    q->Open();
    TDataSet& ds = q->DataSet();
    TField* id = ds.FieldByName("ID");
    TField* name = ds.FieldByName("NAME");
    TField* city = ds.FieldByName("CITY");
    TField* amount = ds.FieldByName("AMOUNT");
    TField* category = ds.FieldByName("CATEGORY_ID");
    double sum = 0;
    long rows = 0;
    for (; !ds.Eof(); ds.Next(), ++rows)
      sum += static_cast<double>(id->AsInteger()) +
             static_cast<double>(name->Value().AsString().size()) +
             static_cast<double>(city->Value().AsString().size()) + amount->AsFloat() +
             static_cast<double>(category->AsInteger());
    q->Close();
    if (rows != kRows) AState.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(sum);
  }
  AState.SetItemsProcessed(AState.iterations() * kRows);
}

BENCHMARK(PlainODBC)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(QelADOQuery)->Unit(benchmark::kMillisecond)->MinTime(2);

// Prints as the console does and keeps each benchmark's CPU time per iteration.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& AReports) override {
    for (const Run& run : AReports)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
        Times[run.run_name.function_name] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(AReports);
  }
  std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
  // Freed memory stays with the process, so passes do not measure the kernel faulting it in.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.Times.count("PlainODBC") && reporter.Times.count("QelADOQuery"))
    std::printf("\nratio TqelDALQueryADO / plain ODBC (CPU time): %.2fx (target <= 1.2x)\n",
                reporter.Times["QelADOQuery"] / reporter.Times["PlainODBC"]);
  benchmark::Shutdown();
  return 0;
}
