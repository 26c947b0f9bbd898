#pragma once
/// \file
/// The InterBase client script component: validates and executes a text of several SQL
/// statements, written as for the engine's command-line tool. Statements end with the
/// terminator (";" unless "SET TERM" changes it, as trigger and procedure bodies need; any
/// length, with or without a blank before it); comments, string literals and quoted
/// identifiers may hold the terminator. A last statement without terminator runs too.
/// Client-side commands never reach the server: "COMMIT" and "ROLLBACK" end the script's
/// transaction; "SET AUTODDL ON|OFF" switches the commit after each DDL statement;
/// "SET SQL DIALECT n" is accepted when n is the database's dialect; "SET NAMES UTF8" and the
/// display settings of the command-line tool (ECHO, LIST, BAIL, COUNT, ...) are ignored;
/// "CREATE DATABASE" and "CONNECT" are refused, since a script runs on the database it is
/// given. Like a session of the command-line tool, the component keeps the terminator and the
/// AUTODDL setting a run leaves for its next run.

#include <string>
#include <vector>

#include "platform/ibx/IBDatabase.h"

/// One unit of a parsed script.
struct TIBScriptStatement {
  /// What a unit of the script is.
  enum class TKind {
    ksSQL,         ///< a statement for the server (Text)
    ksCommit,      ///< COMMIT [WORK] [RETAIN]: Retain tells which
    ksRollback,    ///< ROLLBACK [WORK] [RETAIN]
    ksSetTerm,     ///< SET TERM: Text is the new terminator (already applied while parsing)
    ksSetAutoDDL,  ///< SET AUTODDL ON|OFF: Text is "ON" or "OFF"
    ksSetDialect,  ///< SET SQL DIALECT n: Text is n
    ksIgnored,  ///< a display setting of the command-line tool or SET NAMES UTF8: Text as written
  };
  TKind Kind = TKind::ksSQL;  ///< what the unit is
  std::string Text;           ///< the statement or the setting's value, as described for Kind
  int Line = 0;               ///< 1-based line of the statement's first character
  bool Retain = false;        ///< for ksCommit and ksRollback: the RETAIN form
};

/// Runs a script of statements for the command-line tool isql against a database, statement by
/// statement (see the file comment).
class TIBScript : public TObject, private TIBClientObject {
 public:
  TIBScript();
  ~TIBScript() override;
  TIBScript(const TIBScript&) = delete;
  TIBScript& operator=(const TIBScript&) = delete;
  const TClassInfo* ClassType() const override { return StaticClassInfo(); }
  /// The descriptor of this class.
  static const TClassInfo* StaticClassInfo();

  /// The database the script runs on (borrowed); nullptr when none.
  TIBDatabase* Database() const { return FDatabase; }
  /// Sets the database the script runs on.
  void SetDatabase(TIBDatabase* AValue);
  /// @{
  /// The transaction the statements run in; the database's default transaction when none.
  TIBTransaction* Transaction() const { return FTransaction; }
  void SetTransaction(TIBTransaction* AValue);
  /// @}
  /// @{
  /// The script text; statements reach the engine byte for byte as they stand in it.
  const std::string& Script() const { return FScript; }
  void SetScript(const std::string& AValue) { FScript = AValue; }
  /// @}
  /// @{
  /// The terminator in force: a run starts with it (";" by default) and leaves the one its last
  /// executed SET TERM set.
  const std::string& Terminator() const { return FTerminator; }
  void SetTerminator(const std::string& AValue) { FTerminator = AValue; }
  /// @}
  /// @{
  /// Commit (retaining) after every DDL statement so that later statements see the new
  /// objects; on by default; a run's SET AUTODDL changes it.
  bool AutoDDL() const { return FAutoDDL; }
  void SetAutoDDL(bool AValue) { FAutoDDL = AValue; }
  /// @}

  /// Parses the script; raises EIBError "Skriptfehler in Zeile <n>: ..." for an unterminated
  /// comment or quoted text, a NUL character, a SET TERM without a usable terminator, an
  /// unknown client-side setting, CREATE DATABASE or CONNECT.
  void ValidateScript();
  /// Parses and runs every statement in order, starting the transaction when it is not active.
  /// The first failing statement stops the run; its EIBError propagates. SET SQL DIALECT with
  /// another dialect than the database's raises EIBError when it is reached.
  void ExecuteScript();
  /// Statements of the last run that reached the server.
  int StatementsExecuted() const { return FStatementsExecuted; }
  /// Rows inserted, updated or deleted by the statements of the last run, together.
  int RowsAffected() const { return FRowsAffected; }

  /// Splits AText into statements, starting with ATerminator; raises as ValidateScript.
  static std::vector<TIBScriptStatement> Parse(const std::string& AText,
                                               const std::string& ATerminator);

 private:
  void TransactionEnding(TIBTransaction&) override {}
  void DatabaseDisconnecting(TIBDatabase&) override {}
  void ComponentFreed(TObject& AComponent) override;
  TIBTransaction& RunTransaction() const;
  void ExecuteSQL(const std::string& AText, bool AAutoDDL);

  TIBDatabase* FDatabase = nullptr;
  TIBTransaction* FTransaction = nullptr;
  std::string FScript;
  std::string FTerminator = ";";
  bool FAutoDDL = true;
  int FStatementsExecuted = 0;
  int FRowsAffected = 0;
};
