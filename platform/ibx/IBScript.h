#pragma once
// The InterBase client script component: validates and executes a text of several SQL
// statements. Statements end with the terminator (";" unless "SET TERM" changes it, as trigger
// and procedure bodies need); "--" and "/* */" comments and quoted texts may hold the
// terminator; "COMMIT" and "ROLLBACK" end the script's transaction; "SET AUTODDL ON|OFF"
// switches the commit after each DDL statement. A last statement without terminator runs too.

#include <string>
#include <vector>

#include "platform/ibx/IBDatabase.h"

// One unit of a parsed script.
struct TIBScriptStatement {
  enum class TKind {
    ksSQL,         // a statement for the server (Text)
    ksCommit,      // COMMIT [WORK] [RETAIN]: Retain tells which
    ksRollback,    // ROLLBACK [WORK] [RETAIN]
    ksSetTerm,     // SET TERM: Text is the new terminator (already applied while parsing)
    ksSetAutoDDL,  // SET AUTODDL ON|OFF: Text is "ON" or "OFF"
  };
  TKind Kind = TKind::ksSQL;
  std::string Text;
  int Line = 0;  // 1-based line of the statement's first character
  bool Retain = false;
};

class TIBScript : public TObject, private TIBClientObject {
 public:
  TIBScript();
  ~TIBScript() override;
  TIBScript(const TIBScript&) = delete;
  TIBScript& operator=(const TIBScript&) = delete;
  const TClassInfo* ClassType() const override { return StaticClassInfo(); }
  static const TClassInfo* StaticClassInfo();

  TIBDatabase* Database() const { return FDatabase; }
  void SetDatabase(TIBDatabase* AValue);
  // The transaction the statements run in; the database's default transaction when none.
  TIBTransaction* Transaction() const { return FTransaction; }
  void SetTransaction(TIBTransaction* AValue);
  TStringList& Script() { return FScript; }
  // The terminator a run starts with (";" by default).
  const std::string& Terminator() const { return FTerminator; }
  void SetTerminator(const std::string& AValue) { FTerminator = AValue; }
  // Commit (retaining) after every DDL statement so that later statements see the new
  // objects; on by default.
  bool AutoDDL() const { return FAutoDDL; }
  void SetAutoDDL(bool AValue) { FAutoDDL = AValue; }

  // Parses the script; raises EIBError "Skriptfehler in Zeile <n>: ..." for an unterminated
  // comment or quoted text or a SET TERM without a terminator.
  void ValidateScript();
  // Parses and runs every statement in order, starting the transaction when it is not active.
  // The first failing statement stops the run; its EIBError propagates.
  void ExecuteScript();
  // Statements of the last run that reached the server.
  int StatementsExecuted() const { return FStatementsExecuted; }

  // Splits AText into statements, starting with ATerminator; raises as ValidateScript.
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
  TStringList FScript;
  std::string FTerminator = ";";
  bool FAutoDDL = true;
  int FStatementsExecuted = 0;
};
