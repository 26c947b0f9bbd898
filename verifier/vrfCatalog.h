#pragma once
/// \file
/// The columns of a table as the database's catalogue describes them, read by a reader of the
/// back-end's own catalogue, so that the definition check judges every back-end by one table.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "verifier/vrfColumnType.h"

class TqelDALConnection;

/// The columns of a table by the key of their names (TvrfCatalog::Key).
using TvrfColumns = std::map<std::string, TvrfColumnType>;

/// A reader of one back-end's catalogue (see the file comment); the database's errors propagate
/// from TableColumns.
class TvrfCatalog {
 public:
  virtual ~TvrfCatalog() = default;

  /// Whose type names the messages use.
  virtual TvrfDialect Dialect() const = 0;
  /// The key under which the catalogue finds a table or column named AName in SQL: the name the
  /// engine stores (unquoted names folded as it folds them), made comparable as the engine
  /// compares names.
  virtual std::string Key(const std::string& AName) const = 0;
  /// The columns of the table or view ATableName (as written in SQL), keyed by Key; nullopt when
  /// the database has no table or view of that name. The connection is open.
  virtual std::optional<TvrfColumns> TableColumns(const std::string& ATableName) = 0;
};

/// The catalogue reader for AConnection's back-end (borrowed): Firebird and PostgreSQL by the
/// connection's class, SQL Server and SQLite by the connection's DBMS name "MSSQL" or "SQLite".
/// Raises EvrfCheckDefinitions for any other back-end.
std::unique_ptr<TvrfCatalog> NewCatalog(TqelDALConnection& AConnection);
