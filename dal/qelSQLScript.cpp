#include "dal/qelSQLScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "foundation/qelString.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/StringList.h"

QEL_DEFINE_CLASS(TqelSQLStatementWorker, TObject, TqelSQLStatementWorkerClass, nullptr)
QEL_DEFINE_CLASS(TqelSQLScript, TObject, TqelSQLScriptClass,
                 TqelSQLScriptClass::Make<TqelSQLScript>)
QEL_DEFINE_CLASS(TqelSQLScriptParser, TObject, TqelSQLScriptParserClass,
                 TqelSQLScriptParserClass::Make<TqelSQLScriptParser>)

// The nested class is known by its own name, as the platform names nested classes.
const TqelSQLStatementWorkerClass* TqelSQLScript::TExecWorker::StaticClassInfo() {
  static const TqelSQLStatementWorkerClass info(
      "TExecWorker", TqelSQLStatementWorker::StaticClassInfo(),
      TqelSQLStatementWorkerClass::Make<TqelSQLScript::TExecWorker>);
  return &info;
}

namespace {

// The text of a file as UTF-8: a byte-order mark selects UTF-8 or UTF-16 (and is dropped);
// without one the bytes are the system's code page, which is UTF-8 here. Hand-written because
// it is a dozen lines and the standard library's converters are deprecated.
std::string DecodeText(const std::string& ABytes) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(ABytes[i]); };
  if (ABytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF)
    return ABytes.substr(3);
  bool le = ABytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE;
  bool be = ABytes.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF;
  if (!le && !be) return ABytes;
  std::string out;
  auto unit = [&](size_t i) -> uint32_t {
    return le ? at(i) | (at(i + 1) << 8) : (at(i) << 8) | at(i + 1);
  };
  for (size_t i = 2; i + 1 < ABytes.size(); i += 2) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < ABytes.size()) {
      uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        out += Utf8Encode(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    out += Utf8Encode(u);
  }
  return out;
}

// Lines of a text split at CR LF, LF or CR; a final line break ends the last line.
std::vector<std::string> SplitLines(const std::string& AText) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '\n' && AText[i] != '\r') continue;
    lines.push_back(AText.substr(start, i - start));
    if (AText[i] == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < AText.size()) lines.push_back(AText.substr(start));
  return lines;
}

// The text without trailing blanks and control characters.
std::string TrimRight(const std::string& AText) {
  size_t end = AText.size();
  while (end > 0 && static_cast<unsigned char>(AText[end - 1]) <= ' ') --end;
  return AText.substr(0, end);
}

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The words of a statement (upper case) after its leading comments, at most AMax of them;
// ARest receives the trimmed text after the last word taken.
std::vector<std::string> LeadingWords(const std::string& AText, size_t AMax, std::string& ARest) {
  size_t i = 0;
  for (;;) {
    while (i < AText.size() && static_cast<unsigned char>(AText[i]) <= ' ') ++i;
    if (AText.compare(i, 2, "--") == 0) {
      i = AText.find('\n', i);
      if (i == std::string::npos) i = AText.size();
    } else if (AText.compare(i, 2, "/*") == 0) {
      i = AText.find("*/", i + 2);
      i = i == std::string::npos ? AText.size() : i + 2;
    } else {
      break;
    }
  }
  std::vector<std::string> words;
  while (words.size() < AMax) {
    while (i < AText.size() && static_cast<unsigned char>(AText[i]) <= ' ') ++i;
    if (i >= AText.size()) break;
    size_t start = i;
    while (i < AText.size() && static_cast<unsigned char>(AText[i]) > ' ') ++i;
    words.push_back(UpperCase(AText.substr(start, i - start)));
  }
  ARest = Trim(AText.substr(std::min(i, AText.size())));
  return words;
}

// Splits a script's text (line breaks already LF) into statements the way the engine's
// command-line tool reads it: a statement ends at the terminator in force (";" until SET TERM
// changes it) wherever it stands outside string literals, quoted identifiers and comments,
// and at a line that is "go". Comments before a statement belong to it. An include directive
// line starting a statement ends with its own ";". AOnStatement receives every statement with
// the line of its first character, and a refusal message for statements the runner does not
// hand on; ATerminator is the terminator in force, before and after.
class TScriptScanner {
 public:
  using TOnStatement =
      std::function<void(const std::string& AText, int ALine, const std::string& ARefusal)>;

  TScriptScanner(const std::string& AText, std::string& ATerminator, TOnStatement AOnStatement)
      : FText(AText), FTerm(ATerminator), FOnStatement(std::move(AOnStatement)) {}

  void Run() {
    const size_t n = FText.size();
    bool lineStart = true;
    while (FPos < n) {
      if (lineStart) {
        lineStart = false;
        FLineBegin = FPos;
        size_t eol = FText.find('\n', FPos);
        if (eol == std::string::npos) eol = n;
        std::string line = Trim(FText.substr(FPos, eol - FPos));
        if (SameText(line, "go")) {
          Finish(FPos, false);
          FPos = eol;
          continue;
        }
        if (FStart == std::string::npos && SameText(FText.substr(FPos, 11), "--$Include=")) {
          Begin();
          FPos = eol;
          // Without its ";" the directive runs on to the next end of a statement.
          if (line.back() == ';') Finish(FPos, false);
          continue;
        }
      }
      char c = FText[FPos];
      if (c == '\n') {
        ++FLine;
        ++FPos;
        lineStart = true;
      } else if (static_cast<unsigned char>(c) <= ' ') {
        ++FPos;
      } else if (FText.compare(FPos, 2, "--") == 0) {
        Begin();
        FPos = FText.find('\n', FPos);
        if (FPos == std::string::npos) FPos = n;
      } else if (FText.compare(FPos, 2, "/*") == 0) {
        Begin();
        SkipPast(FPos + 2, "*/", false);
      } else if ((c == 'q' || c == 'Q') && FPos + 2 < n && FText[FPos + 1] == '\'' &&
                 (FPos == 0 || !IsWordChar(FText[FPos - 1]))) {
        // q'<x>...<x>': quotes inside need no doubling.
        Begin();
        char open = FText[FPos + 2];
        char close = open == '('   ? ')'
                     : open == '[' ? ']'
                     : open == '{' ? '}'
                     : open == '<' ? '>'
                                   : open;
        SkipPast(FPos + 3, std::string(1, close) + "'", false);
      } else if (c == '\'' || c == '"') {
        Begin();
        SkipPast(FPos + 1, std::string(1, c), true);
      } else if (TerminatorAt(FPos)) {
        Begin();
        FPos += FTerm.size();
        Finish(FPos, true);
      } else {
        Begin();
        ++FPos;
      }
    }
    Finish(n, false);
  }

 private:
  void Begin() {
    if (FStart != std::string::npos) return;
    // A statement that starts a line keeps the line's indentation.
    FStart = FLastEnd <= FLineBegin ? FLineBegin : FPos;
    FStartLine = FLine;
  }

  // Moves past the next AClose at or after AFrom (past the whole text when there is none; the
  // back-end reports the open literal or comment), counting lines.
  void SkipPast(size_t AFrom, const std::string& AClose, bool ADoubledEscapes) {
    size_t i = AFrom;
    size_t end = FText.size();
    for (;;) {
      size_t hit = FText.find(AClose, i);
      if (hit == std::string::npos) break;
      if (ADoubledEscapes && FText.compare(hit + AClose.size(), AClose.size(), AClose) == 0) {
        i = hit + 2 * AClose.size();
        continue;
      }
      end = hit + AClose.size();
      break;
    }
    for (size_t k = FPos; k < end; ++k) {
      if (FText[k] != '\n') continue;
      ++FLine;
      FLineBegin = k + 1;
    }
    FPos = end;
  }

  // The terminator at APos, compared without regard to case; one that begins or ends with a
  // word character must not be part of a longer word.
  bool TerminatorAt(size_t APos) const {
    if (FText.size() - APos < FTerm.size()) return false;
    for (size_t k = 0; k < FTerm.size(); ++k)
      if (std::toupper(static_cast<unsigned char>(FText[APos + k])) !=
          std::toupper(static_cast<unsigned char>(FTerm[k])))
        return false;
    if (IsWordChar(FTerm.front()) && APos > 0 && IsWordChar(FText[APos - 1])) return false;
    size_t after = APos + FTerm.size();
    return !(IsWordChar(FTerm.back()) && after < FText.size() && IsWordChar(FText[after]));
  }

  void Finish(size_t AEnd, bool AByTerminator) {
    if (FStart == std::string::npos) return;
    std::string text = TrimRight(FText.substr(FStart, AEnd - FStart));
    int line = FStartLine;
    FStart = std::string::npos;
    FLastEnd = AEnd;
    std::string body = AByTerminator ? text.substr(0, text.size() - FTerm.size()) : text;
    std::string rest;
    std::vector<std::string> words = LeadingWords(body, 2, rest);
    std::string refusal;
    if (text.find('\0') != std::string::npos) {
      refusal = "NUL-Zeichen in der Anweisung; sie würde dort abgeschnitten";
    } else if (words.size() == 2 && words[0] == "SET" &&
               (words[1] == "TERM" || words[1] == "TERMINATOR")) {
      // The back-end's script component switches with the same statement; a terminator it
      // refuses stops the run there.
      if (!rest.empty() && rest.find_first_of(" \t\n'\"") == std::string::npos &&
          rest.rfind("--", 0) != 0 && rest.rfind("/*", 0) != 0)
        FTerm = rest;
    } else if (!words.empty() &&
               (words[0] == "CONNECT" || (words[0] == "CREATE" && words.size() == 2 &&
                                          (words[1] == "DATABASE" || words[1] == "SCHEMA")))) {
      refusal = (words[0] == "CONNECT" ? std::string("CONNECT") : "CREATE DATABASE") +
                " wird nicht ausgeführt: das Skript läuft auf der Datenbank seiner Verbindung";
    }
    FOnStatement(text, line, refusal);
  }

  const std::string& FText;
  std::string& FTerm;
  TOnStatement FOnStatement;
  size_t FPos = 0;
  int FLine = 1;
  size_t FLineBegin = 0;
  size_t FLastEnd = 0;
  size_t FStart = std::string::npos;
  int FStartLine = 0;
};

// The text of a file as LF-separated lines, each followed by a line break when AEveryLine.
std::string JoinLines(const std::vector<std::string>& ALines, bool AEveryLine) {
  std::string text;
  for (size_t i = 0; i < ALines.size(); ++i) {
    text += ALines[i];
    if (AEveryLine || i + 1 < ALines.size()) text += '\n';
  }
  return text;
}

// "<class name>: <message>" of the exception being handled.
std::string DescribeException(std::exception_ptr AFailure) {
  try {
    std::rethrow_exception(AFailure);
  } catch (const std::exception& e) {
    return ExceptionClassName(e) + ": " + e.what();
  } catch (...) {
    return "Exception: unbekannte Ausnahme";
  }
}

// The time stamp of a log line: short date, hours, minutes, seconds and milliseconds.
std::string LogTime() {
  return FormatDateTime(FormatSettings().ShortDateFormat + " hh:nn:ss.zzz", Now());
}

// The log of a script: "<name>-parsed<ext>" in the script's folder.
std::string LogFileName(const std::string& AScript) {
  std::string ext = ExtractFileExt(AScript);
  std::string name = ExtractFileName(AScript);
  name.resize(name.size() - ext.size());
  return ExtractFilePath(AScript) + name + "-parsed" + ext;
}

// The file an include directive (the statement text "--$Include=<file>;") names; a relative
// name is taken from the script's folder.
std::string IncludeFileName(const std::string& AScript, const std::string& ADirective) {
  // The directive line ends with the ";" that ended the statement: it is cut off.
  std::string include =
      ADirective.size() > 12 ? ADirective.substr(11, ADirective.size() - 12) : std::string();
  return !include.empty() && include[0] == '/' ? include : ExtractFilePath(AScript) + include;
}

bool IsIncludeDirective(const std::string& AText) {
  return AText.size() >= 11 && SameText(AText.substr(0, 11), "--$Include=");
}

EFCreateError LogCreateError(const std::string& AFileName, int AError) {
  return EFCreateError("Datei " + AFileName + " kann nicht erstellt werden. " +
                       std::strerror(AError));
}

// Raises what opening the log for a run would raise, without emptying an existing log: a log
// that is not there yet is created and removed again.
void CheckLogWritable(const std::string& AFileName) {
  int file = open(AFileName.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  bool created = false;
  if (file < 0 && errno == ENOENT) {
    file = open(AFileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    created = file >= 0;
  }
  // A run makes an existing log private; one that cannot be made so would stop the run.
  if (file < 0 || (!created && fchmod(file, 0600) != 0)) {
    int error = errno;
    if (file >= 0) close(file);
    throw LogCreateError(AFileName, error);
  }
  close(file);
  if (created) unlink(AFileName.c_str());
}

// The log beside the script: UTF-8 without byte-order mark, CR LF line breaks, written
// through after every line so that a crash leaves the log up to the statement that was
// running. It is private to the user (mode 0600) and never follows a symbolic link, which
// could make the runner overwrite another file with the statements (and their literals).
class TScriptLog {
 public:
  explicit TScriptLog(const std::string& AFileName)
      : FFile(
            open(AFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    // An existing log keeps its mode on O_TRUNC; it is made private as well.
    if (FFile < 0 || fchmod(FFile, 0600) != 0) {
      int error = errno;
      if (FFile >= 0) close(FFile);
      throw LogCreateError(AFileName, error);
    }
  }
  ~TScriptLog() { close(FFile); }
  TScriptLog(const TScriptLog&) = delete;
  TScriptLog& operator=(const TScriptLog&) = delete;

  // Writes AText and a line break; the line breaks inside a statement's text become CR LF too.
  void WriteLine(const std::string& AText) {
    std::string out;
    out.reserve(AText.size() + 16);
    for (char c : AText) {
      if (c == '\n') out += '\r';
      out += c;
    }
    out += "\r\n";
    for (size_t done = 0; done < out.size();) {
      ssize_t n = write(FFile, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw EInOutError("Das Skriptprotokoll kann nicht geschrieben werden");
      done += static_cast<size_t>(n);
    }
  }

 private:
  int FFile;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

TqelSQLStatementWorker::TqelSQLStatementWorker(TqelDALConnection& AConnection)
    : FQuery(AConnection.DAOQueryCreate()) {}

TqelSQLStatementWorker::~TqelSQLStatementWorker() = default;

void TqelSQLScript::TExecWorker::Execute(PqelSQLStatement AStatement) {
  Query().SetSQL(AStatement->SQLStatement);
  Query().Execute();
}

TqelSQLScript::TqelSQLScript(TqelDALConnection& AConnection)
    : FConnection(&AConnection), FStatementWorkerClass(TExecWorker::StaticClassInfo()) {}

TqelSQLScript::~TqelSQLScript() = default;

void TqelSQLScript::Execute() {
  if (!FStatementWorkerClass)
    throw Exception("TqelSQLScript.Execute(): es ist keine StatementWorker-Klasse gesetzt");
  std::unique_ptr<TqelSQLStatementWorker> worker = FStatementWorkerClass->Create(*FConnection);
  auto parser = std::make_unique<TqelSQLScriptParser>();
  if (FActivateTransactions) FConnection->TranStart();
  try {
    parser->Execute(FFileName, *worker);
    if (FActivateTransactions) FConnection->TranCommit();
  } catch (...) {
    if (FActivateTransactions) FConnection->TranRollback(std::current_exception());
    throw;
  }
  // The parser goes first, then the worker (reverse order of declaration).
}

void TqelSQLScript::Check() const {
  TqelSQLScriptParser().Check(FFileName);
}

void TqelSQLScriptParser::Execute(const std::string& AFileName, TqelSQLStatementWorker& AWorker) {
  TScriptLog log(LogFileName(AFileName));

  const std::string text = JoinLines(SplitLines(DecodeText(LoadFileToString(AFileName))), false);
  TqelSQLStatement statement;
  statement.Index = 0;
  statement.RowNum = 1;
  statement.ScriptFileName = AFileName;
  std::string terminator = ";";

  auto run = [&](const std::string& AText, int ALine, const std::string& ARefusal) {
    statement.RowNum = ALine;
    std::string sql = AText;
    if (IsIncludeDirective(sql)) {
      log.WriteLine(sql);
      sql = JoinLines(SplitLines(DecodeText(LoadFileToString(IncludeFileName(AFileName, sql)))),
                      true);
      // The back-end reads the included text as one script and keeps a terminator it sets;
      // the statements after the directive are split by that terminator too.
      TScriptScanner(sql, terminator, [](const std::string&, int, const std::string&) {}).Run();
    }
    statement.SQLStatement = sql;
    char head[96];
    std::snprintf(head, sizeof head, " Statement #%d, start at Row #%d", statement.Index + 1,
                  statement.RowNum);
    log.WriteLine("-- " + LogTime() + head);
    log.WriteLine(statement.SQLStatement);

    int64_t start = QueryPerformanceCounter();
    std::exception_ptr failure;
    try {
      if (!ARefusal.empty())
        throw Exception("TqelSQLScriptParser.Execute(): " + AFileName + ", Zeile " +
                        std::to_string(ALine) + ": " + ARefusal);
      AWorker.Execute(&statement);
    } catch (...) {
      failure = std::current_exception();
      log.WriteLine(DescribeException(failure));
    }
    double seconds = static_cast<double>(QueryPerformanceCounter() - start) /
                     static_cast<double>(QueryPerformanceFrequency());
    char elapsed[64];
    std::snprintf(elapsed, sizeof elapsed, "%.2f", seconds);
    for (char* c = elapsed; *c; ++c)
      if (*c == '.') *c = FormatSettings().DecimalSeparator;
    log.WriteLine("-- " + LogTime() + " " + elapsed + " sec elapsed");
    log.WriteLine("");
    if (failure) std::rethrow_exception(failure);
    ++statement.Index;
  };

  TScriptScanner(text, terminator, run).Run();
}

void TqelSQLScriptParser::Check(const std::string& AFileName) {
  CheckLogWritable(LogFileName(AFileName));
  const std::string text = JoinLines(SplitLines(DecodeText(LoadFileToString(AFileName))), false);
  std::string terminator = ";";
  auto check = [&](const std::string& AText, int ALine, const std::string& ARefusal) {
    if (!ARefusal.empty())
      throw Exception("TqelSQLScriptParser.Check(): " + AFileName + ", Zeile " +
                      std::to_string(ALine) + ": " + ARefusal);
    if (!IsIncludeDirective(AText)) return;
    // Read as a run reads it, so that a terminator the included text sets holds after it.
    const std::string included = JoinLines(
        SplitLines(DecodeText(LoadFileToString(IncludeFileName(AFileName, AText)))), true);
    TScriptScanner(included, terminator, [](const std::string&, int, const std::string&) {}).Run();
  };
  TScriptScanner(text, terminator, check).Run();
}
