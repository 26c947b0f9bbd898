#pragma once
/// \file
/// The SQL script runner: executes a script file statement by statement on a connection,
/// optionally in one transaction, and logs every statement with its start time and duration to
/// "<name>-parsed<ext>" beside the script (mode 0600, never through a symbolic link).
/// Statements end at the terminator in force (";" until a SET TERM statement changes it; any
/// length, anywhere in a line, never inside a string literal, quoted identifier or comment)
/// and at lines that are "go"; a statement "--$Include=<file>;" runs the whole named file as
/// one statement. Scripts written for the engine's command-line tool therefore run unchanged:
/// SET TERM and the tool's settings go to the worker like statements (the Firebird back-end's
/// script component understands them), while CREATE DATABASE and CONNECT are refused, since
/// the script runs on its connection.

#include <cstdint>
#include <memory>
#include <string>

#include "dal/qelDALConnection.h"
#include "platform/rtl/ClassRef.h"

/// One statement of a script run.
struct TqelSQLStatement {
  int32_t Index = 0;           ///< 0-based number of the statement within the run
  int32_t RowNum = 1;          ///< 1-based line of the statement's first line in the script
  std::string SQLStatement;    ///< the statement's text, without its terminator
  std::string ScriptFileName;  ///< the script being run (also for included text)
};
/// A pointer to a statement, as workers take it.
using PqelSQLStatement = TqelSQLStatement*;

class TqelSQLStatementWorker;
/// Class reference of statement workers; instances are built from the connection.
using TqelSQLStatementWorkerClass = TClassRef<TqelSQLStatementWorker, TqelDALConnection&>;

/// Runs single statements; the class used by a script is exchangeable.
class TqelSQLStatementWorker : public TObject {
 public:
  QEL_DECLARE_CLASS(TqelSQLStatementWorkerClass)
  /// @{
  /// Creates the worker's query with AConnection.DAOQueryCreate.
  explicit TqelSQLStatementWorker(TqelDALConnection& AConnection);
  ~TqelSQLStatementWorker() override;
  TqelSQLStatementWorker(const TqelSQLStatementWorker&) = delete;
  TqelSQLStatementWorker& operator=(const TqelSQLStatementWorker&) = delete;
  /// @}

  /// Runs one statement; failures propagate.
  virtual void Execute(PqelSQLStatement AStatement) = 0;

 protected:
  /// The worker's query, bound to its connection.
  TqelDALQuery& Query() const { return *FQuery; }

 private:
  std::unique_ptr<TqelDALQuery> FQuery;
};

class TqelSQLScript;
/// Class reference of script classes; instances are built from the connection.
using TqelSQLScriptClass = TClassRef<TqelSQLScript, TqelDALConnection&>;

/// Runs an SQL script file statement by statement on a connection, writing a log beside it; scripts
/// written for Firebird's isql run unchanged (SET TERM, COMMIT, the tool's settings).
class TqelSQLScript : public TObject {
 public:
  /// The standard worker: runs the statement as SQL on its query (Execute).
  class TExecWorker : public TqelSQLStatementWorker {
   public:
    QEL_DECLARE_CLASS(TqelSQLStatementWorkerClass)
    using TqelSQLStatementWorker::TqelSQLStatementWorker;
    void Execute(PqelSQLStatement AStatement) override;
  };

  QEL_DECLARE_CLASS(TqelSQLScriptClass)
  /// AConnection is borrowed and must outlive the script. Worker class TExecWorker,
  /// ActivateTransactions true.
  explicit TqelSQLScript(TqelDALConnection& AConnection);
  ~TqelSQLScript() override;

  /// The script file to run.
  const std::string& FileName() const { return FFileName; }
  /// Sets the script file to run.
  void SetFileName(const std::string& AValue) { FFileName = AValue; }
  /// The class of the worker that runs each statement; TExecWorker unless set.
  const TqelSQLStatementWorkerClass* StatementWorkerClass() const { return FStatementWorkerClass; }
  /// Sets the worker class; nullptr makes Execute raise.
  void SetStatementWorkerClass(const TqelSQLStatementWorkerClass* AValue) {
    FStatementWorkerClass = AValue;
  }
  /// Whether a run is one transaction of the connection (true unless set).
  bool ActivateTransactions() const { return FActivateTransactions; }
  /// Sets whether a run is one transaction of the connection.
  void SetActivateTransactions(bool AValue) { FActivateTransactions = AValue; }

  /// Runs FileName with a new worker; with ActivateTransactions in one transaction of the
  /// connection, rolled back when anything fails (a COMMIT or ROLLBACK statement of the script
  /// ends that transaction as it says; what follows is committed at the end). File errors
  /// (EFOpenError, EFCreateError) and the failing statement's exception propagate; Exception
  /// without a worker class.
  void Execute();
  /// Runs nothing, but raises what Execute would raise before its first statement: the log
  /// cannot be written (EFCreateError), FileName or a file it includes cannot be read
  /// (EFOpenError), a statement would be refused (Exception naming its line). For callers that
  /// must not start what they cannot finish. An existing log is left as it is.
  void Check() const;

 private:
  TqelDALConnection* FConnection;
  const TqelSQLStatementWorkerClass* FStatementWorkerClass;
  std::string FFileName;
  bool FActivateTransactions = true;
};

class TqelSQLScriptParser;
/// Class reference of script parsers.
using TqelSQLScriptParserClass = TClassRef<TqelSQLScriptParser>;

/// Splits a script file into statements and hands them to a worker, writing the log.
class TqelSQLScriptParser : public TObject {
 public:
  QEL_DECLARE_CLASS(TqelSQLScriptParserClass)
  /// Runs the statements of AFileName on AWorker; raises EFCreateError when the log cannot be
  /// written, EFOpenError for a missing or unreadable script or include file (a folder too),
  /// Exception naming the line for CREATE DATABASE, CONNECT or a statement holding a NUL
  /// character, and the first failure of a statement (each after logging it).
  void Execute(const std::string& AFileName, TqelSQLStatementWorker& AWorker);
  /// Checks AFileName as TqelSQLScript::Check describes, without a worker and without a log.
  void Check(const std::string& AFileName);
};
