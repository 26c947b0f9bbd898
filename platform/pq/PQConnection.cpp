#include "platform/pq/PQConnection.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The fields of a server error without the statement text: a statement may hold what must not
// appear in a message (a value, a password of CREATE ROLE).
// The position of the bound value a failure names ("... parameter $2" in the context of a value
// the server could not read); 0 when none. Only the position: the context may quote the value.
int ParameterPosition(const pg_result* AResult) {
  const char* context = PQresultErrorField(AResult, PG_DIAG_CONTEXT);
  if (!context) return 0;
  const std::string_view text(context);
  const size_t at = text.find("parameter $");
  if (at == std::string_view::npos) return 0;
  int position = 0;
  for (size_t i = at + 11; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    position = position * 10 + (text[i] - '0');
  return position;
}

std::string ResultMessage(const pg_result* AResult) {
  const char* primary = PQresultErrorField(AResult, PG_DIAG_MESSAGE_PRIMARY);
  if (!primary) {
    std::string text = PQresultErrorMessage(AResult);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }
  std::string text = primary;
  if (const int position = ParameterPosition(AResult); position > 0)
    text = "Parameter " + std::to_string(position) + ": " + text;
  if (const char* detail = PQresultErrorField(AResult, PG_DIAG_MESSAGE_DETAIL))
    text += std::string(" (") + detail + ")";
  return text;
}

std::string ConnectionMessage(const pg_conn* AHandle) {
  std::string text = AHandle ? PQerrorMessage(AHandle) : "zu wenig Speicher";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

void TPQResultDeleter::operator()(pg_result* AResult) const {
  PQclear(AResult);
}

std::string PQQuoteIdentifier(const std::string& AText) {
  std::string r = "\"";
  for (char c : AText) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

TPQConnection::TPQConnection() = default;

TPQConnection::~TPQConnection() {
  Close();
  std::vector<TPQClient*> clients = FClients;
  for (TPQClient* client : clients) client->ConnectionFreed(*this);
}

void TPQConnection::SetDatabaseName(std::string AValue) {
  if (Connected())
    throw EPQError(
        "Die Datenbank einer verbundenen PostgreSQL-Verbindung kann nicht geändert werden");
  FDatabaseName = std::move(AValue);
}

bool TPQConnection::Connected() const {
  return FHandle && PQstatus(FHandle) == CONNECTION_OK;
}

void TPQConnection::CheckActive() const {
  if (!Connected()) throw EPQError("Die PostgreSQL-Verbindung ist nicht geöffnet", "08003");
}

bool TPQConnection::InTransaction() const {
  if (!FHandle) return false;
  PGTransactionStatusType s = PQtransactionStatus(FHandle);
  return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

bool TPQConnection::TransactionFailed() const {
  return FHandle && PQtransactionStatus(FHandle) == PQTRANS_INERROR;
}

int PQResultRows(const TPQResult& AResult) {
  return AResult ? PQntuples(AResult.get()) : 0;
}

std::optional<std::string> PQResultValue(const TPQResult& AResult) {
  if (PQResultRows(AResult) == 0 || PQnfields(AResult.get()) == 0 ||
      PQgetisnull(AResult.get(), 0, 0))
    return std::nullopt;
  return std::string(PQgetvalue(AResult.get(), 0, 0),
                     static_cast<size_t>(PQgetlength(AResult.get(), 0, 0)));
}

void TPQConnection::Open() {
  if (Connected()) return;
  if (FHandle) Close();  // a lost session
  std::vector<const char*> keys, values;
  auto add = [&](const char* AKey, const std::string& AValue) {
    if (AValue.empty()) return;
    keys.push_back(AKey);
    values.push_back(AValue.c_str());
  };
  const std::string timeout = FConnectTimeout > 0 ? std::to_string(FConnectTimeout) : "";
  add("host", FHost);
  add("port", FPort);
  add("dbname", FDatabaseName);
  add("user", FUserName);
  add("connect_timeout", timeout);
  // Literals and locals, not temporaries: the arrays hold their addresses until the connect.
  std::string options =
      "-c standard_conforming_strings=on -c DateStyle=ISO,YMD -c IntervalStyle=postgres "
      "-c extra_float_digits=3";
  if (FLockTimeout > 0) options += " -c lock_timeout=" + std::to_string(FLockTimeout);
  keys.insert(keys.end(), {"client_encoding", "application_name", "options"});
  values.insert(values.end(), {"UTF8", "qel", options.c_str()});
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // expand_dbname 0: a database name is a name, never a connect string of its own.
  pg_conn* handle = PQconnectdbParams(keys.data(), values.data(), 0);
  if (!handle || PQstatus(handle) != CONNECTION_OK) {
    std::string message = ConnectionMessage(handle);
    PQfinish(handle);
    throw EPQError(
        "Verbindung zur PostgreSQL-Datenbank \"" + FDatabaseName + "\" nicht möglich: " + message,
        "08001");
  }
  // The literals of the data access layer double quotes only; a backslash must stay a
  // backslash. A server that refuses the setting is not used.
  const char* scs = PQparameterStatus(handle, "standard_conforming_strings");
  if (!scs || std::strcmp(scs, "on") != 0) {
    PQfinish(handle);
    throw EPQError("Der PostgreSQL-Server lässt standard_conforming_strings nicht einschalten",
                   "08001");
  }
  pg_cancel* cancel = PQgetCancel(handle);
  {
    std::lock_guard lock(FCancelMutex);
    FCancel = cancel;
  }
  FHandle = handle;
  ++FSessionCount;
}

void TPQConnection::Close() {
  if (!FHandle) return;
  FReader = nullptr;
  std::vector<TPQClient*> clients = FClients;
  for (TPQClient* client : clients) client->ConnectionEnding(*this);
  {
    std::lock_guard lock(FCancelMutex);
    PQfreeCancel(FCancel);
    FCancel = nullptr;
  }
  PQfinish(FHandle);
  FHandle = nullptr;
}

void TPQConnection::SendCancel() {
  if (!FCancel) return;
  // libpq returns once the server has taken the request, so it cannot reach a later command.
  // A failure (the server gone, or the command ended already) leaves nothing to report.
  char message[256];
  PQcancel(FCancel, message, sizeof message);
}

void TPQConnection::Cancel() {
  std::lock_guard lock(FCancelMutex);
  if (FRunning > 0) SendCancel();
}

void TPQConnection::CancelCommand() {
  std::lock_guard lock(FCancelMutex);
  SendCancel();
}

TPQConnection::TRunning::TRunning(TPQConnection& AConnection) : FConnection(AConnection) {
  std::lock_guard lock(FConnection.FCancelMutex);
  ++FConnection.FRunning;
}

TPQConnection::TRunning::~TRunning() {
  std::lock_guard lock(FConnection.FCancelMutex);
  --FConnection.FRunning;
}

void TPQConnection::SessionLost() {
  // The handle stays until Close or the next Open, so the state can be asked; its clients drop
  // what belonged to the session now.
  FReader = nullptr;
  std::vector<TPQClient*> clients = FClients;
  for (TPQClient* client : clients) client->ConnectionEnding(*this);
}

void TPQConnection::AddClient(TPQClient* AClient) {
  if (std::find(FClients.begin(), FClients.end(), AClient) == FClients.end())
    FClients.push_back(AClient);
}

void TPQConnection::RemoveClient(TPQClient* AClient) {
  std::erase(FClients, AClient);
  if (FReader == AClient) FReader = nullptr;
}

void TPQConnection::Claim(TPQClient* AClient) {
  if (FReader && FReader != AClient) {
    TPQClient* reader = FReader;
    reader->ConnectionNeeded(*this);
    // The reader gives the connection back when it has read everything.
    if (FReader == reader) FReader = nullptr;
  }
  FReader = AClient;
}

void TPQConnection::CheckText(const std::string& ASQL) {
  if (ASQL.find('\0') != std::string::npos)
    throw EPQError(
        "Die SQL-Anweisung enthält ein NUL-Zeichen; der Server würde sie dort abschneiden");
}

void TPQConnection::RaiseResultError(const pg_result* AResult, const std::string& AContext) {
  if (FHandle && PQstatus(FHandle) != CONNECTION_OK) {
    const char* state = AResult ? PQresultErrorField(AResult, PG_DIAG_SQLSTATE) : nullptr;
    std::string message = AResult ? ResultMessage(AResult) : ConnectionMessage(FHandle);
    if (message.empty()) message = ConnectionMessage(FHandle);
    SessionLost();
    throw EPQError(AContext + ": die Verbindung zum PostgreSQL-Server ist verloren (" + message +
                       "); eine offene Transaktion ist zurückgesetzt",
                   state ? state : "08006");
  }
  if (!AResult)
    throw EPQError(AContext + ": " + ConnectionMessage(FHandle), FHandle ? "" : "08003");
  const char* state = PQresultErrorField(AResult, PG_DIAG_SQLSTATE);
  throw EPQError(AContext + ": " + ResultMessage(AResult), state ? state : "");
}

long TPQConnection::Execute(const std::string& ASQL) {
  return RunText(ASQL, {}, nullptr);
}

long TPQConnection::Execute(const std::string& ASQL, const TPQValues& AValues) {
  return RunText(ASQL, AValues, nullptr);
}

std::optional<std::string> TPQConnection::ExecuteValue(const std::string& ASQL) {
  std::optional<std::string> value;
  RunText(ASQL, {}, &value);
  return value;
}

void TPQConnection::Send(const std::string& ASQL, const TPQValues& AValues,
                         const std::string& AContext) {
  CheckText(ASQL);
  CheckActive();
  // Only the extended protocol carries values, and only one statement at a time; a text
  // without values keeps the simple protocol, so scripts of several statements still run.
  const int sent = AValues.empty()
                       ? PQsendQuery(FHandle, ASQL.c_str())
                       : PQsendQueryParams(FHandle, ASQL.c_str(), static_cast<int>(AValues.size()),
                                           nullptr, AValues.data(), nullptr, nullptr, 0);
  if (!sent) RaiseResultError(nullptr, AContext);
  ++FRoundTrips;
}

long TPQConnection::RunText(const std::string& ASQL, const TPQValues& AValues,
                            std::optional<std::string>* AValue) {
  CheckText(ASQL);
  CheckActive();
  Claim(nullptr);
  // All results are read: the last decides the affected rows, the first failure is raised.
  TPQResult failed;
  long affected = -1;
  TRunning running(*this);
  Send(ASQL, AValues, "PostgreSQL Execute");
  while (pg_result* raw = PQgetResult(FHandle)) {
    TPQResult result(raw);
    ExecStatusType status = PQresultStatus(raw);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      const char* tuples = PQcmdTuples(raw);
      affected = *tuples ? std::atol(tuples) : -1;
      if (AValue) *AValue = PQResultValue(result);
    } else if (status == PGRES_EMPTY_QUERY) {
      affected = -1;
    } else if (!failed) {
      failed = std::move(result);
    }
  }
  if (failed || PQstatus(FHandle) != CONNECTION_OK)
    RaiseResultError(failed.get(), "PostgreSQL Execute");
  return affected;
}

void TPQConnection::PrepareUnnamed(const std::string& ASQL) {
  CheckText(ASQL);
  CheckActive();
  Claim(nullptr);
  TRunning running(*this);
  ++FRoundTrips;
  TPQResult result(PQprepare(FHandle, "", ASQL.c_str(), 0, nullptr));
  if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK)
    RaiseResultError(result.get(), "PostgreSQL Prepare");
}

TPQResult TPQConnection::ExecuteParams(const std::string& ASQL,
                                       const std::vector<std::string>& AParams) {
  CheckText(ASQL);
  for (const std::string& p : AParams) CheckText(p);
  CheckActive();
  Claim(nullptr);
  std::vector<const char*> values;
  for (const std::string& p : AParams) values.push_back(p.c_str());
  TRunning running(*this);
  ++FRoundTrips;
  TPQResult result(PQexecParams(FHandle, ASQL.c_str(), static_cast<int>(values.size()), nullptr,
                                values.data(), nullptr, nullptr, 0));
  ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    RaiseResultError(result.get(), "PostgreSQL Execute");
  return result;
}
