// Reading an INI file of 1,000, 10,000 and 100,000 keys (one section) and of as many sections
// (one key each). The files are generated into a temporary folder before timing starts. Google
// Benchmark fits the growth (the _BigO lines); reading must stay linear in the file's size.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/rtl/IniFile.h"

namespace {

// The generated files by kind and count, written once and removed at exit.
class TFiles {
 public:
  TFiles() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "qelIniFileBench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FFolder = pattern;
  }
  ~TFiles() {
    std::error_code ec;
    std::filesystem::remove_all(FFolder, ec);
  }
  // One section of ACount keys, or ACount sections of one key each; names and values look like
  // those of a connection section.
  const std::string& File(bool ASections, int ACount) {
    std::string& name = FNames[{ASections, ACount}];
    if (!name.empty()) return name;
    name = FFolder + (ASections ? "/sections" : "/keys") + std::to_string(ACount) + ".ini";
    std::ofstream out(name, std::ios::binary);
    if (!ASections) out << "[Firebird-IB]\n";
    for (int i = 0; i < ACount; ++i) {
      if (ASections) out << "[Connection-" << i << "]\n";
      out << "Database_" << i << "=/srv/data/database-" << i << ".fdb\n";
    }
    return name;
  }

 private:
  std::string FFolder;
  std::map<std::pair<bool, int>, std::string> FNames;
};

TFiles& Files() {
  static TFiles files;
  return files;
}

void Read(benchmark::State& AState, bool ASections) {
  const int count = static_cast<int>(AState.range(0));
  const std::string& name = Files().File(ASections, count);
  for (auto _ : AState) {
    TIniFile ini(name);
    benchmark::DoNotOptimize(ini.SectionExists("Firebird-IB"));
  }
  AState.SetComplexityN(count);
}

void BM_IniKeys(benchmark::State& AState) {
  Read(AState, false);
}
BENCHMARK(BM_IniKeys)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_IniSections(benchmark::State& AState) {
  Read(AState, true);
}
BENCHMARK(BM_IniSections)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
