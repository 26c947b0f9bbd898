#pragma once
// What the database benchmarks share: timing and memory figures, a way run in a child process
// and read back, the raw client library's attachment and fetch into a vector of generic rows,
// a connection of this library, and Qt's QIBASE connection.
//
// Every way of a benchmark runs in a process of its own so that its peak memory is its own; the
// parent starts the children (ReadChild) and each child prints one result line (PrintResult).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/ibx/IBClient.h"
#include "platform/rtl/Variant.h"

class TqelDALConnection;

namespace qel_bench {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration ADuration);
// Peak resident size of this process (getrusage maxrss) and the current one (/proc), in KiB.
long PeakRssKb();
long CurrentRssKb();
double Median(std::vector<double> AValues);

// The same allocator policy for every way: freed memory stays with the process between passes.
// Otherwise glibc hands the heap back after a pass or not, depending on what happens to lie at
// its top, and a pass pays for faulting the memory in again by the allocator's chance.
void SetAllocatorPolicy();

// Processor time (user and system, all threads: the embedded engine runs in this process)
// used by this process so far, in ms. On a shared machine it moves less with the neighbours'
// load than the wall time.
double CpuMs();

// The figures of one way, printed by the child as one line and read back by the parent.
struct TResult {
  double MedianMs = 0;  // wall time of the median pass
  double MinMs = 0;
  double MedianCpuMs = 0;  // processor time of the median pass (by processor time)
  long PeakKb = 0;
  long BaseKb = 0;  // resident size before the first pass
  long long Checksum = 0;
  double ExtraMs = 0;  // a second figure of the way, where it has one
};

// Wall and processor time of the passes of a way; Result gives their medians and the peak
// memory at the time it is called.
class TPassTimer {
 public:
  void Start();
  void Stop();
  TResult Result(long ABaseKb, long long AChecksum) const;

 private:
  Clock::time_point FStart;
  double FCpuStart = 0;
  std::vector<double> FWall, FCpu;
};

// Runs APass APasses times; the time is the median pass; peak memory is read afterwards.
TResult Measure(const std::function<long long()>& APass, long ABaseKb, int APasses);

// The child's side: prints the result as one line on stdout.
void PrintResult(const TResult& AResult);
// The parent's side: runs "<AExe> <AWay> <AFile>" and reads its line; false when the child
// failed or printed no result.
bool ReadChild(const std::string& AExe, const std::string& AWay, const std::string& AFile,
               TResult& AResult);

// A new private folder below the temporary folder, named APrefix plus a random suffix, without
// a trailing "/"; exits the program when it cannot be created.
std::string MakeTempFolder(const std::string& APrefix);

// --- raw OO API -----------------------------------------------------------------------------

// Days between the engine's day 0 (1858-11-17) and the platform's (1899-12-30).
constexpr int kDateOffset = 15018;

// One value of a generic row: Null, an integer (also NUMERIC as scaled integer, DATE as days),
// a floating-point number or a text.
using TRawValue = std::variant<std::monostate, int64_t, double, std::string>;
using TRawRow = std::vector<TRawValue>;

struct TRawColumn {
  unsigned Type, Offset, NullOffset;
};

// The columns of a statement's output message.
std::vector<TRawColumn> RawColumns(Firebird::IMessageMetadata* AMeta);
// Decodes one message buffer into a new row at the end of ARows.
void RawDecodeRow(const unsigned char* ABuffer, const std::vector<TRawColumn>& AColumns,
                  std::vector<TRawRow>& ARows);
// Integers, days and text lengths of every value, summed (the same sum ValueSum gives).
long long RawRowsSum(const std::vector<TRawRow>& ARows);

// Starts a read-committed transaction (record version, wait), the library's default.
Firebird::ITransaction* RawStartTransaction(Firebird::IAttachment* AAtt);

// Switches the synchronous writes of the database AFile off (stored in its header). Filling and
// posting then measure the client and the engine, not how long the shared disk of the build
// machine takes to sync each page the engine writes; no other attachment may be open.
void SetAsyncWrites(const std::string& AFile);

// Attaches to AFile as SYSDBA with the character set UTF8, starts a transaction
// (RawStartTransaction), runs AWork and commits and detaches. A
// failure of the client library is printed and ends the program.
TResult RunRaw(
    const std::string& AFile,
    const std::function<TResult(Firebird::IAttachment*, Firebird::ITransaction*)>& AWork);

// Prepares ASelect and fetches every row; AOnRow gets the message buffer of each row.
void RawFetch(Firebird::IAttachment* AAtt, Firebird::ITransaction* ATra, const std::string& ASelect,
              std::vector<TRawColumn>& AColumns,
              const std::function<void(const unsigned char*)>& AOnRow);

// Fetches every row of ASelect into a vector of generic rows and returns RawRowsSum of them.
long long RawFetchRows(Firebird::IAttachment* AAtt, Firebird::ITransaction* ATra,
                       const std::string& ASelect);

// --- this library ---------------------------------------------------------------------------

// An open "Firebird-IB" connection to AFile as SYSDBA, dialect 3.
std::unique_ptr<TqelDALConnection> OpenConnection(const std::string& AFile);
// A setup connection that is not open (for creating a database).
std::unique_ptr<TqelDALConnection> SetupConnection(const std::string& AFile);

// What a value adds to a checksum: integers, days, currency units, text lengths in bytes.
long long ValueSum(const Variant& AValue);

}  // namespace qel_bench

#ifdef QEL_BENCH_WITH_QT
class QSqlDatabase;
namespace qel_bench {
// Opens a QIBASE connection named AName to AFile as SYSDBA with UTF8; exits on failure.
QSqlDatabase OpenQtDatabase(const std::string& AFile, const char* AName);
}  // namespace qel_bench
#endif
