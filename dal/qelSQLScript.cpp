#include "dal/qelSQLScript.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// The log beside the script: UTF-8 without byte-order mark, CR LF line breaks, flushed after
// every line so that a crash leaves the log up to the statement that was running.
class TScriptLog {
 public:
  explicit TScriptLog(const std::string& AFileName)
      : FStream(AFileName, std::ios::binary | std::ios::trunc) {
    if (!FStream) throw EFCreateError("Datei " + AFileName + " kann nicht erstellt werden");
  }
  // Writes AText and a line break; the line breaks inside a statement's text become CR LF too.
  void WriteLine(const std::string& AText) {
    for (char c : AText) {
      if (c == '\n') FStream.put('\r');
      FStream.put(c);
    }
    FStream << "\r\n";
    FStream.flush();
  }

 private:
  std::ofstream FStream;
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

void TqelSQLScriptParser::Execute(const std::string& AFileName, TqelSQLStatementWorker& AWorker) {
  std::string ext = ExtractFileExt(AFileName);
  std::string name = ExtractFileName(AFileName);
  name.resize(name.size() - ext.size());
  TScriptLog log(ExtractFilePath(AFileName) + name + "-parsed" + ext);

  std::vector<std::string> lines = SplitLines(DecodeText(LoadFileToString(AFileName)));
  TqelSQLStatement statement;
  statement.Index = 0;
  statement.RowNum = 1;
  statement.ScriptFileName = AFileName;
  std::vector<std::string> collected;
  bool endOfStatement = false;

  auto run = [&] {
    std::string text;
    for (size_t i = 0; i < collected.size(); ++i) text += (i ? "\n" : "") + collected[i];
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    collected.clear();
    if (text.size() >= 11 && SameText(text.substr(0, 11), "--$Include=")) {
      log.WriteLine(text);
      // The directive line ends with the ";" that ended the statement: it is cut off.
      std::string include = text.size() > 12 ? text.substr(11, text.size() - 12) : std::string();
      std::string path =
          !include.empty() && include[0] == '/' ? include : ExtractFilePath(AFileName) + include;
      text.clear();
      for (const std::string& line : SplitLines(DecodeText(LoadFileToString(path))))
        text += line + "\n";
    }
    statement.SQLStatement = text;
    char head[96];
    std::snprintf(head, sizeof head, " Statement #%d, start at Row #%d", statement.Index + 1,
                  statement.RowNum);
    log.WriteLine("-- " + LogTime() + head);
    log.WriteLine(statement.SQLStatement);

    int64_t start = QueryPerformanceCounter();
    std::exception_ptr failure;
    try {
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
    endOfStatement = false;
  };

  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    int lineNo = static_cast<int>(i) + 1;
    std::string trimmed = Trim(line);
    if (trimmed.empty()) continue;  // blank lines never become part of a statement
    if (trimmed.back() == ';') {
      if (collected.empty()) statement.RowNum = lineNo;
      collected.push_back(line);
      endOfStatement = true;
    } else if (SameText(trimmed, "go")) {
      endOfStatement = true;
    } else {
      if (collected.empty()) statement.RowNum = lineNo;
      collected.push_back(line);
      endOfStatement = false;
    }
    if ((endOfStatement || i + 1 == lines.size()) && !collected.empty()) run();
  }
  // A last statement without ";" or "go" that blank lines follow runs as well.
  if (!collected.empty()) run();
}
