// Loading a data-object definition against parsing the same file with libxml2 alone. The file
// (500 table fields over five tables, 20 views of 50 columns each with aggregates, grouping and
// ordering) is generated into a temporary folder. Prints the Google Benchmark table, then the
// load time as a multiple of the bare parse (target: at most 3).

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dataobject/qelDataObjectDefinition.h"

namespace {

constexpr int kTables = 5;
// Fields go round-robin over the tables, field f to table f % kTables, so each table gets 100 of
// them.
constexpr int kTableFields = 500;
constexpr int kViews = 20;
constexpr int kViewFields = 50;

// The generator indexes this list with a literal 7 and ties extra attributes to position: index 0
// (String) gets a Width, index 4 (Money) a DisplayOption. Adding or reordering types means
// adapting those tests too.
const char* const kTypes[] = {"String", "Int", "IntDate", "Date", "Money", "Float", "Boolean"};

// Builds the alias from the table's FieldPrefix, an underscore and the field's Name, so it must
// stay in step with what MakeDefinition writes. Field 37 belongs to table 37 % 5 = 2 and becomes
// "T2_Column37".
std::string FieldAlias(int AField) {
  return "T" + std::to_string(AField % kTables) + "_Column" + std::to_string(AField);
}

// The definition text: every table field with a caption and a type, every view with 50 columns
// (every tenth aggregated), two group-by and two order-by entries.
std::string MakeDefinition() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml +=
      "<DataObject MainTableAlias=\"t0\" MainTablePKName=\"T0_Column0\" "
      "MainTablePKValueMode=\"SERIL\" MainTablePKSequenceName=\"GEN_T0\">\n  <Tables>\n";
  for (int t = 0; t < kTables; ++t) {
    xml += "    <Table Name=\"TABLE_" + std::to_string(t) + "\" Alias=\"t" + std::to_string(t) +
           "\" FieldPrefix=\"T" + std::to_string(t) + "\"";
    // Table 0 is the main table and has no join; each other table joins directly to t0.
    if (t > 0)
      xml += " JoinType=\"left join\" JoinCondition=\"t" + std::to_string(t) + ".ID = t0.ID_T" +
             std::to_string(t) + "\"";
    xml += "/>\n";
  }
  xml += "  </Tables>\n  <Fields>\n";
  for (int f = 0; f < kTableFields; ++f) {
    const char* type = kTypes[f % 7];
    xml += "    <Field TblAlias=\"t" + std::to_string(f % kTables) + "\" Name=\"Column" +
           std::to_string(f) + "\" DataType=\"" + type + "\" Caption=\"Spalte Nr. " +
           std::to_string(f) + "\"";
    // Widths run from 20 to 119; field 105, for example, gets 20 + 5 = 25.
    if (f % 7 == 0) xml += " Width=\"" + std::to_string(20 + f % 100) + "\"";
    if (f % 7 == 4) xml += " DisplayOption=\"#,##0.00\"";
    xml += "/>\n";
  }
  xml += "  </Fields>\n  <Views>\n";
  for (int v = 0; v < kViews; ++v) {
    xml += "    <View Name=\"" + std::string(v == 0 ? "Main" : "View" + std::to_string(v)) +
           "\" Description=\"Sicht " + std::to_string(v) + "\">\n      <Fields>\n";
    for (int c = 0; c < kViewFields; ++c) {
      // 11 shares no factor with 500, so the 50 columns of a view are all different fields. The 37
      // shifts the start per view: view 1 takes fields 37, 48, 59 and so on, and the modulo wraps
      // the later ones.
      const int field = (v * 37 + c * 11) % kTableFields;
      xml += "        <Field TblFieldAlias=\"" + FieldAlias(field) + "\"";
      // Columns 9, 29 and 49 get max, columns 19 and 39 get count.
      if (c % 10 == 9) xml += " Aggregat=\"" + std::string(c % 20 == 9 ? "max" : "count") + "\"";
      if (c % 5 == 0) xml += " Caption=\"Anzeige " + std::to_string(c) + "\"";
      if (c % 8 == 0) xml += " VisibleInList=\"false\"";
      xml += "/>\n";
    }
    // These repeat the column formula for c = 0 and c = 1, so grouping and ordering use fields
    // that are in the view and carry no aggregate. Change both places together.
    const std::string first = FieldAlias((v * 37) % kTableFields);
    const std::string second = FieldAlias((v * 37 + 11) % kTableFields);
    xml += "      </Fields>\n      <GroupBy>\n        <Field TblFieldAlias=\"" + first +
           "\"/>\n        <Field TblFieldAlias=\"" + second +
           "\"/>\n      </GroupBy>\n      <OrderBy>\n        <Field TblFieldAlias=\"" + first +
           "\" Direction=\"DESC\"/>\n        <Field TblFieldAlias=\"" + second +
           "\"/>\n      </OrderBy>\n    </View>\n";
  }
  xml += "  </Views>\n</DataObject>\n";
  return xml;
}

// The generated file, written once and removed at exit.
const std::string& DefinitionFile() {
  // Built on the first call, which main makes before any benchmark runs, so generating the text is
  // never timed.
  static struct File {
    std::string Folder, Name;
    File() {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "qelDefinitionLoadBench-XXXXXX").string();
      // mkdtemp replaces the X characters in place, hence the writable string; afterwards pattern
      // holds the real folder name.
      if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
      Folder = pattern;
      Name = Folder + "/benchDefinition.dod";
      // The temporary stream is closed at the end of this statement, so the complete file is on
      // disk before its size or contents are read.
      std::ofstream(Name, std::ios::binary) << MakeDefinition();
    }
    ~File() {
      // With an error code, a folder that cannot be removed does not throw out of the destructor.
      std::error_code ec;
      std::filesystem::remove_all(Folder, ec);
    }
  } file;
  return file.Name;
}

void BM_LibXml2Parse(benchmark::State& AState) {
  const std::string& name = DefinitionFile();
  for (auto _ : AState) {
    xmlDocPtr doc = xmlReadFile(name.c_str(), nullptr, XML_PARSE_NONET);
    if (!doc) {
      AState.SkipWithError("libxml2 could not parse the file");
      // SkipWithError only marks the run as failed; the loop has to be left explicitly.
      break;
    }
    benchmark::DoNotOptimize(doc);
    // Freeing the tree is part of the timed work, just as the load benchmark includes destroying
    // its definition.
    xmlFreeDoc(doc);
  }
}
BENCHMARK(BM_LibXml2Parse)->Unit(benchmark::kMicrosecond);

void BM_DefinitionLoad(benchmark::State& AState) {
  const std::string& name = DefinitionFile();
  for (auto _ : AState) {
    // A new object per iteration makes every pass a full load, with nothing kept from the one
    // before.
    TqelDataObjectDefinition definition;
    definition.InitDefinition("benchDefinition", name);
    benchmark::DoNotOptimize(definition.ActiveView());
  }
}
BENCHMARK(BM_DefinitionLoad)->Unit(benchmark::kMicrosecond);

// For scale: the select statement of one 50-column view with two filters.
void BM_SQLSelect(benchmark::State& AState) {
  TqelDataObjectDefinition definition;
  definition.InitDefinition("benchDefinition", DefinitionFile());
  // Filters are added once, outside the loop, so they do not pile up and only building the
  // statement is timed.
  definition.FilterAdd(definition.FilterBuild("T0_Column0", Variant("'X'")));
  definition.FilterAdd(definition.FilterBuild("T1_Column1", Variant::Null(), "<="));
  for (auto _ : AState) benchmark::DoNotOptimize(definition.SQLSelect());
}
BENCHMARK(BM_SQLSelect)->Unit(benchmark::kMicrosecond);

// Keeps the real and CPU time per iteration of every benchmark (the median when repetitions
// are asked for), to print the ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Times {
    double Real = 0, Cpu = 0;
  };
  void ReportRuns(const std::vector<Run>& ARuns) override {
    ConsoleReporter::ReportRuns(ARuns);
    for (const Run& run : ARuns) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const std::string& name = run.run_name.function_name;
      // A plain run overwrites the entry until a median has arrived; after that only another
      // median may. With repetitions of 90, 100 and 130, the entry ends as 130 and is then
      // replaced by the median, 100. Other aggregates, such as mean and stddev, are ignored.
      if (median || (run.run_type == Run::RT_Iteration && !Medians.count(name)))
        Results[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      if (median) Medians.insert(name);
    }
  }
  std::map<std::string, Times> Results;
  std::set<std::string> Medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows, so whatever is left is a mistyped or
  // unsupported argument.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("definition file: %d table fields, %d views of %d columns, %ju bytes\n", kTableFields,
              kViews, kViewFields,
              static_cast<uintmax_t>(std::filesystem::file_size(DefinitionFile())));
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The keys are the benchmark functions' names, so renaming one without changing these strings
  // silently drops the ratio line.
  const auto parse = reporter.Results.find("BM_LibXml2Parse");
  const auto load = reporter.Results.find("BM_DefinitionLoad");
  // A command-line filter can leave out either benchmark, and a failed parse can leave a zero
  // time; no ratio is printed then. Both benchmarks report in microseconds, so the units cancel.
  if (parse != reporter.Results.end() && load != reporter.Results.end() && parse->second.Real > 0 &&
      parse->second.Cpu > 0)
    std::printf(
        "definition load / libxml2 parse: %.2fx real time, %.2fx CPU time (target: at most "
        "3x)\n",
        load->second.Real / parse->second.Real, load->second.Cpu / parse->second.Cpu);
  // The target is only printed: a ratio above 3 does not change the exit code.
  return 0;
}
