#include "dal/qelDALQuery.h"

#include "dal/qelDALConnection.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/StringList.h"

QEL_DEFINE_CLASS(TqelDALQuery, TObject, TqelDALQueryClass, nullptr)

TqelDALQuery::TqelDALQuery(TCreateKey) {}

// Defined here because the header only forward-declares TDataSet, and unique_ptr needs the
// complete type to delete it.
TqelDALQuery::~TqelDALQuery() = default;

void TqelDALQuery::CreateDataSet() {
  FDataSet = DataSetCreate();
}

void TqelDALQuery::Run(TqelDALStatementKind AKind, const std::function<void()>& AStatement) {
  if (std::shared_ptr<TqelDALConnection> connection = FConnection.lock())
    connection->RunStatement(AStatement, AKind);
  else
    AStatement();
}

namespace {

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads the words of a statement's text, passing over blanks, comments and the signs APunct.
class TWordReader {
 public:
  TWordReader(std::string_view AText, std::string_view APunct) : FText(AText), FPunct(APunct) {}
  // The next word in lower case; empty at the end or before any other sign.
  std::string Next() {
    Skip();
    std::string word;
    for (; FPos < FText.size() && IsWordChar(FText[FPos]); ++FPos) {
      const char c = FText[FPos];
      word += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return word;
  }

 private:
  void Skip() {
    const size_t n = FText.size();
    while (FPos < n) {
      const char c = FText[FPos];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' ||
          FPunct.find(c) != std::string_view::npos) {
        ++FPos;
      } else if (FText.substr(FPos, 2) == "--") {
        const size_t eol = FText.find('\n', FPos);
        FPos = eol == std::string_view::npos ? n : eol;
      } else if (FText.substr(FPos, 2) == "/*") {
        // PostgreSQL nests block comments; where Firebird does not, such a text is no statement.
        int depth = 0;
        while (FPos < n) {
          if (FText.substr(FPos, 2) == "/*") {
            ++depth;
            FPos += 2;
          } else if (FText.substr(FPos, 2) == "*/") {
            FPos += 2;
            if (--depth == 0) break;
          } else {
            ++FPos;
          }
        }
      } else {
        return;
      }
    }
  }

  std::string_view FText;
  std::string_view FPunct;
  size_t FPos = 0;
};

}  // namespace

TqelDALStatementKind TqelDALQuery::StatementKind(std::string_view ASQL) {
  TWordReader words(ASQL, "(");
  const std::string first = words.Next();
  if (first == "select" || first == "values" || first == "show")
    return TqelDALStatementKind::skRead;
  if (first == "insert" || first == "update" || first == "delete" || first == "merge" ||
      first == "with")
    return TqelDALStatementKind::skChange;
  if (first != "explain") return TqelDALStatementKind::skOther;
  // EXPLAIN [ANALYZE] [VERBOSE] statement, or EXPLAIN (option [value], ...) statement: the
  // options come before the statement's first word.
  TWordReader rest(ASQL, "(),");
  rest.Next();  // explain
  for (std::string word = rest.Next(); !word.empty(); word = rest.Next()) {
    if (word == "analyze" || word == "analyse") return TqelDALStatementKind::skOther;
    static constexpr std::string_view cOptions[] = {
        "verbose", "costs", "settings", "generic_plan", "buffers", "wal",  "timing", "summary",
        "format",  "text",  "xml",      "json",         "yaml",    "true", "false",  "on",
        "off",     "0",     "1"};
    bool option = false;
    for (std::string_view o : cOptions) option = option || word == o;
    if (!option) break;
  }
  return TqelDALStatementKind::skRead;
}

TqelDALStatementKind TqelDALQuery::ExecuteKind() const {
  return StatementKind(SQL());
}

void TqelDALQuery::Open() {
  const bool wasActive = Active();
  bool again = false;
  try {
    Run(StatementKind(SQL()), [this, &again] {
      // Run once more after a lost session: what the first run opened belongs to the old one.
      if (again) SetActive(false);
      again = true;
      SetActive(true);
    });
  } catch (...) {
    // The rows of a statement whose work was undone after they arrived are no result.
    try {
      if (!wasActive && Active()) SetActive(false);
    } catch (...) {
      // The failure of the open is the one to report.
    }
    throw;
  }
}

void TqelDALQuery::Close() {
  SetActive(false);
}

void TqelDALQuery::Next() {
  if (std::shared_ptr<TqelDALConnection> connection = FConnection.lock())
    connection->RunFetch([this] { FDataSet->Next(); });
  else
    FDataSet->Next();
}

void TqelDALQuery::Execute() {
  Run(ExecuteKind(), [this] { SQLExecute(); });
}

int TqelDALQuery::RowsAffected() const {
  return -1;
}

const std::vector<Variant>& TqelDALQuery::Params() const {
  static const std::vector<Variant> none;
  return none;
}

void TqelDALQuery::SetParams(std::vector<Variant> AValues) {
  if (AValues.empty()) return;
  throw EqelDALQuery(
      this, "SetParams: die Abfrageklasse " + ClassName() + " kann keine Parameter binden");
}

void TqelDALQuery::Prepare() {
  // Compiling runs nothing.
  Run(TqelDALStatementKind::skRead, [this] { SQLPrepare(); });
}

void TqelDALQuery::SQLPrepare() {
  throw EqelDALQuery(this, "Prepare: die Abfrageklasse " + ClassName() +
                               " kann eine SQL-Anweisung nicht vorbereiten");
}

void TqelDALQuery::SQLLoadFromFile(const std::string& AFileName) {
  // Loading comes first, so a file that cannot be read leaves the previous SQL text in place.
  std::string text = LoadFileToString(AFileName);
  // Scripts saved by Windows editors often start with a byte-order mark; the server would read
  // it as part of the first statement.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  TStringList lines;
  lines.SetText(text);
  SetSQL(lines.Text());
}
