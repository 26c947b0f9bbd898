#pragma once
/// \file
/// The catalogue of SQLite (reached over ODBC with the SQLite ODBC driver), read through the
/// table-valued function pragma_table_info, and the mapping of its declared column types onto the
/// column types the definition check judges.

#include <string>

#include "verifier/vrfCatalog.h"

/// The column type of a SQLite column declared as ADeclared ("VARCHAR(10)", "numeric(5,2)",
/// "INTEGER"), with the declaration as its Name. A column is judged by its declared type, not by
/// SQLite's loose storage: the ODBC driver hands values out in the declared type's SQL type (an
/// INTEGER column as 32 bits). A declaration without a counterpart holds no data type.
TvrfColumnType SQLiteColumnType(const std::string& ADeclared);

/// The name under which SQLite keeps a table or column named AName in SQL: a name in double
/// quotes or back quotes as written inside them (a doubled quote read as one), in brackets as
/// written inside them, any other name as written.
std::string SQLiteCatalogName(const std::string& AName);

/// Reads pragma_table_info of the connection's database; the table's name reaches the statement
/// only as a string literal.
class TvrfCatalogSQLite : public TvrfCatalog {
 public:
  /// AConnection is borrowed.
  explicit TvrfCatalogSQLite(TqelDALConnection& AConnection) : FConnection(AConnection) {}

  /// SQLite's own spellings.
  TvrfDialect Dialect() const override { return TvrfDialect::SQLite; }
  /// The stored name in capitals: SQLite compares names without regard to ASCII case.
  std::string Key(const std::string& AName) const override;
  /// An empty pragma result is a missing table.
  std::optional<TvrfColumns> TableColumns(const std::string& ATableName) override;

 private:
  TqelDALConnection& FConnection;
};
