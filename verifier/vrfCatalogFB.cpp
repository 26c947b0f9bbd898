/*
 * Reads a table's columns from Firebird's system tables and turns each row into a TvrfColumnType.
 * TableColumns folds the requested name with CatalogName, sends it as a literal and walks the
 * result once, keying the map by the stored names. Key folds with the same function, so a column
 * name written in SQL finds its entry. The catalogue's type codes are taken over unchanged.
 */
#include "verifier/vrfCatalogFB.h"

#include <memory>

#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/StringList.h"

std::string CatalogName(const std::string& AName) {
  const std::string name = Trim(AName);
  if (name.size() < 2 || name.front() != '"' || name.back() != '"') return UpperCase(name);
  std::string inner;
  // A doubled quote is added once and its twin skipped: "a""b" becomes a"b. Stopping one short of
  // the end keeps the look-ahead inside the string.
  for (std::size_t i = 1; i + 1 < name.size(); ++i) {
    inner += name[i];
    if (name[i] == '"' && name[i + 1] == '"') ++i;
  }
  return inner;
}

std::optional<TvrfColumns> TvrfCatalogFB::TableColumns(const std::string& ATableName) {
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
      FConnection.CVToString(Variant(CatalogName(ATableName))));
  query->Open();
  TDataSet& ds = query->DataSet();
  std::optional<TvrfColumns> columns;
  for (; !ds.Eof(); ds.Next()) {
    // Created by the first row, so a name without rows returns nullopt, not an empty map.
    if (!columns) columns.emplace();
    TvrfColumnType type;
    type.FieldType = ds.FieldByName("COL_TYPE")->AsInteger();
    type.SubType = ds.FieldByName("COL_SUB_TYPE")->AsInteger();
    type.Scale = ds.FieldByName("COL_SCALE")->AsInteger();
    type.CharLength = ds.FieldByName("COL_LENGTH")->AsInteger();
    type.Precision = ds.FieldByName("COL_PRECISION")->AsInteger();
    // Stored names are keys as they are: trim only drops the catalogue's padding.
    columns->emplace(ds.FieldByName("COL_NAME")->AsString(), type);
  }
  query->Close();
  return columns;
}
