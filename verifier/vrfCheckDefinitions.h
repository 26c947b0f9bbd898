#pragma once
/// \file
/// Checks the data-object definition files of a folder against a live database (Firebird,
/// PostgreSQL, SQL Server): the select statement of every view must compile there, and every table
/// field (one without an expression of its own) must have a column of its table whose type can
/// hold the field's data type, judged alike on every back-end. Every finding is one line naming the
/// file and what is wrong.

#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/qelExceptions.h"
#include "verifier/vrfCatalog.h"

class TqelDALConnection;
class TqelDataObjectDefinition;

/// The check cannot run at all (no folder, no definition files, a back-end whose catalogue it
/// cannot read); findings are no exception.
QEL_DECLARE_EXCEPTION(EvrfCheckDefinitions, EqelException);

/// Checks the definition files of one folder against the database of a connection (see the file
/// comment).
class TvrfCheckDefinitions {
 public:
  /// AConnection (set up, open or not) and AOut are borrowed; ADefinitionPath is the folder of
  /// the definition files ("*.dod").
  TvrfCheckDefinitions(TqelDALConnection& AConnection, std::string ADefinitionPath,
                       std::ostream& AOut);

  /// Checks every definition file of the folder in name order, writes one line per finding and
  /// a summary line, and returns the number of findings. The connection is opened when needed
  /// and closed afterwards. Raises EvrfCheckDefinitions when the folder is missing or holds no
  /// definition file or the back-end's catalogue cannot be read, and the connection's errors
  /// when the database cannot be opened.
  int Execute();

  /// @{
  /// Counts of the last Execute.
  int FileCount() const { return FFileCount; }
  int ViewCount() const { return FViewCount; }
  int FieldCount() const { return FFieldCount; }
  int FindingCount() const { return FFindingCount; }
  /// @}

 private:
  void CheckFile(const std::string& AFileName);
  void CheckViews(const std::string& AFile, TqelDataObjectDefinition& ADef);
  void CheckTableFields(const std::string& AFile, const TqelDataObjectDefinition& ADef);
  /// The columns of the table ATableName from the catalogue (read once per table), nullopt
  /// when the database has no table or view of that name.
  const std::optional<TvrfColumns>& TableColumns(const std::string& ATableName);
  void Report(const std::string& AFile, const std::string& AWhat, const std::string& AProblem);

  TqelDALConnection& FConnection;
  std::string FDefinitionPath;
  std::ostream& FOut;
  std::unique_ptr<TvrfCatalog> FCatalog;  ///< of the back-end, during Execute
  std::map<std::string, std::optional<TvrfColumns>> FTables;
  int FFileCount = 0;
  int FViewCount = 0;
  int FFieldCount = 0;
  int FFindingCount = 0;
};
