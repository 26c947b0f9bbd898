#pragma once
/// \file
/// Firebird's catalogue: the system tables RDB$RELATION_FIELDS and RDB$FIELDS.

#include <string>

#include "verifier/vrfCatalog.h"

/// The name under which the database's catalogue keeps a table or column named AName in SQL:
/// a name in double quotes as written inside them (a doubled quote read as one), any other name
/// in capitals, as the engine folds names without quotes.
std::string CatalogName(const std::string& AName);

/// The catalogue reader of Firebird.
class TvrfCatalogFB : public TvrfCatalog {
 public:
  /// AConnection is borrowed.
  explicit TvrfCatalogFB(TqelDALConnection& AConnection) : FConnection(AConnection) {}

  TvrfDialect Dialect() const override { return TvrfDialect::Firebird; }
  /// CatalogName: the engine compares stored names exactly.
  std::string Key(const std::string& AName) const override { return CatalogName(AName); }
  std::optional<TvrfColumns> TableColumns(const std::string& ATableName) override;

 private:
  TqelDALConnection& FConnection;
};
