/*
 * Turns an ADO connection string into an ODBC one, keeps at most one live ODBC connection for it,
 * and shares that connection among the attached datasets. Open builds the string, adds the
 * password from the environment, connects and then applies the per-connect settings; Handle
 * connects on demand. Close works in the reverse order: datasets let go of their statements, the
 * statement cache is emptied, and only then is the connection cut. The connect count ties each
 * prepared statement to the connect it came from, and failed driver calls mostly end in
 * RaiseError, which turns the handle's diagnostics into an EADOError.
 */
#include "platform/ado/ADOConnection.h"

#include <sql.h>
#include <sqlext.h>
#include <string.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/ado/ADOQuery.h"
#include "platform/rtl/StringList.h"

const TClassInfo* TADOConnection::StaticClassInfo() {
  static const TClassInfo info("TADOConnection", TObject::StaticClassInfo());
  return &info;
}

namespace {

// The parts of an ADO connection string as name and value, in order. A value may be quoted
// with " or ' (the quote doubled inside), so it can hold a semicolon.
std::vector<std::pair<std::string, std::string>> ParseADOConnectionString(
    const std::string& AText) {
  // Example: Provider=MSDASQL;Data Source="a;b" gives the pairs (Provider, MSDASQL) and (Data
  // Source, a;b).
  std::vector<std::pair<std::string, std::string>> parts;
  size_t pos = 0;
  while (pos < AText.size()) {
    size_t eq = AText.find('=', pos);
    size_t semi = AText.find(';', pos);
    // No "=" before the next semicolon: a blank part, as after a trailing or doubled semicolon, is
    // passed over, and anything else raises.
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      std::string rest = Trim(AText.substr(pos, semi == std::string::npos ? semi : semi - pos));
      if (!rest.empty())
        throw EADOError("Verbindungszeichenfolge: dem Teil \"" + rest + "\" fehlt das \"=\"");
      if (semi == std::string::npos) break;
      pos = semi + 1;
      continue;
    }
    std::string name = Trim(AText.substr(pos, eq - pos));
    size_t v = eq + 1;
    while (v < AText.size() && AText[v] == ' ') ++v;
    std::string value;
    if (v < AText.size() && (AText[v] == '"' || AText[v] == '\'')) {
      const char quote = AText[v++];
      for (; v < AText.size(); ++v) {
        if (AText[v] == quote) {
          // Two quotes in a row stand for one quote character of the value; a single one ends it.
          if (v + 1 < AText.size() && AText[v + 1] == quote) {
            value += quote;
            ++v;
            continue;
          }
          ++v;
          break;
        }
        value += AText[v];
      }
      // The semicolon found at the top of the loop may lie inside the quotes, so the search is
      // repeated from behind the value.
      semi = AText.find(';', v);
    } else {
      semi = AText.find(';', v);
      value = Trim(AText.substr(v, semi == std::string::npos ? semi : semi - v));
    }
    parts.emplace_back(std::move(name), std::move(value));
    if (semi == std::string::npos) break;
    pos = semi + 1;
  }
  return parts;
}

// The first part of that name wins. A missing part and an empty one both give an empty text.
std::string PartValue(const std::vector<std::pair<std::string, std::string>>& AParts,
                      const std::string& AName) {
  for (const auto& [name, value] : AParts)
    if (SameText(name, AName)) return value;
  return std::string();
}

// A value of an ODBC connection string: in braces (a closing brace doubled) when it could be
// read as more than one value.
std::string ODBCValue(const std::string& AValue) {
  if (AValue.find_first_of(";{}=") == std::string::npos &&
      (AValue.empty() || (AValue.front() != ' ' && AValue.back() != ' ')))
    return AValue;
  // Example: a;b}c becomes {a;b}}c}.
  std::string r = "{";
  for (char c : AValue) {
    if (c == '}') r += '}';
    r += c;
  }
  return r + "}";
}

// A prefix test, so that provider names with a version suffix, such as SQLNCLI11, are recognised
// too.
bool StartsWithText(const std::string& AText, const std::string& APrefix) {
  return AText.size() >= APrefix.size() && SameText(AText.substr(0, APrefix.size()), APrefix);
}

// The OLE DB providers of SQL Server stand for the ODBC driver that reaches it here.
bool IsSQLServerProvider(const std::string& AProvider) {
  return AProvider.empty() || StartsWithText(AProvider, "SQLOLEDB") ||
         StartsWithText(AProvider, "SQLNCLI") || StartsWithText(AProvider, "MSOLEDBSQL");
}

// Overwrites a text that held a password before its memory is released.
void Wipe(std::string& AText) {
  // explicit_bzero is not optimised away as a plain memset on dying memory may be; clear alone
  // would leave the bytes in place.
  explicit_bzero(AText.data(), AText.size());
  AText.clear();
}

}  // namespace

// Only the parts looked up here reach the result; others, a Password part among them, are dropped.
// Example with an empty default database: Provider=SQLOLEDB;Data Source=db1,1433;Initial
// Catalog=Sales;User ID=app becomes
// DRIVER=FreeTDS;SERVER=db1;PORT=1433;DATABASE=Sales;UID=app;ClientCharset=UTF-8.
std::string ODBCConnectionString(const std::string& AADOConnectionString,
                                 const std::string& ADefaultDatabase) {
  const auto parts = ParseADOConnectionString(AADOConnectionString);
  const std::string provider = PartValue(parts, "Provider");
  const std::string dataSource = PartValue(parts, "Data Source");
  std::string result;
  auto add = [&result](const std::string& AName, const std::string& AValue) {
    // An empty value leaves out the whole keyword, so callers need not test for it.
    if (AValue.empty()) return;
    if (!result.empty()) result += ';';
    result += AName + "=" + ODBCValue(AValue);
  };
  const bool freeTDS = IsSQLServerProvider(provider);
  if (SameText(provider, "MSDASQL")) {
    add("DSN", dataSource);
  } else {
    add("DRIVER", freeTDS ? std::string("FreeTDS") : provider);
    // Only for FreeTDS is the port split off; another driver gets the data source unchanged, comma
    // included.
    size_t comma = dataSource.find(',');
    if (freeTDS && comma != std::string::npos) {
      // FreeTDS takes the port on its own.
      add("SERVER", Trim(dataSource.substr(0, comma)));
      add("PORT", Trim(dataSource.substr(comma + 1)));
    } else {
      add("SERVER", dataSource);
    }
  }
  add("DATABASE",
      ADefaultDatabase.empty() ? PartValue(parts, "Initial Catalog") : ADefaultDatabase);
  const std::string integrated = PartValue(parts, "Integrated Security");
  if (SameText(integrated, "SSPI") || SameText(integrated, "True") || SameText(integrated, "Yes"))
    add("Trusted_Connection", "Yes");
  else
    add("UID", PartValue(parts, "User ID"));
  add("AttachDBFileName", PartValue(parts, "Initial File Name"));
  add("ServerSPN", PartValue(parts, "Server SPN"));
  // Texts travel as UTF-8 both ways.
  if (freeTDS) add("ClientCharset", "UTF-8");
  return result;
}

TADOConnection::TADOConnection() = default;

TADOConnection::~TADOConnection() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report a failed disconnect; the handle is freed below anyway.
  }
  // Each dataset forgets this connection here, so that its own destructor does not detach from a
  // destroyed object. The loop runs over a copy, which stays valid if the list changes meanwhile.
  for (TCustomADODataSet* ds : std::vector<TCustomADODataSet*>(FDataSets)) ds->ConnectionFreed();
  if (FHandle) SQLFreeHandle(SQL_HANDLE_DBC, FHandle);
  if (FEnvironment) SQLFreeHandle(SQL_HANDLE_ENV, FEnvironment);
  Wipe(FPassword);
}

void TADOConnection::SetConnectionString(const std::string& AValue) {
  // Closing comes first: if it raises, the old string stays. The new one is not parsed here, so a
  // malformed string raises only at the next Open.
  Close();
  FConnectionString = AValue;
}

// Must run before AHandle is freed, because the driver keeps the diagnostic records on the handle.
// Each record adds a line to the message, while SQLState and NativeError come from the first. When
// the password is masked, the search goes on behind the inserted asterisks, so a password made of
// asterisks cannot loop forever.
void TADOConnection::RaiseError(short AHandleType, void* AHandle,
                                const std::string& AContext) const {
  std::string message = AContext;
  std::string firstState;
  long firstNative = 0;
  for (SQLSMALLINT record = 1; AHandle; ++record) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR text[2048];
    SQLSMALLINT length = 0;
    SQLRETURN r =
        SQLGetDiagRec(AHandleType, AHandle, record, state, &native, text, sizeof text, &length);
    if (!SQL_SUCCEEDED(r)) break;
    // The driver reports the full length of its text even when it had to cut it to the buffer, so
    // at most 2047 bytes are taken.
    length = std::min<SQLSMALLINT>(length, sizeof text - 1);
    if (record == 1) {
      firstState = reinterpret_cast<const char*>(state);
      firstNative = native;
    }
    if (!message.empty()) message += "\r\n";
    message += std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length)) +
               " (SQLSTATE " + reinterpret_cast<const char*>(state) + ")";
  }
  if (message.empty()) message = "Der ODBC-Treiber meldet einen Fehler ohne Beschreibung";
  // A driver could quote what it was given; the password is never shown.
  if (!FPassword.empty())
    for (size_t p = message.find(FPassword); p != std::string::npos;
         p = message.find(FPassword, p + 3))
      message.replace(p, FPassword.size(), "***");
  throw EADOError(message, firstState, firstNative);
}

void TADOConnection::Open() {
  if (FHandle) return;
  // The environment outlives Close and is reused by later connects; the destructor frees it.
  if (!FEnvironment) {
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
      throw EADOError("Der ODBC-Treiber-Manager kann keine Umgebung anlegen");
    // ODBC wants the version declared before a connection handle is allocated in the environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    FEnvironment = env;
  }
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, FEnvironment, &dbc)))
    RaiseError(SQL_HANDLE_ENV, FEnvironment, "Verbindung kann nicht angelegt werden");
  std::string text = ODBCConnectionString(FConnectionString, FDefaultDatabase);
  const auto parts = ParseADOConnectionString(FConnectionString);
  // The password is read anew at each connect, so a changed variable takes effect with the next
  // one.
  Wipe(FPassword);
  if (const char* password = std::getenv(cADOPasswordVariable);
      password && *password && !PartValue(parts, "User ID").empty()) {
    // Kept after the connect so that RaiseError can mask it in later messages.
    FPassword = password;
    text += ";PWD=" + ODBCValue(FPassword);
  }
  SQLRETURN r = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                 static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                                 SQL_DRIVER_NOPROMPT);
  // The string holds the password, so it is cleared before the result is even looked at.
  Wipe(text);
  if (!SQL_SUCCEEDED(r)) {
    try {
      RaiseError(SQL_HANDLE_DBC, dbc, "Verbindung zur Datenbank fehlgeschlagen");
    } catch (...) {
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      throw;
    }
  }
  // Set only after a successful connect, so a failed one leaves the component disconnected.
  FHandle = dbc;
  // From here on, statement handles of earlier connects can be told apart by their count.
  ++FConnectCount;
  SQLCHAR dbms[64] = {0};
  SQLSMALLINT length = 0;
  // If the driver does not tell its name, the text is empty: integers then count as not wide and
  // no lock timeout is sent.
  const std::string dbmsName =
      SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DBMS_NAME, dbms, sizeof dbms, &length))
          ? std::string(reinterpret_cast<const char*>(dbms), std::min<size_t>(length, 63))
          : std::string();
  FWideIntegers = SameText(dbmsName, "SQLite");
  // Every new connection: with keep-connection off the component connects again and again.
  if (FLockTimeout >= 0 && SameText(dbmsName, "Microsoft SQL Server")) LockTimeoutApply();
}

// Runs after FHandle is set, since it needs the live connection and closes it on failure. A
// timeout of 5000 sends SET LOCK_TIMEOUT 5000.
void TADOConnection::LockTimeoutApply() {
  const std::string context = "SET LOCK_TIMEOUT fehlgeschlagen";
  std::string sql = "SET LOCK_TIMEOUT " + std::to_string(FLockTimeout);
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  try {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, FHandle, &stmt)))
      RaiseError(SQL_HANDLE_DBC, FHandle, context);
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)))
      RaiseError(SQL_HANDLE_STMT, stmt, context);
  } catch (...) {
    if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    // A connection that would wait without limit is not handed out.
    try {
      Close();
    } catch (...) {
    }
    // Rethrows the failure of the SET statement; one from the Close above has been swallowed and
    // does not replace it.
    throw;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

void TADOConnection::Close() {
  if (!FHandle) return;
  // The datasets let go of their statements first; their fetched rows stay readable.
  for (TCustomADODataSet* ds : std::vector<TCustomADODataSet*>(FDataSets)) ds->ConnectionClosing();
  // Has to follow the loop, because datasets give their prepared statements back to the cache as
  // they let go, and precede the disconnect, which would invalidate the kept handles.
  ClearStatementCache();
  SQLHDBC dbc = FHandle;
  // Cleared before the disconnect, so the component counts as disconnected even when the code
  // below raises.
  FHandle = nullptr;
  SQLRETURN r = SQLDisconnect(dbc);
  if (!SQL_SUCCEEDED(r)) {
    // An open transaction refuses the disconnect (25000): it is rolled back, as a lost
    // connection would roll it back on the server, and the disconnect repeated.
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    r = SQLDisconnect(dbc);
  }
  if (!SQL_SUCCEEDED(r)) {
    try {
      RaiseError(SQL_HANDLE_DBC, dbc, "Trennen der Verbindung fehlgeschlagen");
    } catch (...) {
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      throw;
    }
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}

void* TADOConnection::Handle() {
  Open();
  return FHandle;
}

std::string TADOConnection::DefaultDatabase() const {
  if (FHandle) {
    SQLCHAR name[512];
    SQLINTEGER length = 0;
    // A name that is empty or does not fit the buffer is not used; the stored value is returned
    // instead.
    if (SQL_SUCCEEDED(
            SQLGetConnectAttr(FHandle, SQL_ATTR_CURRENT_CATALOG, name, sizeof name, &length)) &&
        length > 0 && length < static_cast<SQLINTEGER>(sizeof name))
      return std::string(reinterpret_cast<const char*>(name), static_cast<size_t>(length));
  }
  return FDefaultDatabase;
}

void TADOConnection::SetDefaultDatabase(const std::string& AValue) {
  // While connected, an empty value switches nothing; it only makes the next connect use Initial
  // Catalog again.
  if (FHandle && !AValue.empty()) {
    std::string name = AValue;
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(FHandle, SQL_ATTR_CURRENT_CATALOG,
                                         reinterpret_cast<SQLPOINTER>(name.data()),
                                         static_cast<SQLINTEGER>(name.size()))))
      RaiseError(SQL_HANDLE_DBC, FHandle, "Datenbank " + AValue + " kann nicht gewählt werden");
  }
  // Reached only when the live switch succeeded or was not needed, so a refused name is not
  // carried into the next connect.
  FDefaultDatabase = AValue;
}

void TADOConnection::DataSetAttach(TCustomADODataSet& ADataSet) {
  FDataSets.push_back(&ADataSet);
}

void TADOConnection::DataSetDetach(TCustomADODataSet& ADataSet) {
  FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), &ADataSet), FDataSets.end());
}

// The count must drop before StatementDone tests it. Without keep-connection and with two datasets
// open, the first close (2 to 1) keeps the connection and the second (1 to 0) ends it.
void TADOConnection::DataSetClosed() {
  --FOpenDataSets;
  StatementDone();
}

void TADOConnection::StatementDone() {
  if (!FKeepConnection && FOpenDataSets == 0) Close();
}

void TADOConnection::Cancel() {
  // While this lock is held the destructor of TRunning waits, so the running call's owner cannot
  // go on to free the handle under SQLCancel.
  std::lock_guard lock(FCancelMutex);
  // A request that comes too late (the call is ending) stops nothing; the driver's answer
  // tells nothing the caller could act on.
  if (FRunningStatement) SQLCancel(FRunningStatement);
}

// The connection has a single slot for the running statement, so these spans must not overlap on
// one connection.
TADOConnection::TRunning::TRunning(TADOConnection& AConnection, void* AStatement)
    : FConnection(AConnection) {
  std::lock_guard lock(FConnection.FCancelMutex);
  FConnection.FRunningStatement = AStatement;
}

TADOConnection::TRunning::~TRunning() {
  std::lock_guard lock(FConnection.FCancelMutex);
  FConnection.FRunningStatement = nullptr;
}

void TADOConnection::TStatementFree::operator()(void* AStatement) const {
  SQLFreeHandle(SQL_HANDLE_STMT, AStatement);
}

void TADOConnection::SetStatementCacheSize(int AValue) {
  if (AValue < 0)
    throw EADOError("Ungültige Größe des Anweisungsspeichers " + std::to_string(AValue));
  FCachedStatements.SetCapacity(AValue);
}

void* TADOConnection::TakeStatement(const std::string& AText) {
  // release passes ownership to the caller, who must hand the statement to ReturnStatement or free
  // it.
  return FCachedStatements.Take(AText).release();
}

void* TADOConnection::PrepareStatement(const std::string& AText) {
  // Connects when needed, which may raise the connect count.
  SQLHDBC dbc = Handle();
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
    RaiseError(SQL_HANDLE_DBC, dbc, "Anweisung kann nicht angelegt werden");
  std::string text = AText;
  if (!SQL_SUCCEEDED(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(text.data()),
                                static_cast<SQLINTEGER>(text.size())))) {
    try {
      // The records are read before the handle is freed. With an empty context the message
      // consists of the driver's text alone.
      RaiseError(SQL_HANDLE_STMT, stmt, "");
    } catch (...) {
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      throw;
    }
  }
  ++FPrepareCount;
  return stmt;
}

// Takes over AStatement in every case. Example: a statement taken at connect 1 and returned at
// connect 2 is just forgotten, since the disconnect already freed its handle and a second free
// would hit an invalid one.
void TADOConnection::ReturnStatement(const std::string& AText, void* AStatement,
                                     unsigned AConnectCount) {
  if (!AStatement) return;
  if (!FHandle || AConnectCount != FConnectCount || StatementCacheSize() == 0) {
    // A handle of an earlier connect went with it; one of this connect is not kept.
    if (FHandle && AConnectCount == FConnectCount) SQLFreeHandle(SQL_HANDLE_STMT, AStatement);
    return;
  }
  FCachedStatements.Put(AText, std::unique_ptr<void, TStatementFree>(AStatement));
}

void TADOConnection::ClearStatementCache() {
  FCachedStatements.TakeAll();  // the handles are freed with the list taken out
}
