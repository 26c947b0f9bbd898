#pragma once
// Definition files for the definition tests: the VAT example kept in tests/data, and small
// variants of it written into a fresh temporary folder of the test process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

namespace qel_dodef_test {

// The example definition of VAT rates with their VAT types.
inline std::string ExampleFile() {
  const char* root = std::getenv("QEL_SOURCE_DIR");
  return std::string(root ? root : ".") + "/dataobject/tests/data/defVATExample.dod";
}

// A folder of its own for this test process, removed at exit.
inline const std::string& TempFolder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "qelDODefTest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    static struct Cleanup {
      std::string Path;
      ~Cleanup() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
      }
    } cleanup{pattern};
    return pattern;
  }();
  return folder;
}

// Writes AContent to the file AName in the temporary folder and returns its full name.
inline std::string WriteFile(const std::string& AName, const std::string& AContent) {
  const std::string path = TempFolder() + "/" + AName;
  std::ofstream(path, std::ios::binary) << AContent;
  return path;
}

// The parts of the example definition, to be combined with changed parts.
inline const char* kExampleRoot =
    R"(MainTableAlias="v" MainTablePKName="Vat_ID" MainTablePKValueMode="CUSTM")";
inline const char* kExampleTables = R"(<Tables>
    <Table Name="Vat" Alias="v" FieldPrefix="Vat"/>
    <Table Name="VatType" Alias="vt" FieldPrefix="VatType" JoinType="left join" JoinCondition="vt.ID = v.ID_VATType"/>
  </Tables>)";
inline const char* kExampleFields = R"(<Fields>
    <Field TblAlias="v" Name="ID"/>
    <Field TblAlias="v" Name="ID_VATType"/>
    <Field TblAlias="v" Name="Valid_Beg" DataType="Date" Caption="Gültig ab"/>
    <Field TblAlias="v" Name="Valid_End" DataType="Date"/>
    <Field TblAlias="v" Name="Value_" DataType="Money" DisplayOption="0.00"/>
    <Field TblAlias="vt" Name="Token" Width="10"/>
  </Fields>)";
inline const char* kMainView =
    R"(<View Name="Main"><Fields><Field TblFieldAlias="Vat_ID"/></Fields></View>)";

// A definition document from its parts; AViews holds the View elements.
inline std::string Dod(const std::string& AViews, const std::string& AFields = kExampleFields,
                       const std::string& ATables = kExampleTables,
                       const std::string& ARootAttributes = kExampleRoot) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Definition " + ARootAttributes + ">\n  " +
         ATables + "\n  " + AFields + "\n  <Views>" + AViews + "</Views>\n</Definition>\n";
}

// The lines joined by CR LF, without a line break after the last.
inline std::string Lines(const std::vector<std::string>& ALines) {
  std::string result;
  for (size_t i = 0; i < ALines.size(); ++i) result += (i ? "\r\n" : "") + ALines[i];
  return result;
}

// Runs AAction and records the class name and message of the Exception it raises ("" when
// none).
template <class F>
std::pair<std::string, std::string> Raised(F&& AAction) {
  try {
    AAction();
  } catch (const Exception& e) {
    return {e.ClassName(), e.Message()};
  }
  return {};
}

}  // namespace qel_dodef_test
