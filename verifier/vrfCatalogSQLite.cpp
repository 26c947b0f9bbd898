#include "verifier/vrfCatalogSQLite.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/StringList.h"
#include "verifier/vrfCatalogInfoSchema.h"

namespace {

// SQLite folds only the ASCII letters when it compares names.
std::string AsciiUpper(std::string AText) {
  for (char& c : AText)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return AText;
}

// The words of a declared type's name in capitals, one blank between them ("DOUBLE PRECISION").
std::string TypeWords(const std::string& AName) {
  std::string words;
  bool blank = false;
  for (char c : AsciiUpper(Trim(AName))) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = true;
      continue;
    }
    if (blank && !words.empty()) words += ' ';
    blank = false;
    words += c;
  }
  return words;
}

// The whole numbers between the parentheses of a declaration ("(5, 2)" gives 5 and 2).
std::vector<int> TypeArguments(const std::string& AArguments) {
  std::vector<int> numbers;
  std::size_t begin = 0;
  while (begin <= AArguments.size()) {
    std::size_t end = AArguments.find(',', begin);
    if (end == std::string::npos) end = AArguments.size();
    numbers.push_back(std::atoi(Trim(AArguments.substr(begin, end - begin)).c_str()));
    begin = end + 1;
  }
  return numbers;
}

TvrfColumnType Plain(int AFieldType, int ASubType = 0) {
  TvrfColumnType type;
  type.FieldType = AFieldType;
  type.SubType = ASubType;
  return type;
}

TvrfColumnType Text(int AFieldType, int ALength) {
  TvrfColumnType type = Plain(AFieldType);
  type.CharLength = ALength;
  return type;
}

TvrfColumnType Mapped(const std::string& AName, const std::vector<int>& AArgs) {
  const std::string& t = AName;
  const int first = AArgs.empty() ? 0 : AArgs[0];
  if (t == "INTEGER" || t == "INT" || t == "MEDIUMINT") return Plain(fbtInteger);
  if (t == "BIGINT" || t == "INT8") return Plain(fbtBigint);
  if (t == "SMALLINT" || t == "TINYINT" || t == "INT2") return Plain(fbtSmallint);
  if (t == "VARCHAR" || t == "NVARCHAR" || t == "CHARACTER VARYING" || t == "VARYING CHARACTER")
    return Text(fbtVarchar, first);
  if (t == "CHAR" || t == "NCHAR" || t == "CHARACTER" || t == "NATIVE CHARACTER")
    return Text(fbtChar, first);
  if (t == "TEXT" || t == "CLOB") return Plain(fbtBlob, 1);
  if (t == "NUMERIC" || t == "DECIMAL") {
    // Precision and scale are judged as on SQL Server: whole numbers by their precision's
    // integer, decimals as a scaled integer, no precision at all as a column with decimals.
    TvrfInfoSchemaColumn row;
    row.DataType = t;
    row.Precision = first;
    row.Scale = AArgs.size() > 1 ? AArgs[1] : 0;
    return MSSQLColumnType(row);
  }
  if (t == "REAL" || t == "FLOAT" || t == "DOUBLE" || t == "DOUBLE PRECISION")
    return Plain(fbtDouble);  // SQLite keeps every floating-point value in 8 bytes
  if (t == "DATE") return Plain(fbtDate);
  if (t == "TIME") return Plain(fbtTime);
  if (t == "TIMESTAMP" || t == "DATETIME") return Plain(fbtTimestamp);
  if (t == "BOOLEAN" || t == "BOOL") return Plain(fbtBoolean);
  if (t == "BLOB") return Plain(fbtBlob, 0);
  return Plain(0);
}

// ATrimmed without its first and last character, each doubled AClose inside read as one.
std::string Unquoted(const std::string& ATrimmed, char AClose, bool ADoubled) {
  std::string inner;
  for (std::size_t i = 1; i + 1 < ATrimmed.size(); ++i) {
    inner += ATrimmed[i];
    if (ADoubled && ATrimmed[i] == AClose && ATrimmed[i + 1] == AClose) ++i;
  }
  return inner;
}

bool QuotedBy(const std::string& AName, char AOpen, char AClose) {
  return AName.size() >= 2 && AName.front() == AOpen && AName.back() == AClose;
}

}  // namespace

TvrfColumnType SQLiteColumnType(const std::string& ADeclared) {
  const std::string declared = Trim(ADeclared);
  const std::size_t open = declared.find('(');
  const std::size_t close = declared.rfind(')');
  std::vector<int> args;
  if (open != std::string::npos && close != std::string::npos && close > open)
    args = TypeArguments(declared.substr(open + 1, close - open - 1));
  TvrfColumnType type = Mapped(TypeWords(declared.substr(0, open)), args);
  // A column may be declared without any type at all; it says so rather than "Typ 0".
  type.Name = declared.empty() ? "ohne deklarierten Typ" : declared;
  return type;
}

std::string SQLiteCatalogName(const std::string& AName) {
  const std::string name = Trim(AName);
  if (QuotedBy(name, '"', '"')) return Unquoted(name, '"', true);
  if (QuotedBy(name, '`', '`')) return Unquoted(name, '`', true);
  if (QuotedBy(name, '[', ']')) return Unquoted(name, ']', false);
  return name;
}

std::string TvrfCatalogSQLite::Key(const std::string& AName) const {
  return AsciiUpper(SQLiteCatalogName(AName));
}

std::optional<TvrfColumns> TvrfCatalogSQLite::TableColumns(const std::string& ATableName) {
  // The connection's class speaks SQL Server's dialect, whose N'...' SQLite does not read; the
  // plain literal (quotes doubled) is what SQLite expects.
  const std::string literal = TqelDALConnection::QuotedLiteral(SQLiteCatalogName(ATableName));
  std::unique_ptr<TqelDALQuery> query = FConnection.DAOQueryCreate();
  query->SetSQL("select name as COL_NAME, type as COL_TYPE from pragma_table_info(" + literal +
                ") order by cid");
  query->Open();
  TDataSet& ds = query->DataSet();
  std::optional<TvrfColumns> columns;
  for (; !ds.Eof(); ds.Next()) {
    if (!columns) columns.emplace();
    columns->emplace(AsciiUpper(ds.FieldByName("COL_NAME")->AsString()),
                     SQLiteColumnType(ds.FieldByName("COL_TYPE")->AsString()));
  }
  query->Close();
  return columns;
}
