#pragma once
/// \file
/// The catalogues of PostgreSQL and SQL Server, read through the standard view
/// information_schema.columns, and the mapping of its type names onto the column types the
/// definition check judges.

#include <string>

#include "verifier/vrfCatalog.h"

/// One row of information_schema.columns: data_type, character_maximum_length (0 when null;
/// SQL Server gives -1 for "max"), numeric_precision and numeric_scale (0 when null).
struct TvrfInfoSchemaColumn {
  std::string DataType;  ///< data_type, as the catalogue spells it
  int CharLength = 0;    ///< character_maximum_length
  int Precision = 0;     ///< numeric_precision
  int Scale = 0;         ///< numeric_scale
};

/// @{
/// The column type of a PostgreSQL or SQL Server column, with the catalogue's own spelling as its
/// Name ("character varying(10)", "nvarchar(max)", "numeric(5,2)"). NUMERIC/DECIMAL without
/// decimals counts as the whole-number column of its precision (as Firebird stores it), with no
/// precision at all as a column with decimals; a type without a counterpart (uuid, xml, ...)
/// holds no data type.
TvrfColumnType PGColumnType(const TvrfInfoSchemaColumn& AColumn);
TvrfColumnType MSSQLColumnType(const TvrfInfoSchemaColumn& AColumn);
/// @}

/// The name under which PostgreSQL keeps a table or column named AName in SQL: a name in double
/// quotes as written inside them (a doubled quote read as one), any other name in lower case.
std::string PGCatalogName(const std::string& AName);
/// The same for SQL Server: a name in brackets or double quotes as written inside them (a doubled
/// closing character read as one), any other name as written.
std::string MSSQLCatalogName(const std::string& AName);

/// Reads information_schema.columns of the connection's current schema; the table's name reaches
/// the statement only as a literal of the connection's dialect.
class TvrfCatalogInfoSchema : public TvrfCatalog {
 public:
  /// AConnection is borrowed.
  explicit TvrfCatalogInfoSchema(TqelDALConnection& AConnection) : FConnection(AConnection) {}

  /// StoredKey of StoredName.
  std::string Key(const std::string& AName) const override { return StoredKey(StoredName(AName)); }
  std::optional<TvrfColumns> TableColumns(const std::string& ATableName) override;

 protected:
  /// The statement that selects COL_NAME, COL_TYPE, COL_LENGTH, COL_PRECISION and COL_SCALE of the
  /// table whose stored name is the SQL literal ATableLiteral.
  virtual std::string Statement(const std::string& ATableLiteral) const = 0;
  /// The stored name of a table or column named AName in SQL.
  virtual std::string StoredName(const std::string& AName) const = 0;
  /// The key of a stored name, as the engine compares them. Base: the name itself.
  virtual std::string StoredKey(const std::string& AStoredName) const { return AStoredName; }
  /// The column type of a row of information_schema.columns (PGColumnType, MSSQLColumnType).
  virtual TvrfColumnType ColumnType(const TvrfInfoSchemaColumn& AColumn) const = 0;

 private:
  TqelDALConnection& FConnection;
};

/// The catalogue reader of PostgreSQL.
class TvrfCatalogPG : public TvrfCatalogInfoSchema {
 public:
  using TvrfCatalogInfoSchema::TvrfCatalogInfoSchema;
  TvrfDialect Dialect() const override { return TvrfDialect::PostgreSQL; }

 protected:
  std::string Statement(const std::string& ATableLiteral) const override;
  std::string StoredName(const std::string& AName) const override { return PGCatalogName(AName); }
  TvrfColumnType ColumnType(const TvrfInfoSchemaColumn& AColumn) const override {
    return PGColumnType(AColumn);
  }
};

/// The catalogue reader of SQL Server.
class TvrfCatalogMSSQL : public TvrfCatalogInfoSchema {
 public:
  using TvrfCatalogInfoSchema::TvrfCatalogInfoSchema;
  TvrfDialect Dialect() const override { return TvrfDialect::MSSQL; }

 protected:
  std::string Statement(const std::string& ATableLiteral) const override;
  std::string StoredName(const std::string& AName) const override {
    return MSSQLCatalogName(AName);
  }
  /// In capitals: a database's default collation compares names without regard to case.
  std::string StoredKey(const std::string& AStoredName) const override;
  TvrfColumnType ColumnType(const TvrfInfoSchemaColumn& AColumn) const override {
    return MSSQLColumnType(AColumn);
  }
};
