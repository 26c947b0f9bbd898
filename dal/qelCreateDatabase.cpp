#include "dal/qelCreateDatabase.h"

#include <exception>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "dal/qelDALConnection.h"
#include "dal/qelSQLScript.h"
#include "foundation/qelFileUtil.h"
#include "platform/rtl/OS.h"

namespace {

// The first line of a statement that is not a comment, for progress and error messages.
std::string StatementCaption(const std::string& AText) {
  std::size_t begin = 0;
  std::string line;
  while (begin < AText.size()) {
    std::size_t end = AText.find('\n', begin);
    if (end == std::string::npos) end = AText.size();
    line = AText.substr(begin, end - begin);
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line.compare(first, 2, "--") != 0) return line.substr(first);
    begin = end + 1;
  }
  return line;
}

// What a running script reports to: the statement workers are built by the script from its
// class reference with the connection only, so the job hands them its stream through this
// (the program is single-threaded and runs one script at a time).
struct TScriptProgress {
  std::ostream* Out = nullptr;
  std::optional<TqelSQLStatement> Failed;  // the statement that raised, if any
};
TScriptProgress* CurrentProgress = nullptr;

// Makes a progress current for the lifetime of the scope.
struct TProgressScope {
  explicit TProgressScope(TScriptProgress& AProgress) { CurrentProgress = &AProgress; }
  ~TProgressScope() { CurrentProgress = nullptr; }
  TProgressScope(const TProgressScope&) = delete;
  TProgressScope& operator=(const TProgressScope&) = delete;
};

// Prints every statement before it runs and remembers the one that fails.
class TqelCreateDatabaseWorker : public TqelSQLScript::TExecWorker {
 public:
  QEL_DECLARE_CLASS(TqelSQLStatementWorkerClass)
  using TExecWorker::TExecWorker;

  void Execute(PqelSQLStatement AStatement) override {
    if (CurrentProgress && CurrentProgress->Out)
      *CurrentProgress->Out << "  #" << AStatement->Index + 1 << " (Zeile " << AStatement->RowNum
                            << "): " << StatementCaption(AStatement->SQLStatement) << std::endl;
    try {
      TExecWorker::Execute(AStatement);
    } catch (...) {
      if (CurrentProgress) CurrentProgress->Failed = *AStatement;
      throw;
    }
  }
};

std::string DescribeException(std::exception_ptr AException) {
  try {
    std::rethrow_exception(AException);
  } catch (const Exception& E) {
    return std::string(E.ClassName()) + ": " + E.Message();
  } catch (const std::exception& E) {
    return E.what();
  } catch (...) {
    return "unbekannte Ausnahme";
  }
}

}  // namespace

QEL_DEFINE_CLASS(TqelCreateDatabaseWorker, TqelSQLScript::TExecWorker, TqelSQLStatementWorkerClass,
                 TqelSQLStatementWorkerClass::Make<TqelCreateDatabaseWorker>)

TqelCreateDatabase::TqelCreateDatabase(TqelDALConnection& AConnection, std::string ACfgPath,
                                       std::ostream& AOut)
    : FConnection(AConnection), FCfgPath(std::move(ACfgPath)), FOut(AOut) {}

std::string TqelCreateDatabase::DDLScriptFileName() const {
  return AppendBackslash(FCfgPath) + "DBScript/Create qelV2Dev Database DDL (" +
         FConnection.DBMSName() + ").sql";
}

std::string TqelCreateDatabase::DMLScriptFileName() const {
  return AppendBackslash(FCfgPath) + "DBScript/Create qelV2Dev Database DML.sql";
}

std::string TqelCreateDatabase::DBMSDMLScriptFileName() const {
  return AppendBackslash(FCfgPath) + "DBScript/Create qelV2Dev Database DML (" +
         FConnection.DBMSName() + ").sql";
}

void TqelCreateDatabase::Execute() {
  const std::string name = FConnection.Parameters().Values("TestDatabaseName");
  if (name.empty())
    throw EqelCreateDatabase(
        this,
        "Die Verbindung nennt keine Testdatenbank: der Schlüssel \"TestDatabaseName\" fehlt "
        "oder ist leer");
  // The old database goes only when the new one can be built as far as can be told before:
  // every script and included file readable, every log writable, no statement refused.
  std::vector<std::string> scripts{DDLScriptFileName(), DMLScriptFileName()};
  // Data that only the DBMS's own statements can make (calling a procedure differs).
  if (FileExists(DBMSDMLScriptFileName())) scripts.push_back(DBMSDMLScriptFileName());
  for (const std::string& script : scripts) CheckScript(name, script);
  try {
    FConnection.Close();
    if (FConnection.DatabaseExists(name)) {
      FOut << "Datenbank \"" << name << "\" wird gelöscht" << std::endl;
      FConnection.DatabaseDrop(name);
    }
    FOut << "Datenbank \"" << name << "\" wird angelegt" << std::endl;
    FConnection.DatabaseCreate(name);
  } catch (...) {
    std::exception_ptr e = std::current_exception();
    throw EqelCreateDatabase(
        this, "Datenbank \"" + name + "\" kann nicht neu angelegt werden: " + DescribeException(e),
        e);
  }
  for (const std::string& script : scripts) RunScript(script);
  FConnection.Close();
  FOut << "Datenbank \"" << name << "\" ist erstellt" << std::endl;
}

void TqelCreateDatabase::CheckScript(const std::string& ADatabaseName,
                                     const std::string& AFileName) {
  TqelSQLScript script(FConnection);
  script.SetFileName(AFileName);
  try {
    script.Check();
  } catch (...) {
    std::exception_ptr e = std::current_exception();
    throw EqelCreateDatabase(this,
                             "Datenbank \"" + ADatabaseName + "\" bleibt unverändert: Skript \"" +
                                 AFileName +
                                 "\" kann nicht ausgeführt werden: " + DescribeException(e),
                             e);
  }
}

void TqelCreateDatabase::RunScript(const std::string& AFileName) {
  FOut << "Skript \"" << AFileName << "\"" << std::endl;
  TScriptProgress progress;
  progress.Out = &FOut;
  TqelSQLScript script(FConnection);
  script.SetFileName(AFileName);
  script.SetStatementWorkerClass(TqelCreateDatabaseWorker::StaticClassInfo());
  try {
    TProgressScope scope(progress);
    script.Execute();
  } catch (...) {
    std::exception_ptr e = std::current_exception();
    std::string message = "Skript \"" + AFileName + "\"";
    if (progress.Failed)
      message += ": Anweisung #" + std::to_string(progress.Failed->Index + 1) + " (Zeile " +
                 std::to_string(progress.Failed->RowNum) + ", \"" +
                 StatementCaption(progress.Failed->SQLStatement) + "\") ist fehlgeschlagen";
    else
      message += " kann nicht ausgeführt werden";
    throw EqelCreateDatabase(this, message + ": " + DescribeException(e), e);
  }
}
