/*
 * Compares the .dod files of one folder with a live database and prints a line for each mismatch.
 * Execute lists and sorts the files, creates the catalogue reader, opens the connection and passes
 * each file to CheckFile, which loads the definition and hands it on to CheckViews and then
 * CheckTableFields. Both send their findings through Report, which counts and prints them, so a
 * finding never stops the run. The columns read from the catalogue are cached in FTables and
 * shared by all files of one run; cache and counters start afresh with each Execute.
 */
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
    // A run of line breaks is only remembered here; the space is written once a further character
    // follows. So "a\r\nb" becomes "a b", and breaks at the end leave no trailing space.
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

TvrfCheckDefinitions::TvrfCheckDefinitions(TqelDALConnection& AConnection,
                                           std::string ADefinitionPath, std::ostream& AOut)
    : FConnection(AConnection), FDefinitionPath(std::move(ADefinitionPath)), FOut(AOut) {}

int TvrfCheckDefinitions::Execute() {
  // A table altered between two calls must be read anew, so columns cached by an earlier run are
  // dropped.
  FTables.clear();
  FFileCount = FViewCount = FFieldCount = FFindingCount = 0;
  std::error_code error;
  // With the error code argument a missing or unreadable path gives false instead of a filesystem
  // exception, so the caller gets EvrfCheckDefinitions.
  if (!fs::is_directory(FDefinitionPath, error))
    throw EvrfCheckDefinitions(this, "Der Definitionsordner \"" + FDefinitionPath + "\" fehlt");
  std::vector<std::string> files;
  // If the folder cannot be opened, the iterator starts at its end, the loop does nothing and the
  // empty list is reported below.
  for (const fs::directory_entry& entry : fs::directory_iterator(FDefinitionPath, error))
    if (entry.is_regular_file() && SameText(entry.path().extension().string(), ".dod"))
      files.push_back(entry.path().filename().string());
  if (files.empty())
    throw EvrfCheckDefinitions(this, "Im Definitionsordner \"" + FDefinitionPath +
                                         "\" liegt keine Definitionsdatei (*.dod)");
  // The directory iterator promises no order; sorting keeps the findings of two runs comparable.
  std::sort(files.begin(), files.end());

  FCatalog = NewCatalog(FConnection);
  FOut << "Definitionsordner: " << FDefinitionPath << std::endl;
  FConnection.Open();
  for (const std::string& file : files) CheckFile(file);
  // Preparing started a transaction; nothing was written, so closing may end it either way.
  FConnection.Close();
  FCatalog.reset();
  FOut << FFileCount << " Definitionsdateien, " << FViewCount << " Sichten, " << FFieldCount
       << " Tabellenfelder geprüft: " << FFindingCount
       << (FFindingCount == 1 ? " Abweichung" : " Abweichungen") << std::endl;
  return FFindingCount;
}

void TvrfCheckDefinitions::CheckFile(const std::string& AFileName) {
  // Counted before loading, so a file that fails to load is still part of the total.
  ++FFileCount;
  TqelDataObjectDefinition def;
  try {
    // The definition is named after the file without its extension: "Kunde.dod" is loaded as
    // "Kunde" from the folder's full path.
    def.InitDefinition(fs::path(AFileName).stem().string(),
                       AppendBackslash(FDefinitionPath) + AFileName);
  } catch (const Exception& E) {
    Report(AFileName, "Datei", "lässt sich nicht laden: " + OneLine(E));
    // Without a loaded definition there are no views or fields to judge, so the load error is this
    // file's only finding.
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
    // SQLSelect takes no view argument, so the view has to be made the active one first. With two
    // views "Liste", the first pass ends up on the second view and reports the first as hidden;
    // the second pass prepares its statement.
    ADef.SelectActiveView(view->Name());
    if (ADef.ActiveView() != view) {
      // Views are selected by name, so only the last of equal names can ever be used.
      Report(AFile, what, "eine spätere Sicht gleichen Namens verdeckt sie");
      continue;
    }
    try {
      // The query lives for one view only. Preparing has the statement compiled without running
      // it, and an error here becomes a finding, so the next view still gets its turn.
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
    // The reference points into FTables; a std::map does not move its entries when others are
    // added, so it stays valid.
    const std::optional<TvrfColumns>& columns = TableColumns(table);
    if (!columns) {
      Report(AFile, field->Alias(), "die Tabelle " + table + " fehlt in der Datenbank");
      continue;
    }
    const std::string column = table + "." + field->Name();
    // The field name goes through the same Key function as the table names in the cache, so
    // spelling is compared on the catalogue's terms.
    auto it = columns->find(FCatalog->Key(field->Name()));
    if (it == columns->end()) {
      Report(AFile, field->Alias(), "die Spalte " + column + " fehlt in der Datenbank");
      continue;
    }
    const TqelDODefDataType type = field->DataType();
    if (!ColumnCanHold(it->second, type))
      Report(AFile, field->Alias(),
             "die Spalte " + column + " ist " + ColumnTypeText(it->second) +
                 " und kann den Datentyp " + DODefDataTypeNames[type] +
                 " nicht aufnehmen (passend: " + ColumnTypesFor(type, FCatalog->Dialect()) + ")");
  }
}

const std::optional<TvrfColumns>& TvrfCheckDefinitions::TableColumns(
    const std::string& ATableName) {
  const std::string key = FCatalog->Key(ATableName);
  auto known = FTables.find(key);
  // A missing table is cached as nullopt too: the catalogue is asked once, while each field of
  // that table still gets its own finding.
  if (known != FTables.end()) return known->second;
  return FTables.emplace(key, FCatalog->TableColumns(ATableName)).first->second;
}

void TvrfCheckDefinitions::Report(const std::string& AFile, const std::string& AWhat,
                                  const std::string& AProblem) {
  ++FFindingCount;
  FOut << AFile << ": " << AWhat << ": " << AProblem << std::endl;
}
