// The memory table against a plain std::vector<std::vector<Variant>> holding the same values:
// filling, walking, key lookups, copying and memory, on 100,000 rows of nine columns.
// Prints the Google Benchmark table, then each figure as a ratio to its plain counterpart.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dataobject/qelMemTable.h"
#include "platform/rtl/DateTime.h"

namespace {

using TRows = std::vector<std::vector<Variant>>;

// Range and Complexity below also use this as their largest size, and main appends it to names, as
// in "MemTable_FindKeyInt/100000", to find those results again.
constexpr int kRows = 100000;
// These positions must match the index names the MemTable benchmarks pass: column 0 is "ID" and
// column 1 is "Text1" in Prepare.
constexpr int kKeyColumn = 0;
constexpr int kTextKeyColumn = 1;

// Rows of: integer key, four texts of 10 to 250 characters (the first unique), a date, a
// currency value, a float and a Boolean. Same seed, same data.
TRows MakeRows(int ACount) {
  std::mt19937 random(20240601);
  // Letter 26 stands for a space, so the texts contain blanks. Day 20000 counted from 1970 falls
  // in 2024.
  std::uniform_int_distribution<int> length(10, 250), letter(0, 26), day(0, 20000);
  std::uniform_real_distribution<double> real(-1e6, 1e6);
  auto text = [&](const std::string& AHead) {
    std::string s = AHead;
    int n = length(random);
    // The head counts towards the length: with the head "7919:" and n = 12, seven letters are
    // added. The longest head has six characters and n is at least 10, so a head always fits.
    while (static_cast<int>(s.size()) < n) {
      int c = letter(random);
      s += c == 26 ? ' ' : static_cast<char>('a' + c);
    }
    return s;
  };
  TRows rows;
  rows.reserve(ACount);
  for (int i = 0; i < ACount; ++i) {
    std::vector<Variant> row;
    row.reserve(9);
    row.emplace_back(i + 1);
    // 7919 is prime and shares no factor with 100000, so the products modulo the count hit each
    // number once: i = 0, 1, 2 give 0, 7919, 15838, and i = 13 wraps to 2947. The largest product,
    // about 792 million, still fits an int.
    row.emplace_back(text(std::to_string((i * 7919) % ACount) + ":"));  // unique, unordered
    for (int t = 0; t < 3; ++t) row.emplace_back(text(""));
    row.push_back(Variant::FromDateTime(EncodeDate(1970, 1, 1) + day(random)));
    // Rounding to whole hundredths first gives the currency column values with two decimals.
    row.emplace_back(Currency::FromDouble(std::round(real(random) * 100) / 100));
    row.emplace_back(real(random));
    row.emplace_back(i % 3 == 0);
    rows.push_back(std::move(row));
  }
  return rows;
}

const TRows& Data() {
  // Built on the first call and shared by the benchmarks and the memory measurement, so both sides
  // hold identical values.
  static const TRows rows = MakeRows(kRows);
  return rows;
}

// A memory table with the nine columns, open and empty.
void Prepare(TqelMemTable& ATable) {
  // The order of the definitions must follow the order of the values in MakeRows, because Fill
  // assigns by position. The text width of 250 equals the longest text MakeRows produces.
  TFieldDefs& defs = ATable.FieldDefs();
  defs.Add("ID", TFieldType::ftInteger, 0, true);
  for (int t = 1; t <= 4; ++t) defs.Add("Text" + std::to_string(t), TFieldType::ftString, 250);
  defs.Add("Day", TFieldType::ftDate);
  defs.Add("Price", TFieldType::ftCurrency);
  defs.Add("Ratio", TFieldType::ftFloat);
  defs.Add("Flag", TFieldType::ftBoolean);
  ATable.Open();
}

void Fill(TqelMemTable& ATable, const TRows& ARows, size_t ACount) {
  // Each row goes through the full Append, assign, Post cycle, so the measured cost includes what
  // the table does per posted row. ACount must not exceed the number of rows in ARows.
  const TFields& fields = ATable.Fields();
  for (size_t r = 0; r < ACount; ++r) {
    ATable.Append();
    const std::vector<Variant>& row = ARows[r];
    for (size_t c = 0; c < row.size(); ++c) fields[static_cast<int>(c)]->SetAsVariant(row[c]);
    ATable.Post();
  }
}

// --- filling -----------------------------------------------------------------------------------

void Vector_Append(benchmark::State& state) {
  const TRows& data = Data();
  for (auto _ : state) {
    TRows rows;
    // No reserve is made, so the cost of the outer vector growing and moving its rows is part of
    // the figure.
    for (const auto& row : data) rows.emplace_back(row);
    benchmark::DoNotOptimize(rows.data());
    // Freeing the copy happens with the clock stopped; only the building is measured.
    state.PauseTiming();
    rows = TRows();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void MemTable_AppendPost(benchmark::State& state) {
  const TRows& data = Data();
  for (auto _ : state) {
    // Creating, defining and opening the table stay outside the timing, as does its destruction
    // below. Each iteration starts from an empty table.
    state.PauseTiming();
    auto table = std::make_unique<TqelMemTable>();
    Prepare(*table);
    state.ResumeTiming();
    Fill(*table, data, data.size());
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// --- walking -----------------------------------------------------------------------------------

void Vector_ReadAll(benchmark::State& state) {
  // The walk runs over a copy made before the loop, so neither building nor copying the rows is
  // timed.
  const TRows rows = Data();
  for (auto _ : state) {
    unsigned sum = 0;
    for (const auto& row : rows) {
      // Summing the type codes forces a visit to each value without depending on its contents. The
      // sum itself is meaningless, and being unsigned it may wrap harmlessly.
      for (const Variant& value : row) sum += value.VarType();
      benchmark::DoNotOptimize(sum);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void MemTable_ReadAllNext(benchmark::State& state) {
  TqelMemTable table;
  Prepare(table);
  Fill(table, Data(), kRows);
  for (auto _ : state) {
    unsigned sum = 0;
    // First rewinds the table in each iteration, since the previous walk left it at Eof.
    for (table.First(); !table.Eof(); table.Next()) {
      for (const TField* field : table.Fields()) sum += field->Value().VarType();
      benchmark::DoNotOptimize(sum);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// --- key lookups -------------------------------------------------------------------------------

// Keys to look up, in random order, all present.
std::vector<Variant> LookupKeys(size_t ACount, int AColumn) {
  std::vector<Variant> keys;
  // Takes the first ACount rows, the same ones the callers loaded, so each key has a match. ACount
  // may not exceed kRows.
  for (size_t i = 0; i < ACount; ++i) keys.push_back(Data()[i][AColumn]);
  // The fixed seed gives the vector and the table the same sequence of keys for a given count and
  // column.
  std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
  return keys;
}

void VectorLookup(benchmark::State& state, int AColumn) {
  const size_t count = static_cast<size_t>(state.range(0));
  TRows rows(Data().begin(), Data().begin() + count);
  auto less = [AColumn](const std::vector<Variant>& A, const std::vector<Variant>& B) {
    // The sort and the search below must use the same comparison on the same column, otherwise
    // partition_point would work on rows that are not partitioned by the key.
    return CompareFieldValues(A[AColumn], B[AColumn]) < 0;
  };
  std::sort(rows.begin(), rows.end(), less);
  std::vector<Variant> keys = LookupKeys(count, AColumn);
  size_t k = 0;
  for (auto _ : state) {
    const Variant& key = keys[k++ % keys.size()];
    // Finds the first row whose key is not less than the wanted one by halving: about 17
    // comparisons for 100,000 rows.
    auto it = std::partition_point(rows.begin(), rows.end(), [&](const std::vector<Variant>& r) {
      return CompareFieldValues(r[AColumn], key) < 0;
    });
    // Dereferencing is valid because each key is present, so the search never ends at rows.end().
    benchmark::DoNotOptimize(&*it);
  }
  state.SetComplexityN(state.range(0));
}

void MemTableFindKey(benchmark::State& state, int AColumn, const char* AIndex) {
  const size_t count = static_cast<size_t>(state.range(0));
  TqelMemTable table;
  Prepare(table);
  Fill(table, Data(), count);
  // The index is chosen after the fill and before the loop, so its setup is not part of the lookup
  // time.
  table.SetIndexFieldNames(AIndex);
  std::vector<Variant> keys = LookupKeys(count, AColumn);
  // One vector is reused for the key, so the loop assigns a value but allocates no new vector per
  // lookup.
  std::vector<Variant> key(1);
  size_t k = 0;
  for (auto _ : state) {
    key[0] = keys[k++ % keys.size()];
    if (!table.FindKey(key)) state.SkipWithError("key not found");
  }
  state.SetComplexityN(state.range(0));
}

void Vector_FindInt(benchmark::State& state) {
  VectorLookup(state, kKeyColumn);
}
void MemTable_FindKeyInt(benchmark::State& state) {
  MemTableFindKey(state, kKeyColumn, "ID");
}
void Vector_FindText(benchmark::State& state) {
  VectorLookup(state, kTextKeyColumn);
}
void MemTable_FindKeyText(benchmark::State& state) {
  MemTableFindKey(state, kTextKeyColumn, "Text1");
}

// --- copying -----------------------------------------------------------------------------------

void Vector_Copy(benchmark::State& state) {
  const TRows& data = Data();
  for (auto _ : state) {
    TRows copy(data);
    benchmark::DoNotOptimize(copy.data());
    state.PauseTiming();
    copy = TRows();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void MemTable_LoadFromDataset(benchmark::State& state) {
  TqelMemTable source;
  Prepare(source);
  Fill(source, Data(), kRows);
  for (auto _ : state) {
    state.PauseTiming();
    auto target = std::make_unique<TqelMemTable>();
    // Puts the source at its first row before each timed load, since the previous load may have
    // moved its cursor.
    source.First();
    state.ResumeTiming();
    // The returned row count is compared with kRows, so a load that drops rows is reported as an
    // error rather than as a fast time.
    if (target->LoadFromDataset(source, true) != kRows) state.SkipWithError("rows missing");
    state.PauseTiming();
    target.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(Vector_Append)->Unit(benchmark::kMillisecond);
BENCHMARK(MemTable_AppendPost)->Unit(benchmark::kMillisecond);
BENCHMARK(Vector_ReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(MemTable_ReadAllNext)->Unit(benchmark::kMillisecond);
// Multiplier 10 runs the sizes 1000, 10000 and 100000, and the fit against log n shows whether the
// lookup scales like a binary search. No unit is set, so times are in nanoseconds, which main
// relies on when it prints "ns".
BENCHMARK(Vector_FindInt)->RangeMultiplier(10)->Range(1000, kRows)->Complexity(benchmark::oLogN);
BENCHMARK(MemTable_FindKeyInt)
    ->RangeMultiplier(10)
    ->Range(1000, kRows)
    ->Complexity(benchmark::oLogN);
BENCHMARK(Vector_FindText)->RangeMultiplier(10)->Range(1000, kRows)->Complexity(benchmark::oLogN);
BENCHMARK(MemTable_FindKeyText)
    ->RangeMultiplier(10)
    ->Range(1000, kRows)
    ->Complexity(benchmark::oLogN);
BENCHMARK(Vector_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(MemTable_LoadFromDataset)->Unit(benchmark::kMillisecond);

// --- memory ------------------------------------------------------------------------------------

// Bytes the allocator has handed out and not yet taken back.
size_t HeapInUse() {
  // uordblks counts the bytes in use inside the heap, and hblkhd adds the blocks mapped on their
  // own, which the first figure leaves out.
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

struct TMemory {
  size_t Vector = 0;
  size_t Table = 0;
};

TMemory MeasureMemory() {
  // Fetching the data before the first reading matters: if a filter kept the benchmarks from
  // building it, its memory would otherwise be counted as part of the vector.
  const TRows& data = Data();
  TMemory m;
  size_t before = HeapInUse();
  {
    TRows rows;
    for (const auto& row : data) rows.emplace_back(row);
    // Read while the rows are still alive. The figure includes the spare capacity the outer vector
    // gained by growing.
    m.Vector = HeapInUse() - before;
  }
  // A fresh baseline is taken after the vector is gone, so the table is measured on its own.
  before = HeapInUse();
  {
    auto table = std::make_unique<TqelMemTable>();
    Prepare(*table);
    Fill(*table, data, data.size());
    m.Table = HeapInUse() - before;
  }
  return m;
}

// Keeps the console table and remembers each run's time per iteration.
class TCollector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> Times;  // name -> CPU time in the run's unit
  void ReportRuns(const std::vector<Run>& ARuns) override {
    // Complexity adds summary runs for the fit; the run type keeps them out of the map. With
    // repetitions, the last run of a name wins.
    for (const Run& run : ARuns)
      if (run.run_type == Run::RT_Iteration) Times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(ARuns);
  }
};

void PrintRatio(const TCollector& AResults, const char* AWhat, const std::string& ATable,
                const std::string& AVector, const char* ATarget) {
  auto t = AResults.Times.find(ATable), v = AResults.Times.find(AVector);
  // A filter on the command line may leave out one side, in which case the line is skipped.
  if (t == AResults.Times.end() || v == AResults.Times.end()) return;
  // The two sides of a pair use the same unit, so it cancels out: 120 ms for the table against 80
  // ms for the vector prints 1.50x.
  std::printf("  %-44s %6.2fx   (target %s)\n", AWhat, t->second / v->second, ATarget);
}

}  // namespace

int main(int argc, char** argv) {
  // Keep freed memory in the process: otherwise each round of 100 MB is handed back to the
  // system and faulted in again, and the figures measure the kernel rather than the code.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  // Initialize removes the arguments it understands; whatever is left is reported below and ends
  // the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TCollector collector;
  // Passing the collector as the reporter both prints the usual table and fills Times, which the
  // ratios below read.
  benchmark::RunSpecifiedBenchmarks(&collector);

  const std::string n = "/" + std::to_string(kRows);
  std::printf("\nMemory table / plain vector, %d rows of 9 columns:\n", kRows);
  PrintRatio(collector, "Append + Post of all rows", "MemTable_AppendPost", "Vector_Append",
             "<= 2x");
  PrintRatio(collector, "Read every value walking with Next", "MemTable_ReadAllNext",
             "Vector_ReadAll", "<= 2x");
  PrintRatio(collector, "LoadFromDataset vs copying the vector", "MemTable_LoadFromDataset",
             "Vector_Copy", "<= 2x");
  PrintRatio(collector, "FindKey integer vs binary search", "MemTable_FindKeyInt" + n,
             "Vector_FindInt" + n, "-");
  PrintRatio(collector, "FindKey text vs binary search", "MemTable_FindKeyText" + n,
             "Vector_FindText" + n, "-");
  // These two lines give absolute times at the largest size, as their target is a time and not a
  // ratio.
  for (const char* name : {"MemTable_FindKeyInt", "MemTable_FindKeyText"}) {
    auto it = collector.Times.find(name + n);
    if (it != collector.Times.end())
      std::printf("  %-44s %6.0f ns (target < 2000 ns)\n", (std::string(name) + n).c_str(),
                  it->second);
  }
  // Measured after the benchmarks have finished, when their own tables and vectors have been
  // released.
  TMemory m = MeasureMemory();
  std::printf("  %-44s %6.2fx   (target <= 1.5x; %.1f MB vs %.1f MB)\n",
              "Heap in use by the filled table", double(m.Table) / double(m.Vector),
              m.Table / 1048576.0, m.Vector / 1048576.0);
  benchmark::Shutdown();
  return 0;
}
