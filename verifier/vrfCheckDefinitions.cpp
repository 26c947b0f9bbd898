#include "verifier/vrfCheckDefinitions.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "dataobject/qelDataObjectDefinition.h"
#include "foundation/qelFileUtil.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/StringList.h"

namespace fs = std::filesystem;

namespace {

// Class and message of an exception on one line: engine messages span several lines, and a
// finding is one line.
std::string OneLine(const Exception& E) {
  std::string text = std::string(E.ClassName()) + ": " + E.Message();
  std::string line;
  bool blank = false;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      blank = true;
      continue;
    }
    if (blank && !line.empty()) line += ' ';
    blank = false;
    line += c;
  }
  return line;
}

}  // namespace

std::string CatalogName(const std::string& AName) {
  const std::string name = Trim(AName);
  if (name.size() < 2 || name.front() != '"' || name.back() != '"') return UpperCase(name);
  std::string inner;
  for (std::size_t i = 1; i + 1 < name.size(); ++i) {
    inner += name[i];
    if (name[i] == '"' && name[i + 1] == '"') ++i;
  }
  return inner;
}

TvrfCheckDefinitions::TvrfCheckDefinitions(TqelDALConnection& AConnection,
                                           std::string ADefinitionPath, std::ostream& AOut)
    : FConnection(AConnection), FDefinitionPath(std::move(ADefinitionPath)), FOut(AOut) {}

int TvrfCheckDefinitions::Execute() {
  FTables.clear();
  FFileCount = FViewCount = FFieldCount = FFindingCount = 0;
  std::error_code error;
  if (!fs::is_directory(FDefinitionPath, error))
    throw EvrfCheckDefinitions(this, "Der Definitionsordner \"" + FDefinitionPath + "\" fehlt");
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(FDefinitionPath, error))
    if (entry.is_regular_file() && SameText(entry.path().extension().string(), ".dod"))
      files.push_back(entry.path().filename().string());
  if (files.empty())
    throw EvrfCheckDefinitions(this, "Im Definitionsordner \"" + FDefinitionPath +
                                         "\" liegt keine Definitionsdatei (*.dod)");
  std::sort(files.begin(), files.end());

  FOut << "Definitionsordner: " << FDefinitionPath << std::endl;
  FConnection.Open();
  for (const std::string& file : files) CheckFile(file);
  // Preparing started a transaction; nothing was written, so closing may end it either way.
  FConnection.Close();
  FOut << FFileCount << " Definitionsdateien, " << FViewCount << " Sichten, " << FFieldCount
       << " Tabellenfelder geprüft: " << FFindingCount
       << (FFindingCount == 1 ? " Abweichung" : " Abweichungen") << std::endl;
  return FFindingCount;
}

void TvrfCheckDefinitions::CheckFile(const std::string& AFileName) {
  ++FFileCount;
  TqelDataObjectDefinition def;
  try {
    def.InitDefinition(fs::path(AFileName).stem().string(),
                       AppendBackslash(FDefinitionPath) + AFileName);
  } catch (const Exception& E) {
    Report(AFileName, "Datei", "lässt sich nicht laden: " + OneLine(E));
    return;
  }
  CheckViews(AFileName, def);
  CheckTableFields(AFileName, def);
}

void TvrfCheckDefinitions::CheckViews(const std::string& AFile, TqelDataObjectDefinition& ADef) {
  for (int i = 0; i < ADef.ViewCount(); ++i) {
    TqelDODefView* view = ADef.ViewList().Items(i);
    const std::string what = "Sicht \"" + view->Name() + "\"";
    ++FViewCount;
    ADef.SelectActiveView(view->Name());
    if (ADef.ActiveView() != view) {
      // Views are selected by name, so only the last of equal names can ever be used.
      Report(AFile, what, "eine spätere Sicht gleichen Namens verdeckt sie");
      continue;
    }
    try {
      std::unique_ptr<TqelDALQuery> query = FConnection.DAOQueryCreate();
      query->SetSQL(ADef.SQLSelect());
      query->Prepare();
    } catch (const Exception& E) {
      Report(AFile, what, "die Abfrage lässt sich nicht vorbereiten: " + OneLine(E));
    }
  }
}

void TvrfCheckDefinitions::CheckTableFields(const std::string& AFile,
                                            const TqelDataObjectDefinition& ADef) {
  for (const TqelDODefTableField* field : ADef.FieldList()) {
    // A field computed by an expression has no column of its own; its view compiles it.
    if (!Trim(field->Expression()).empty()) continue;
    ++FFieldCount;
    const std::string& table = field->Table()->Name();
    const std::optional<TColumns>& columns = TableColumns(table);
    if (!columns) {
      Report(AFile, field->Alias(), "die Tabelle " + table + " fehlt in der Datenbank");
      continue;
    }
    const std::string column = table + "." + field->Name();
    auto it = columns->find(CatalogName(field->Name()));
    if (it == columns->end()) {
      Report(AFile, field->Alias(), "die Spalte " + column + " fehlt in der Datenbank");
      continue;
    }
    const TqelDODefDataType type = field->DataType();
    if (!ColumnCanHold(it->second, type))
      Report(AFile, field->Alias(),
             "die Spalte " + column + " ist " + ColumnTypeText(it->second) +
                 " und kann den Datentyp " + DODefDataTypeNames[type] +
                 " nicht aufnehmen (passend: " + ColumnTypesFor(type) + ")");
  }
}

const std::optional<TvrfCheckDefinitions::TColumns>& TvrfCheckDefinitions::TableColumns(
    const std::string& ATableName) {
  const std::string name = CatalogName(ATableName);
  auto known = FTables.find(name);
  if (known != FTables.end()) return known->second;

  // The name comes from a file, so it reaches the statement only as a quoted literal.
  std::unique_ptr<TqelDALQuery> query = FConnection.DAOQueryCreate();
  query->SetSQL(
      "select trim(rf.RDB$FIELD_NAME) as COL_NAME, f.RDB$FIELD_TYPE as COL_TYPE,\n"
      "  coalesce(f.RDB$FIELD_SUB_TYPE, 0) as COL_SUB_TYPE,\n"
      "  coalesce(f.RDB$FIELD_SCALE, 0) as COL_SCALE,\n"
      "  coalesce(f.RDB$CHARACTER_LENGTH, 0) as COL_LENGTH,\n"
      "  coalesce(f.RDB$FIELD_PRECISION, 0) as COL_PRECISION\n"
      "from RDB$RELATION_FIELDS rf\n"
      "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE\n"
      "where rf.RDB$RELATION_NAME = " +
      FConnection.CVToString(Variant(name)));
  query->Open();
  TDataSet& ds = query->DataSet();
  std::optional<TColumns> columns;
  for (; !ds.Eof(); ds.Next()) {
    if (!columns) columns.emplace();
    TvrfColumnType type;
    type.FieldType = ds.FieldByName("COL_TYPE")->AsInteger();
    type.SubType = ds.FieldByName("COL_SUB_TYPE")->AsInteger();
    type.Scale = ds.FieldByName("COL_SCALE")->AsInteger();
    type.CharLength = ds.FieldByName("COL_LENGTH")->AsInteger();
    type.Precision = ds.FieldByName("COL_PRECISION")->AsInteger();
    columns->emplace(ds.FieldByName("COL_NAME")->AsString(), type);
  }
  query->Close();
  return FTables.emplace(name, std::move(columns)).first->second;
}

void TvrfCheckDefinitions::Report(const std::string& AFile, const std::string& AWhat,
                                  const std::string& AProblem) {
  ++FFindingCount;
  FOut << AFile << ": " << AWhat << ": " << AProblem << std::endl;
}
