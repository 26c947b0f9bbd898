/*
 * Ties the abstract connection to SQL Server through one ADO connection and one internal query
 * attached to it. Setup leads to ParametersApply, which hands over the connection string and the
 * lock timeout. DatasetInit then attaches data queries to the same ADO connection, so they run in
 * the session where the internal query begins, commits or rolls back transactions. The general
 * class holds the ADO handling, and its descendant supplies the SQL Server statements and
 * literals. The internal query is shared: a result must be read before the next InternalOpen or
 * InternalExecute, since both close it first.
 */
#include "dal/qelDALConnectionADO.h"

#include <algorithm>
#include <string_view>

#include "dal/qelDALQueryADO.h"
#include "dal/qelDALRegistration.h"
#include "platform/ado/ADOConnection.h"
#include "platform/ado/ADOQuery.h"

QEL_DEFINE_CLASS(TqelDALConnectionADO, TqelDALConnection, TqelDALConnectionClass, nullptr)
QEL_DAL_REGISTER_CONNECTION(qelDALRegisterADOMSSQL, "ADO-MSSQL", TqelDALConnectionADO_MSSQL,
                            TqelDALConnectionADO)

namespace {

// A value of the ADO connection string: in double quotes (a quote doubled inside) when it holds a
// ";" or would lose its first quote or surrounding blanks, so a setting such as
// "User ID=sa;Data Source=otherhost" stays one value and cannot add parts of its own.
std::string ADOValue(const std::string& AValue) {
  // The empty test comes first because front() and back() are undefined on an empty string. A
  // quote further inside does not force quoting: ab"c stays as it is.
  const bool plain = AValue.find(';') == std::string::npos &&
                     (AValue.empty() || (AValue.front() != '"' && AValue.front() != '\'' &&
                                         AValue.front() != ' ' && AValue.back() != ' '));
  // For example, a;"b becomes "a;""b".
  return plain ? AValue : TqelDALConnection::QuotedText(AValue, '"', '"');
}

// A closing bracket inside is doubled, so a]b becomes [a]]b]; an opening bracket needs no change.
std::string Bracketed(std::string_view AName) {
  return TqelDALConnection::QuotedText(AName, '[', ']');
}

}  // namespace

std::string MSSQLStringLiteral(const std::string& AText) {
  return TqelDALConnection::QuotedLiteral(AText);
}

// Treats the whole name as one part: dbo.T becomes [dbo.T], a single identifier that contains a
// dot. MSSQLQuotedName is the one that splits at dots.
std::string MSSQLQuotedIdentifier(const std::string& AName) {
  return Bracketed(AName);
}

std::string MSSQLQuotedName(const std::string& AName) {
  // Split into parts: [bracketed] (with "]]" inside) or plain text without "." and brackets.
  std::string result;
  size_t pos = 0;
  bool wellFormed = !AName.empty();
  while (wellFormed && pos <= AName.size()) {
    if (pos < AName.size() && AName[pos] == '[') {
      size_t end = pos + 1;
      for (;; ++end) {
        if (end >= AName.size()) {
          wellFormed = false;
          break;
        }
        // A doubled closing bracket belongs to the name, so the scan steps over both characters; a
        // single one ends the part. In [a]]b].c the first part is [a]]b].
        if (AName[end] == ']') {
          if (end + 1 < AName.size() && AName[end + 1] == ']') {
            ++end;
            continue;
          }
          break;
        }
      }
      if (!wellFormed) break;
      // Copied with its brackets as written, because its inner brackets are doubled already;
      // quoting it again would change the name.
      result += AName.substr(pos, end + 1 - pos);
      pos = end + 1;
    } else {
      size_t end = AName.find_first_of(".[]", pos);
      if (end == std::string::npos) end = AName.size();
      // An empty part, as in a..b, or a bracket in the middle of a plain part, as in a[b, makes
      // the name malformed.
      if (end == pos || (end < AName.size() && AName[end] != '.')) {
        wellFormed = false;
        break;
      }
      result += Bracketed(std::string_view(AName).substr(pos, end - pos));
      pos = end;
    }
    if (pos == AName.size()) break;
    // Only a dot may follow a finished part, so [a]b is malformed.
    if (AName[pos] != '.') {
      wellFormed = false;
      break;
    }
    result += '.';
    ++pos;
    if (pos == AName.size()) wellFormed = false;  // a trailing "."
  }
  // What was collected in result is dropped for a malformed name: a..b gives [a..b].
  return wellFormed ? result : Bracketed(AName);
}

// ---------------------------------------------------------------------------------------------
// TqelDALConnectionADO

TqelDALConnectionADO::TqelDALConnectionADO(TCreateKey AKey, TObject* AOwner)
    : TqelDALConnection(AKey, AOwner),
      Fq(std::make_unique<TADOQuery>()),
      FADOConnection(std::make_unique<TADOConnection>()) {
  // Both objects exist by now, so the internal query can be attached for the life of the
  // connection.
  Fq->SetConnection(FADOConnection.get());
  FADOConnection->SetLoginPrompt(false);
}

TqelDALConnectionADO::~TqelDALConnectionADO() {
  // The connection first (which detaches it from the internal query), then the query.
  FADOConnection.reset();
  Fq.reset();
}

TADOConnection& TqelDALConnectionADO::ADOConnection() const {
  return *FADOConnection;
}

const TqelDALQueryClass* TqelDALConnectionADO::DAOClass() const {
  return TqelDALQueryADO::StaticClassInfo();
}

void TqelDALConnectionADO::ParametersApply() {
  FADOConnection->SetConnectionString(ConnectionStringBuild());
  // Seconds become milliseconds, so the default 5 gives 5000. The cap keeps the product at
  // 2,000,000,000 at most, which still fits a 32-bit int.
  FADOConnection->SetLockTimeout(std::min(LockTimeout(), 2000000) * 1000);
}

// Numbers, Booleans, date-times and texts are bound; empty values, Null and arrays are not.
bool TqelDALConnectionADO::BindsValue(const Variant& AValue) const {
  return IsBindableScalar(AValue);
}

std::string TqelDALConnectionADO::ParamMarker(int) const {
  return "?";
}

// Goes straight to the ADO connection and leaves the internal query alone, since the call may come
// from another thread than the one running the statement.
void TqelDALConnectionADO::CancelStatementExecute() {
  FADOConnection->Cancel();
}

// Sorts failures by the driver's codes: SQL state HY008 counts as cancelled, native error 1222 as
// a lock conflict. The state is looked at first. An exception that is no EADOError is sfOther.
TqelDALConnection::TStatementFault TqelDALConnectionADO::StatementFault(
    const std::exception& AFailure) const {
  const auto* error = dynamic_cast<const EADOError*>(&AFailure);
  if (error && error->SQLState() == "HY008") return TStatementFault::sfCancelled;
  return error && error->NativeError() == 1222 ? TStatementFault::sfLockConflict
                                               : TStatementFault::sfOther;
}

// Any failure of DatasetInit is raised as EqelDALConnectionNotSupported naming the query's class,
// with the first failure kept as its cause.
void TqelDALConnectionADO::DAOQueryBind(TqelDALQuery& AQuery) {
  try {
    DatasetInit(AQuery.DataSet());
  } catch (...) {
    throw EqelDALConnectionNotSupported(this,
                                        "ADO DAOQueryInit: Ein DAO der Klasse " +
                                            AQuery.ClassName() + " kann nicht verarbeitet werden",
                                        std::current_exception());
  }
}

// Accepts descendants of TCustomADODataSet only, because the connection handed over is an ADO one;
// another dataset raises and stays unchanged.
void TqelDALConnectionADO::DatasetInit(TDataSet& a_ds) {
  auto* dataset = dynamic_cast<TCustomADODataSet*>(&a_ds);
  if (!dataset)
    throw EqelDALConnectionNotSupported(
        this, "ADO DatasetInit: die Methode darf nur für Datasets der Klasse " +
                  TCustomADODataSet::StaticClassInfo()->ClassName() +
                  " aufgerufen werden. Übergeben wurde ein Dataset der Klasse " + a_ds.ClassName() +
                  ".");
  dataset->SetConnection(FADOConnection.get());
}

bool TqelDALConnectionADO::ActualKeepConnection() const {
  return FADOConnection->KeepConnection();
}

void TqelDALConnectionADO::KeepConnectionApply(bool AValue) {
  FADOConnection->SetKeepConnection(AValue);
  // Switching the setting off disconnects at once only when no dataset is open; closing now would
  // otherwise take the connection from a dataset still in use.
  if (!AValue && FADOConnection->OpenDataSetCount() == 0) FADOConnection->Close();
}

std::string TqelDALConnectionADO::ActiveDatabase() const {
  return FADOConnection->DefaultDatabase();
}

void TqelDALConnectionADO::SetActiveDatabase(const std::string& AValue) {
  FADOConnection->SetDefaultDatabase(AValue);
}

void TqelDALConnectionADO::Open() {
  FADOConnection->Open();
}

void TqelDALConnectionADO::Close() {
  FADOConnection->Close();
}

// For statements without a result. The first Close ends whatever an earlier InternalOpen left
// open, before the SQL text is replaced.
void TqelDALConnectionADO::InternalExecute(const std::string& ASQL) {
  Fq->Close();
  Fq->SetSQL(ASQL);
  Fq->ExecSQL();
  Fq->Close();
}

// Leaves the query open on its first row; the caller reads through InternalQuery and then closes
// it.
void TqelDALConnectionADO::InternalOpen(const std::string& ASQL) {
  Fq->Close();
  Fq->SetSQL(ASQL);
  Fq->Open();
}

// ---------------------------------------------------------------------------------------------
// TqelDALConnectionADO_MSSQL

void TqelDALConnectionADO_MSSQL::ParametersApply() {
  // Checked before the inherited step, so a configuration holding a password under either key
  // raises before a connection string is set.
  for (const char* key : {"Password", "Pwd"})
    if (!Parameters().Values(key).empty())
      throw EqelDALConnection(
          this,
          std::string("SQL Server: das Kennwort gehört nicht in die Konfiguration (Schlüssel ") +
              key + "); das Programm übergibt es aus der Umgebungsvariablen " +
              cADOPasswordVariable +
              " an den Treiber, oder es steht in der ODBC-Datenquelle (Provider=MSDASQL)");
  TqelDALConnectionADO::ParametersApply();
}

// The catalog is the active database, not the configured one that InitialDatabase returns. Every
// value passes ADOValue, so a semicolon in a setting cannot start a new part.
std::string TqelDALConnectionADO_MSSQL::ConnectionStringBuild() {
  const TStringList& p = Parameters();
  return "Provider=" + ADOValue(p.Values("Provider")) + ";" +                            //
         "Integrated Security=" + ADOValue(p.Values("Integrated Security")) + ";" +      //
         "Persist Security Info=" + ADOValue(p.Values("Persist Security Info")) + ";" +  //
         "User ID=" + ADOValue(p.Values("User ID")) + ";" +                              //
         "Initial Catalog=" + ADOValue(ActiveDatabase()) + ";" +                         //
         "Data Source=" + ADOValue(p.Values("Data Source")) + ";" +                      //
         "Initial File Name=" + ADOValue(p.Values("Initial File Name")) + ";" +          //
         "Server SPN=" + ADOValue(p.Values("Server SPN"));
}

std::string TqelDALConnectionADO_MSSQL::InitialDatabase() const {
  return Parameters().Values("Initial Catalog");
}

// Runs AWork on master when ADatabaseName is the active database, compared without regard to case,
// and on the current connection otherwise. The result or exception of AWork reaches the caller
// unchanged.
template <class F>
auto TqelDALConnectionADO_MSSQL::OnServerLevel(const std::string& ADatabaseName, F AWork) {
  const std::string active = ActiveDatabase();
  if (!SameText(active, ADatabaseName)) return AWork();
  // A connection into the database itself could not be made before it exists, and would keep
  // it in use while it is dropped.
  Close();
  SetActiveDatabase("master");
  struct TRestore {
    TqelDALConnectionADO_MSSQL& Connection;
    std::string Active;
    // Runs when AWork returns and also when it throws, so the connection never stays pointed at
    // master. An exception leaving a destructor would end the program, hence the catch around
    // Close.
    ~TRestore() {
      try {
        Connection.Close();
      } catch (...) {
        // The outcome of the work is what the caller needs to hear about.
      }
      Connection.SetActiveDatabase(Active);  // disconnected: only remembered for the next connect
    }
  } restore{*this, active};
  return AWork();
}

bool TqelDALConnectionADO_MSSQL::DatabaseExistsExecute(const std::string& ADatabaseName) {
  return OnServerLevel(ADatabaseName, [&] {
    // db_id gives null for an unknown name, which the case expression turns into 0, so the query
    // yields one row either way.
    InternalOpen("select case when db_id(" + MSSQLStringLiteral(ADatabaseName) +
                 ") is not null then 1 else 0 end as DatabaseExists");
    const bool exists = InternalQuery().FieldByName("DatabaseExists")->AsInteger() == 1;
    InternalQuery().Close();
    return exists;
  });
}

void TqelDALConnectionADO_MSSQL::DatabaseCreateExecute(const std::string& ADatabaseName) {
  OnServerLevel(ADatabaseName, [&] {
    InternalExecute("create database " + MSSQLQuotedIdentifier(ADatabaseName));
  });
}

// A database that does not exist is no error; nothing happens.
void TqelDALConnectionADO_MSSQL::DatabaseDropExecute(const std::string& ADatabaseName) {
  if (!DatabaseExists(ADatabaseName)) return;
  // Done here as well because OnServerLevel disconnects only when the database is the active one.
  // The drop statement then relies on the query connecting again.
  InternalQuery().Close();
  Close();
  OnServerLevel(ADatabaseName, [&] {
    InternalExecute("drop database " + MSSQLQuotedIdentifier(ADatabaseName) + "\r\n");
  });
}

void TqelDALConnectionADO_MSSQL::TranStartExecute() {
  InternalExecute("begin tran");
}

void TqelDALConnectionADO_MSSQL::TranCommitExecute() {
  InternalExecute("commit tran");
}

// Returns normally when the rollback works, without raising aOrigException. When it fails, the
// rollback's own failure is raised if there was no original one; otherwise the original is raised
// with the rollback's message appended.
void TqelDALConnectionADO_MSSQL::TranRollbackExecute(std::exception_ptr aOrigException) {
  try {
    InternalExecute("rollback tran");
  } catch (...) {
    if (!aOrigException) throw;
    std::string rollbackMessage;
    // Raises the rollback failure again just to reach its text; it is caught right here.
    try {
      throw;
    } catch (const std::exception& R) {
      rollbackMessage = R.what();
    } catch (...) {
      rollbackMessage = "unbekannte Ausnahme";
    }
    const std::string addition = "\r\nFehler in TranRollback(): " + rollbackMessage;
    // The original failure is raised again with the rollback's failure added: the caller sees
    // both, and its class stays what the caller would have seen.
    try {
      std::rethrow_exception(aOrigException);
    } catch (Exception& E) {
      // Caught by reference and passed on with a bare throw, so the exception keeps its class and
      // carries the longer message.
      E.SetMessage(E.Message() + addition);
      throw;
    } catch (const std::exception& E) {
      // A standard exception has no message to set, so a new Exception takes its place: "x"
      // becomes "x", a line break, then "Fehler in TranRollback(): ...".
      throw Exception(E.what() + addition);
    } catch (...) {
      throw Exception("unbekannte Ausnahme" + addition);
    }
  }
}

// The name is ignored: @@identity belongs to the session, so this must run on the connection that
// did the insert and before another insert.
Variant TqelDALConnectionADO_MSSQL::RetrieveIdentityValueAfterInsert(const std::string&) {
  InternalOpen("select @@identity as IdentityValue");
  Variant value = InternalQuery().FieldByName("IdentityValue")->AsVariant();
  InternalQuery().Close();
  return value;
}

// Each call uses up a value of the sequence. A name with a schema works: dbo.S is sent as
// [dbo].[S].
Variant TqelDALConnectionADO_MSSQL::RetrieveSequenceValue(const std::string& AName) {
  InternalOpen("select next value for " + MSSQLQuotedName(AName) + " as sequenceValue");
  Variant value = InternalQuery().FieldByName("sequenceValue")->AsVariant();
  InternalQuery().Close();
  return value;
}

std::string TqelDALConnectionADO_MSSQL::SQLInsertReturningKey(const std::string& AInsertSQL,
                                                              const std::string& AKeyColumn) const {
  // The statement comes as "insert into T (columns)" CR LF "values (...)"; the values, which may
  // hold any text, come after the first line break.
  const std::string marker = "\r\nvalues (";
  const size_t at = AInsertSQL.find(marker);
  // Text in any other form gives an empty result, which tells the caller to run the insert and ask
  // for the identity separately. The comparison is case-sensitive.
  if (at == std::string::npos || !AInsertSQL.starts_with("insert into ")) return std::string();
  const std::string key = MSSQLQuotedIdentifier(AKeyColumn);
  // With key Id, "insert into T (A)" and "values (1)" get "output inserted.[Id] into @qelKey (k)"
  // between them, and a final select returns the key as [Id]. The detour through a table variable
  // matters because SQL Server refuses a plain output clause on a table with enabled triggers. The
  // key must convert to bigint.
  return "declare @qelKey table (k bigint)\r\n" + AInsertSQL.substr(0, at) +
         "\r\noutput inserted." + key + " into @qelKey (k)" + AInsertSQL.substr(at) +
         "\r\nselect k as " + key + " from @qelKey";
}

bool TqelDALConnectionADO_MSSQL::RetrieveTempTableExists(const std::string& a_sTableName) {
  if (a_sTableName.empty()) return false;
  // Temporary tables live in tempdb, so #T is looked up as tempdb..#T whatever database is active;
  // type U restricts the match to tables.
  InternalOpen("select * from tempdb.sys.objects where object_id = object_id(N" +
               MSSQLStringLiteral("tempdb.." + a_sTableName) + ") and type in (N'U')");
  const bool exists = !InternalQuery().IsEmpty();
  InternalQuery().Close();
  return exists;
}

// Adds to the list without clearing it. The names come from the active database and carry no
// schema.
void TqelDALConnectionADO_MSSQL::RetrieveTableList(TStringList& a_slTableNames) {
  InternalOpen("select name from sys.tables");
  TADOQuery& q = InternalQuery();
  TField* name = q.FieldByName("Name");
  for (; !q.Eof(); q.Next()) a_slTableNames.Add(name->AsString());
}

// The N prefix makes a Unicode literal, without which characters outside the database's code page
// would be lost: O'Neil becomes N'O''Neil'. Arrays go to the inherited method, which raises the
// conversion error.
std::string TqelDALConnectionADO_MSSQL::CVToString(const Variant& a_vValue) {
  if (a_vValue.IsString() && !a_vValue.IsArray())
    return "N" + MSSQLStringLiteral(a_vValue.AsString());
  return TqelDALConnectionADO::CVToString(a_vValue);
}

// SQL Server takes table hints where the base writes "for update": updlock holds the lock until
// the transaction ends, and rowlock asks for locks on single rows.
std::string TqelDALConnectionADO_MSSQL::SQLSelectForUpdate(const std::string& AColumns,
                                                           const std::string& ATable,
                                                           const std::string& AWhere) const {
  return "select " + AColumns + " from " + ATable + " with (updlock, rowlock) where " + AWhere;
}

// Transact-SQL has no true or false literal; a bit column takes 1 or 0.
std::string TqelDALConnectionADO_MSSQL::CVBoole(bool a_bValue) {
  return a_bValue ? "1" : "0";
}

// 7 March 2024 gives 20240307, without quotes; a value without a valid date raises EConvertError.
std::string TqelDALConnectionADO_MSSQL::CVDate(double a_dtDate) {
  // Without separators: the one date form SQL Server reads the same in every language.
  return SQLDateText(a_dtDate, "");
}

std::string TqelDALConnectionADO_MSSQL::CVFloat(double a_nValue) {
  return SQLFloatLiteral(a_nValue);
}
