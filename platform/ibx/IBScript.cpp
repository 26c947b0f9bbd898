#include "platform/ibx/IBScript.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/ibx/IBClient.h"

using namespace qel::ibx;

namespace {

// Control characters such as tab and CR count as blanks too. Without the cast, UTF-8 bytes above
// 127 would be negative where char is signed and would pass as blanks.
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
  // The words come back in upper case for comparing, while the rest keeps its spelling: "set term
  // ^" with AMax 2 gives SET, TERM and the rest "^".
  std::vector<std::string> words;
  size_t i = 0;
  while (words.size() < AMax) {
    while (i < AText.size() && IsBlank(AText[i])) ++i;
    if (i >= AText.size()) break;
    size_t start = i;
    while (i < AText.size() && !IsBlank(AText[i])) ++i;
    words.push_back(UpperCase(AText.substr(start, i - start)));
  }
  // A non-empty rest tells the caller that the statement has more than AMax words, so the word
  // list is incomplete.
  if (ARest) *ARest = Trim(AText.substr(i));
  return words;
}

// ASCII letters, digits and "_": a terminator made of them is matched as a whole word only.
bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// AFrom is the number of words before the switch value. The bare form passes as well: "SET ECHO"
// has two words and AFrom is 2.
bool IsOnOff(const std::vector<std::string>& AWords, size_t AFrom) {
  return AWords.size() == AFrom ||
         (AWords.size() == AFrom + 1 && (AWords[AFrom] == "ON" || AWords[AFrom] == "OFF"));
}

bool IsNumber(const std::string& AText) {
  // The empty text needs its own test because all_of is true for an empty range.
  return !AText.empty() && std::all_of(AText.begin(), AText.end(),
                                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Settings of the command-line tool that only change its display; a script accepts and
// ignores them.
bool IsDisplaySetting(const std::vector<std::string>& AWords) {
  if (AWords.size() < 2 || AWords[0] != "SET") return false;
  static const char* const kSwitches[] = {"ECHO",      "LIST",
                                          "BAIL",      "COUNT",
                                          "STATS",     "PLAN",
                                          "PLANONLY",  "TIME",
                                          "HEADING",   "WNG",
                                          "WARNINGS",  "SQLDA_DISPLAY",
                                          "EXPLAIN",   "AUTOTERM",
                                          "PER_TAB",   "PER_TABLE_STATS",
                                          "KEEP_TRAN", "KEEP_TRAN_PARAMS"};
  const std::string& what = AWords[1];
  for (const char* name : kSwitches)
    if (what == name) return IsOnOff(AWords, 2);
  if (what == "BLOB" || what == "BLOBDISPLAY") return AWords.size() <= 3;
  if (what == "WIDTH") return AWords.size() == 3 || AWords.size() == 4;
  if (what == "ROWCOUNT" || what == "MAXROWS") return AWords.size() == 3 && IsNumber(AWords[2]);
  // An unknown setting is left to the server; "SET GENERATOR g TO 5" ends up as an ordinary SQL
  // statement in Classify.
  return false;
}

// Recognises the statements the script component handles itself.
TIBScriptStatement Classify(std::string AText, int ALine) {
  TIBScriptStatement s;
  s.Line = ALine;
  std::string rest;
  // Only two words are split off here, so that the new terminator stays in the rest exactly as
  // written.
  std::vector<std::string> head = Words(AText, 2, &rest);
  if (head.size() == 2 && head[0] == "SET" && (head[1] == "TERM" || head[1] == "TERMINATOR")) {
    if (rest.empty()) ScriptError(ALine, "SET TERM ohne neues Abschlusszeichen");
    // A terminator that would open a comment or a quoted text could never be found again.
    if (rest.find_first_of(" \t\r\n'\"") != std::string::npos || rest.rfind("--", 0) == 0 ||
        rest.rfind("/*", 0) == 0)
      ScriptError(ALine, "SET TERM: ungültiges Abschlusszeichen " + rest);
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
  // Eight words exceed the longest form accepted below (four, as in SET SQL DIALECT 3). The checks
  // that require an empty rest therefore see the complete statement, and longer ones fall through
  // to the server.
  std::vector<std::string> all = Words(AText, 8, &rest);
  if (rest.empty() && all.size() >= 3 && all[0] == "SET" && all[1] == "SQL" &&
      all[2] == "DIALECT") {
    if (all.size() != 4 || (all[3] != "1" && all[3] != "2" && all[3] != "3"))
      ScriptError(ALine, "SET SQL DIALECT erwartet 1, 2 oder 3");
    s.Kind = TIBScriptStatement::TKind::ksSetDialect;
    s.Text = all[3];
    return s;
  }
  if (rest.empty() && all.size() >= 2 && all[0] == "SET" && all[1] == "NAMES") {
    // Scripts are UTF-8 text and run over a UTF8 connection; another character set would
    // store every non-ASCII character wrongly.
    if (all.size() != 3 || all[2] != "UTF8")
      ScriptError(ALine, "SET NAMES: Skripte laufen über eine UTF8-Verbindung, " +
                             (all.size() > 2 ? all[2] : std::string("ohne Zeichensatz")) +
                             " wird nicht unterstützt");
    s.Kind = TIBScriptStatement::TKind::ksIgnored;
    s.Text = std::move(AText);
    return s;
  }
  if (rest.empty() && IsDisplaySetting(all)) {
    s.Kind = TIBScriptStatement::TKind::ksIgnored;
    s.Text = std::move(AText);
    return s;
  }
  // The rest is not tested here, since a CREATE DATABASE with its options may well run past eight
  // words and must still be refused.
  if (!all.empty() &&
      ((all[0] == "CREATE" && all.size() > 1 && (all[1] == "DATABASE" || all[1] == "SCHEMA")) ||
       all[0] == "CONNECT"))
    ScriptError(ALine, std::string(all[0] == "CONNECT" ? "CONNECT" : "CREATE DATABASE") +
                           " wird im Skript nicht ausgeführt: das Skript läuft auf der "
                           "Datenbank, mit der es verbunden ist");
  if (rest.empty() && !all.empty() && (all[0] == "COMMIT" || all[0] == "ROLLBACK")) {
    bool plain = true;
    // WORK counts only directly after the first word and RETAIN only once. "COMMIT WORK RETAIN"
    // stays plain with Retain set; "ROLLBACK WORK TO SAVEPOINT A" stops being plain at TO.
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
    // RETAIN may have been seen before the word that made the statement not plain; the flag must
    // not travel on with a SQL statement.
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

// Signs off from both components, so that neither keeps a client entry for a destroyed script.
TIBScript::~TIBScript() {
  SetDatabase(nullptr);
  SetTransaction(nullptr);
}

// The old database is left before the new one is joined, so the script is registered with at most
// the one it points to. Null just detaches.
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

// Only the pointer is cleared, with no RemoveClient on an object that is going away. After a freed
// transaction, RunTransaction falls back to the database's default one.
void TIBScript::ComponentFreed(TObject& AComponent) {
  if (&AComponent == FDatabase) FDatabase = nullptr;
  if (&AComponent == FTransaction) FTransaction = nullptr;
}

// Works on its arguments and local state alone, so parsing changes no setting of the component.
// Empty statements such as ";;" yield nothing, and text after the last terminator still counts as
// a statement.
std::vector<TIBScriptStatement> TIBScript::Parse(const std::string& AText,
                                                 const std::string& ATerminator) {
  // An empty terminator would match at every position without moving the scan forward.
  if (Trim(ATerminator).empty()) throw EIBError("Das Abschlusszeichen des Skripts ist leer");
  size_t nul = AText.find('\0');
  if (nul != std::string::npos)
    ScriptError(static_cast<int>(std::count(AText.begin(), AText.begin() + nul, '\n')) + 1,
                "NUL-Zeichen im Text; die Anweisung würde dort abgeschnitten");
  std::vector<TIBScriptStatement> result;
  std::string term = ATerminator;
  const size_t n = AText.size();
  size_t pos = 0;
  int line = 1;
  // Start of the current statement: its first character outside blanks and comments.
  size_t start = std::string::npos;
  int startLine = 0;

  // Has an effect only on the first call within a statement, and must run before pos moves past
  // the statement's first character.
  auto begin = [&] {
    if (start == std::string::npos) {
      start = pos;
      startLine = line;
    }
  };
  auto emit = [&](size_t AEnd) {
    // Nothing but blanks and comments was read since the last terminator, so there is no statement
    // to add.
    if (start == std::string::npos) return;
    TIBScriptStatement s = Classify(TrimRight(AText.substr(start, AEnd - start)), startLine);
    // The new terminator applies from the very next character: "SET TERM ^ ;" is still ended by
    // ";", the statement after it needs "^".
    if (s.Kind == TIBScriptStatement::TKind::ksSetTerm) term = s.Text;
    result.push_back(std::move(s));
    start = std::string::npos;
  };
  // Skips to the end of AClose (a quoted text or a block comment), counting lines; false when
  // it does not end.
  auto skipTo = [&](const std::string& AClose, bool ADoubledEscapes) {
    // Expects pos just behind the opening mark. With doubling on, the text 'it''s' hits the first
    // quote of the pair, skips both and ends at the last one.
    size_t i = pos;
    for (;;) {
      size_t hit = AText.find(AClose, i);
      if (hit == std::string::npos) return false;
      if (ADoubledEscapes && AText.compare(hit + AClose.size(), AClose.size(), AClose) == 0) {
        i = hit + 2 * AClose.size();
        continue;
      }
      // Newlines inside the skipped text bypass the main loop, so they are counted here to keep
      // later line numbers right.
      for (size_t k = pos; k < hit; ++k)
        if (AText[k] == '\n') ++line;
      pos = hit + AClose.size();
      return true;
    }
  };
  // The terminator at APos, compared without regard to case; one that begins or ends with a
  // word character must not be part of a longer word.
  auto terminatorAt = [&](size_t APos) {
    // Callers pass a position inside the text, so the unsigned subtraction cannot wrap.
    if (n - APos < term.size()) return false;
    for (size_t k = 0; k < term.size(); ++k)
      if (std::toupper(static_cast<unsigned char>(AText[APos + k])) !=
          std::toupper(static_cast<unsigned char>(term[k])))
        return false;
    // With GO as terminator, the letters inside CATEGORY do not end a statement. A terminator such
    // as "^" needs no such gap and matches right after END.
    if (IsWordChar(term.front()) && APos > 0 && IsWordChar(AText[APos - 1])) return false;
    size_t after = APos + term.size();
    return !(IsWordChar(term.back()) && after < n && IsWordChar(AText[after]));
  };

  // The order of the branches matters: comments and quoted texts are consumed before the
  // terminator test, so a ";" inside them does not split a statement. Blanks and comments do not
  // begin a statement, but those inside one stay in its text.
  while (pos < n) {
    char c = AText[pos];
    if (c == '\n') {
      ++line;
      ++pos;
    } else if (IsBlank(c)) {
      ++pos;
    } else if (c == '-' && pos + 1 < n && AText[pos + 1] == '-') {
      size_t eol = AText.find('\n', pos);
      // Stops on the newline rather than behind it, so that the first branch counts the line.
      pos = eol == std::string::npos ? n : eol;
    } else if (c == '/' && pos + 1 < n && AText[pos + 1] == '*') {
      int at = line;
      pos += 2;
      if (!skipTo("*/", false)) ScriptError(at, "nicht abgeschlossener Kommentar");
    } else if ((c == 'q' || c == 'Q') && pos + 2 < n && AText[pos + 1] == '\'' &&
               (pos == 0 || !IsWordChar(AText[pos - 1]))) {
      // An alternative string literal q'<x>...<x>': quotes inside need no doubling.
      begin();
      int at = line;
      char open = AText[pos + 2];
      // Brackets close with their partner, any other character with itself: q'[it's]' ends at "]'"
      // and q'!a!' at "!'".
      char close = open == '('   ? ')'
                   : open == '[' ? ']'
                   : open == '{' ? '}'
                   : open == '<' ? '>'
                                 : open;
      pos += 3;
      if (!skipTo(std::string(1, close) + "'", false))
        ScriptError(at, "nicht abgeschlossene Zeichenkette");
    } else if (c == '\'' || c == '"') {
      begin();
      int at = line;
      ++pos;
      if (!skipTo(std::string(1, c), true))
        ScriptError(at, c == '\'' ? "nicht abgeschlossene Zeichenkette"
                                  : "nicht abgeschlossener Bezeichner");
    } else if (terminatorAt(pos)) {
      // Past the terminator that ended the statement: a SET TERM changes it while emitting.
      size_t end = pos;
      pos += term.size();
      // The end passed on lies before the terminator, which the server must not see.
      emit(end);
    } else {
      begin();
      ++pos;
    }
  }
  // The last statement needs no terminator.
  emit(n);
  return result;
}

// Discards the parsed statements; only the EIBError for a faulty script matters. A SET TERM inside
// the text does not alter FTerminator here.
void TIBScript::ValidateScript() {
  Parse(FScript, FTerminator);
}

// The script's own transaction wins over the database's default. A database is required even when
// a transaction is set.
TIBTransaction& TIBScript::RunTransaction() const {
  if (!FDatabase) throw EIBError("Dem Skript ist keine Datenbank zugeordnet");
  TIBTransaction* t = FTransaction ? FTransaction : FDatabase->DefaultTransaction();
  if (!t) throw EIBError("Dem Skript ist keine Transaktion zugeordnet");
  return *t;
}

void TIBScript::ExecuteScript() {
  // Parsing comes before the counters are reset, so a script that fails to parse leaves the
  // figures of the previous run.
  std::vector<TIBScriptStatement> statements = Parse(FScript, FTerminator);
  FStatementsExecuted = 0;
  FRowsAffected = 0;
  for (const TIBScriptStatement& s : statements) {
    switch (s.Kind) {
      case TIBScriptStatement::TKind::ksSQL:
        // An error raised here ends the run without a rollback: earlier statements keep their
        // effect in the transaction. FAutoDDL is read for each statement, so SET AUTODDL acts from
        // the next one on.
        ExecuteSQL(s.Text, FAutoDDL);
        ++FStatementsExecuted;
        break;
      case TIBScriptStatement::TKind::ksCommit: {
        TIBTransaction& t = RunTransaction();
        // Without a running transaction there is nothing to commit, and the statement passes
        // silently.
        if (t.InTransaction()) s.Retain ? t.CommitRetaining() : t.Commit();
        break;
      }
      case TIBScriptStatement::TKind::ksRollback: {
        TIBTransaction& t = RunTransaction();
        if (t.InTransaction()) s.Retain ? t.RollbackRetaining() : t.Rollback();
        break;
      }
      case TIBScriptStatement::TKind::ksSetTerm:
        // Kept for the next run, so that a caller handing over one statement at a time reads
        // the statements after SET TERM as the script means them.
        FTerminator = s.Text;
        break;
      case TIBScriptStatement::TKind::ksSetAutoDDL:
        // Classify has already put the value in upper case and admits only ON or OFF.
        FAutoDDL = s.Text == "ON";
        break;
      case TIBScriptStatement::TKind::ksSetDialect: {
        RunTransaction();  // raises without a database
        int dialect = FDatabase->SQLDialect();
        // The statements of a run are prepared in the dialect the database was attached
        // with; another one would read double quotes and dates differently.
        if (std::to_string(dialect) != s.Text)
          throw EIBError("SET SQL DIALECT " + s.Text +
                         ": die Datenbankverbindung arbeitet mit "
                         "SQL-Dialekt " +
                         std::to_string(dialect));
        break;
      }
      case TIBScriptStatement::TKind::ksIgnored:
        break;
    }
  }
}

void TIBScript::ExecuteSQL(const std::string& AText, bool AAutoDDL) {
  TIBTransaction& tra = RunTransaction();
  FDatabase->CheckActive();
  tra.EnsureStarted();
  bool changed = false;
  TIBDatabase::TRunning running(*FDatabase);
  bool ddl = Guard([&] {
    TStatus st;
    TFbRef<Firebird::IStatement> stmt(
        FDatabase->PrepareStatement(tra, AText,
                                    Firebird::IStatement::PREPARE_PREFETCH_TYPE |
                                        Firebird::IStatement::PREPARE_PREFETCH_OUTPUT_PARAMETERS));
    unsigned type = stmt->getType(&st);
    // What statements prepared before a DDL statement read may change: the kept ones are
    // freed, and with them the tables they held in use.
    if (type == isc_info_sql_stmt_ddl) TIBDatabase::ClearStatementCaches(FDatabase->DatabaseName());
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
      changed = true;
    } else {
      stmt->execute(&st, tra.Handle(), nullptr, nullptr, nullptr, nullptr);
      changed = true;
    }
    if (type == isc_info_sql_stmt_insert || type == isc_info_sql_stmt_update ||
        type == isc_info_sql_stmt_delete)
      FRowsAffected += static_cast<int>(stmt->getAffectedRecords(&st));
    stmt->free(&st);
    stmt.Detach();
    return type == isc_info_sql_stmt_ddl;
  });
  if (changed) tra.MarkChanged();
  if (ddl && AAutoDDL) tra.CommitRetaining();
}
