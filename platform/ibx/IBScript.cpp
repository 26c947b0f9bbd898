#include "platform/ibx/IBScript.h"

#include <cctype>
#include <memory>

#include "platform/ibx/IBClient.h"

using namespace qel::ibx;

namespace {

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

std::string TrimRight(const std::string& AText) {
  size_t end = AText.size();
  while (end > 0 && IsBlank(AText[end - 1])) --end;
  return AText.substr(0, end);
}

[[noreturn]] void ScriptError(int ALine, const std::string& AText) {
  throw EIBError("Skriptfehler in Zeile " + std::to_string(ALine) + ": " + AText);
}

// The words of a statement separated by blanks, at most AMax of them; the rest after the last
// word taken is left in ARest.
std::vector<std::string> Words(const std::string& AText, size_t AMax, std::string* ARest) {
  std::vector<std::string> words;
  size_t i = 0;
  while (words.size() < AMax) {
    while (i < AText.size() && IsBlank(AText[i])) ++i;
    if (i >= AText.size()) break;
    size_t start = i;
    while (i < AText.size() && !IsBlank(AText[i])) ++i;
    words.push_back(UpperCase(AText.substr(start, i - start)));
  }
  if (ARest) *ARest = Trim(AText.substr(i));
  return words;
}

// Recognises the statements the script component handles itself.
TIBScriptStatement Classify(std::string AText, int ALine) {
  TIBScriptStatement s;
  s.Line = ALine;
  std::string rest;
  std::vector<std::string> head = Words(AText, 2, &rest);
  if (head.size() == 2 && head[0] == "SET" && head[1] == "TERM") {
    if (rest.empty()) ScriptError(ALine, "SET TERM ohne neues Abschlusszeichen");
    s.Kind = TIBScriptStatement::TKind::ksSetTerm;
    s.Text = rest;
    return s;
  }
  if (head.size() == 2 && head[0] == "SET" && head[1] == "AUTODDL") {
    std::string v = UpperCase(rest);
    if (v != "ON" && v != "OFF") ScriptError(ALine, "SET AUTODDL erwartet ON oder OFF");
    s.Kind = TIBScriptStatement::TKind::ksSetAutoDDL;
    s.Text = v;
    return s;
  }
  std::vector<std::string> all = Words(AText, 8, &rest);
  if (rest.empty() && !all.empty() && (all[0] == "COMMIT" || all[0] == "ROLLBACK")) {
    bool plain = true;
    for (size_t i = 1; i < all.size(); ++i) {
      if (all[i] == "WORK" && i == 1) continue;
      if (all[i] == "RETAIN" && !s.Retain) {
        s.Retain = true;
        continue;
      }
      plain = false;  // e.g. ROLLBACK TO SAVEPOINT: a statement for the server
    }
    if (plain) {
      s.Kind = all[0] == "COMMIT" ? TIBScriptStatement::TKind::ksCommit
                                  : TIBScriptStatement::TKind::ksRollback;
      return s;
    }
    s.Retain = false;
  }
  s.Kind = TIBScriptStatement::TKind::ksSQL;
  s.Text = std::move(AText);
  return s;
}

}  // namespace

const TClassInfo* TIBScript::StaticClassInfo() {
  static const TClassInfo info("TIBScript", TObject::StaticClassInfo());
  return &info;
}

TIBScript::TIBScript() = default;

TIBScript::~TIBScript() {
  SetDatabase(nullptr);
  SetTransaction(nullptr);
}

void TIBScript::SetDatabase(TIBDatabase* AValue) {
  if (FDatabase) FDatabase->RemoveClient(this);
  FDatabase = AValue;
  if (FDatabase) FDatabase->AddClient(this);
}

void TIBScript::SetTransaction(TIBTransaction* AValue) {
  if (FTransaction) FTransaction->RemoveClient(this);
  FTransaction = AValue;
  if (FTransaction) FTransaction->AddClient(this);
}

void TIBScript::ComponentFreed(TObject& AComponent) {
  if (&AComponent == FDatabase) FDatabase = nullptr;
  if (&AComponent == FTransaction) FTransaction = nullptr;
}

std::vector<TIBScriptStatement> TIBScript::Parse(const std::string& AText,
                                                 const std::string& ATerminator) {
  if (Trim(ATerminator).empty()) throw EIBError("Das Abschlusszeichen des Skripts ist leer");
  std::vector<TIBScriptStatement> result;
  std::string term = ATerminator;
  const size_t n = AText.size();
  size_t pos = 0;
  int line = 1;
  // Start of the current statement: its first character outside blanks and comments.
  size_t start = std::string::npos;
  int startLine = 0;

  auto begin = [&] {
    if (start == std::string::npos) {
      start = pos;
      startLine = line;
    }
  };
  auto emit = [&](size_t AEnd) {
    if (start == std::string::npos) return;
    TIBScriptStatement s = Classify(TrimRight(AText.substr(start, AEnd - start)), startLine);
    if (s.Kind == TIBScriptStatement::TKind::ksSetTerm) term = s.Text;
    result.push_back(std::move(s));
    start = std::string::npos;
  };
  // Skips a quoted text or a block comment, counting lines; false when it does not end.
  auto skipTo = [&](const std::string& AClose, bool ADoubledEscapes) {
    size_t i = pos;
    for (;;) {
      size_t hit = AText.find(AClose, i);
      if (hit == std::string::npos) return false;
      if (ADoubledEscapes && hit + 1 < n && AText.compare(hit + 1, AClose.size(), AClose) == 0) {
        i = hit + 2 * AClose.size();
        continue;
      }
      for (size_t k = pos; k < hit; ++k)
        if (AText[k] == '\n') ++line;
      pos = hit + AClose.size();
      return true;
    }
  };

  while (pos < n) {
    char c = AText[pos];
    if (c == '\n') {
      ++line;
      ++pos;
    } else if (IsBlank(c)) {
      ++pos;
    } else if (c == '-' && pos + 1 < n && AText[pos + 1] == '-') {
      size_t eol = AText.find('\n', pos);
      pos = eol == std::string::npos ? n : eol;
    } else if (c == '/' && pos + 1 < n && AText[pos + 1] == '*') {
      int at = line;
      pos += 2;
      if (!skipTo("*/", false)) ScriptError(at, "nicht abgeschlossener Kommentar");
    } else if (c == '\'' || c == '"') {
      begin();
      int at = line;
      ++pos;
      if (!skipTo(std::string(1, c), true))
        ScriptError(at, c == '\'' ? "nicht abgeschlossene Zeichenkette"
                                  : "nicht abgeschlossener Bezeichner");
    } else if (AText.compare(pos, term.size(), term) == 0) {
      emit(pos);
      pos += term.size();
    } else {
      begin();
      ++pos;
    }
  }
  emit(n);
  return result;
}

void TIBScript::ValidateScript() {
  Parse(FScript.Text(), FTerminator);
}

TIBTransaction& TIBScript::RunTransaction() const {
  if (!FDatabase) throw EIBError("Dem Skript ist keine Datenbank zugeordnet");
  TIBTransaction* t = FTransaction ? FTransaction : FDatabase->DefaultTransaction();
  if (!t) throw EIBError("Dem Skript ist keine Transaktion zugeordnet");
  return *t;
}

void TIBScript::ExecuteScript() {
  std::vector<TIBScriptStatement> statements = Parse(FScript.Text(), FTerminator);
  FStatementsExecuted = 0;
  bool autoDDL = FAutoDDL;
  for (const TIBScriptStatement& s : statements) {
    switch (s.Kind) {
      case TIBScriptStatement::TKind::ksSQL:
        ExecuteSQL(s.Text, autoDDL);
        ++FStatementsExecuted;
        break;
      case TIBScriptStatement::TKind::ksCommit: {
        TIBTransaction& t = RunTransaction();
        if (t.InTransaction()) s.Retain ? t.CommitRetaining() : t.Commit();
        break;
      }
      case TIBScriptStatement::TKind::ksRollback: {
        TIBTransaction& t = RunTransaction();
        if (t.InTransaction()) s.Retain ? t.RollbackRetaining() : t.Rollback();
        break;
      }
      case TIBScriptStatement::TKind::ksSetTerm:
        break;  // applied while parsing
      case TIBScriptStatement::TKind::ksSetAutoDDL:
        autoDDL = s.Text == "ON";
        break;
    }
  }
}

void TIBScript::ExecuteSQL(const std::string& AText, bool AAutoDDL) {
  TIBTransaction& tra = RunTransaction();
  FDatabase->CheckActive();
  tra.EnsureStarted();
  bool ddl = Guard([&] {
    TStatus st;
    TFbRef<Firebird::IStatement> stmt(FDatabase->Handle()->prepare(
        &st, tra.Handle(), 0, AText.c_str(), static_cast<unsigned>(FDatabase->SQLDialect()),
        Firebird::IStatement::PREPARE_PREFETCH_TYPE |
            Firebird::IStatement::PREPARE_PREFETCH_OUTPUT_PARAMETERS));
    unsigned type = stmt->getType(&st);
    if (type == isc_info_sql_stmt_start_trans || type == isc_info_sql_stmt_commit ||
        type == isc_info_sql_stmt_rollback)
      throw EIBError("Transaktionsanweisungen dieser Form werden im Skript nicht unterstützt: " +
                     AText);
    TFbRef<Firebird::IMessageMetadata> out(stmt->getOutputMetadata(&st));
    if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
      // A select in a script has nobody to read its rows; it runs and its cursor closes.
      Firebird::IResultSet* rs =
          stmt->openCursor(&st, tra.Handle(), nullptr, nullptr, out.Get(), 0);
      TFbRef<Firebird::IResultSet> cursor(rs);
      cursor->close(&st);
      cursor.Detach();
    } else if (out->getCount(&st) > 0) {
      // EXECUTE PROCEDURE with output values needs a place for them.
      auto buf = std::make_unique<unsigned char[]>(out->getMessageLength(&st));
      stmt->execute(&st, tra.Handle(), nullptr, nullptr, out.Get(), buf.get());
    } else {
      stmt->execute(&st, tra.Handle(), nullptr, nullptr, nullptr, nullptr);
    }
    stmt->free(&st);
    stmt.Detach();
    return type == isc_info_sql_stmt_ddl;
  });
  if (ddl && AAutoDDL) tra.CommitRetaining();
}
