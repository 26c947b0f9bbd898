#pragma once
// What the parent and the client processes of qelMultiUserBench share: the sizes, the values
// of the rows, the figures a client reports, and the connections both open.

#include <libpq-fe.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ibx/IBClient.h"

class TqelDALConnection;

namespace qel_mubench {

constexpr int kClients = 4;
constexpr int kInserts = 2000;   // new rows per client
constexpr int kShared = 500;     // shared rows; every client edits each once, in its own order
constexpr int kLockTimeout = 3;  // seconds
// CLIENT column: the clients of a way are base + 1 .. base + 4, its shared rows base + 0.
constexpr int kBaseDO = 100;
constexpr int kBaseBare = 200;
constexpr int kBaseSame = 300;

// The ways: "do" (data objects), "bare" (the client library, the write alone) and "same" (the
// client library doing the data object's work: the write and the read-back of the row).
inline int WayBase(const std::string& AWay) {
  return AWay == "do" ? kBaseDO : AWay == "same" ? kBaseSame : kBaseBare;
}

// The definition file of the data object over MU_ROW (muDORow.dod).
extern const char* const kDefinition;

// The select of the data object's view by key, with a parameter marker "?" where its re-fetch
// after a post puts the key, from the definition file in "<folder>/Config/DOD".
std::string SelectByKey(const std::string& AFolder);

// The values of new row ASeq of client AClient, written the same way by every way.
struct TNewRow {
  std::string Name;
  std::string Note;  // empty: null
  int64_t Cents;
  int Qty;
  int Year, Month, Day;
};
TNewRow NewRow(int AClient, int ASeq);

// What a client reports.
struct TClientFigures {
  int Inserts = 0;
  int UpdateConflicts = 0;  // reported: the row changed since it was loaded
  int LockConflicts = 0;    // reported: another user held the row (or changed it meanwhile)
  int OtherFailures = 0;    // any other failed edit post
  std::string FirstFailure;
  double StartMs = 0, EndMs = 0;  // the steady clock is the same for every process
  double CpuMs = 0;               // this client's processor time over all its posts and loads
  std::vector<double> InsertMs, EditMs;
  std::map<long long, int> Written;  // edits written, by row id
};
void SaveFigures(const TClientFigures& AFigures, const std::string& AFile);
bool LoadFigures(const std::string& AFile, TClientFigures& AFigures);

// A connection of this library to the benchmark database (AServer "fb" or "pg"), open, as a
// program configures it: update check and lock timeout from its parameters. Firebird takes
// the password from ISC_PASSWORD.
std::unique_ptr<TqelDALConnection> LibraryConnection(const std::string& AServer,
                                                     const std::string& ADatabase,
                                                     const std::string& APGHost);

// The client library's text of a failure.
std::string FbErrorText(const Firebird::FbException& AError);

// libpq as user postgres; a failure ends the program.
PGconn* PgConnect(const std::string& AHost, const std::string& ADatabase);
void PgRun(PGconn* AConn, const std::string& ASQL);

// The client process: "client <server> <way> <number> <folder> <database> [<pg host>]".
int RunClient(int argc, char** argv);

}  // namespace qel_mubench
