// The client processes of qelMultiUserBench: each posts new rows and edits the shared ones,
// through a data object or through the bare client library (Firebird OO API, libpq; the write
// alone, or the write and the read-back of the row as the data object does), and writes its
// figures for the parent.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/qelAppServiceProvider.h"
#include "bench/qelBenchSupport.h"
#include "bench/qelMultiUserBench.h"
#include "dal/qelDALConnection.h"
#include "dal/qelDALConnectionFB.h"
#include "dal/qelDALConnectionPG.h"
#include "dal/qelDALQuery.h"
#include "dataobject/qelDataObject.h"
#include "dataobject/qelDataObjectDefinition.h"
#include "dataobject/qelDataObjectField.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

using namespace qel_bench;
namespace fb = Firebird;

namespace qel_mubench {

// --- the rows -------------------------------------------------------------------------------

TNewRow NewRow(int AClient, int ASeq) {
  // Values depend only on the two arguments, so a row can be recomputed at any time. Client 101
  // with sequence 7 gives quantity -979, the date 2007-08-08 and an amount of -15329.22. Callers
  // pass the client number with the base of the way already added.
  TNewRow r;
  r.Name = "Zugang " + std::to_string(AClient) + "-" + std::to_string(ASeq) + ", Größe " +
           std::to_string(ASeq % 12) + " – Übergabe Süd";
  // Each tenth row keeps an empty note, which the clients store as null. The others carry umlauts
  // and both kinds of quotes, so encoding and quoting are exercised.
  if (ASeq % 10 != 0)
    r.Note = "Anmerkung " + std::to_string(ASeq) + ": geprüft, 'Zitat' und \"doppelt\"";
  // For client 101 and sequence 7 this is 799819 + 733103 = 1532922 cents. The 64-bit operands
  // keep the products from overflowing, and the modulus keeps the amount below 100,000.00.
  r.Cents = (int64_t{AClient} * 7919 + int64_t{ASeq} * 104729) % 10000000;
  // Each seventh row becomes negative, so signed amounts are covered.
  if (ASeq % 7 == 0) r.Cents = -r.Cents;
  r.Qty = ASeq * 3 - 1000;
  r.Year = 2000 + ASeq % 30;
  r.Month = 1 + ASeq % 12;
  // The day stays between 1 and 28, so the date is valid in every month, February included.
  r.Day = 1 + ASeq % 28;
  return r;
}

std::string EditNote(int AClient, int AStep) {
  return "Bearbeitet von " + std::to_string(AClient) + ", Schritt " + std::to_string(AStep);
}

// The order in which client AClient edits the shared rows (positions 0 .. kShared - 1).
std::vector<int> EditOrder(int AClient) {
  std::vector<int> order(kShared);
  for (int i = 0; i < kShared; ++i) order[i] = i;
  // The unsigned multiplication wraps, which is well defined, and spreads neighbouring client
  // numbers over distant seeds. The same client always gets the same order, and different clients
  // meet on the same rows at different times.
  std::mt19937 random(static_cast<unsigned>(AClient) * 2654435761u);
  std::shuffle(order.begin(), order.end(), random);
  return order;
}

std::string Iso(const TNewRow& ARow) {
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", ARow.Year, ARow.Month, ARow.Day);
  return date;
}

std::string AmountText(int64_t ACents) {
  // The sign is split off first, because for -50 cents the integer division gives 0 and would lose
  // it: the text is "-0.50". The two-digit padding turns 5 cents into "0.05".
  const int64_t a = ACents < 0 ? -ACents : ACents;
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", ACents < 0 ? "-" : "",
                static_cast<long long>(a / 100), static_cast<long long>(a % 100));
  return text;
}

// --- what a client reports ------------------------------------------------------------------

void SaveFigures(const TClientFigures& AFigures, const std::string& AFile) {
  std::ofstream out(AFile);
  // Seventeen significant digits let a double survive the way through text unchanged.
  out.precision(17);
  out << AFigures.Inserts << ' ' << AFigures.UpdateConflicts << ' ' << AFigures.LockConflicts << ' '
      << AFigures.OtherFailures << ' ' << AFigures.StartMs << ' ' << AFigures.EndMs << ' '
      << AFigures.CpuMs << '\n';
  // Each list is preceded by its length, which LoadFigures needs to know how many values to take.
  out << AFigures.InsertMs.size();
  for (double ms : AFigures.InsertMs) out << ' ' << ms;
  out << '\n' << AFigures.EditMs.size();
  for (double ms : AFigures.EditMs) out << ' ' << ms;
  out << '\n' << AFigures.Written.size();
  for (const auto& [id, count] : AFigures.Written) out << ' ' << id << ' ' << count;
  // The failure text comes last because it may contain blanks and is read as a line, not as a
  // token.
  out << '\n' << AFigures.FirstFailure << '\n';
}

bool LoadFigures(const std::string& AFile, TClientFigures& AFigures) {
  std::ifstream in(AFile);
  size_t n = 0;
  // A missing file or an incomplete first line fails here. The last value read, n, is already the
  // length of the insert list that follows.
  if (!(in >> AFigures.Inserts >> AFigures.UpdateConflicts >> AFigures.LockConflicts >>
        AFigures.OtherFailures >> AFigures.StartMs >> AFigures.EndMs >> AFigures.CpuMs >> n))
    return false;
  AFigures.InsertMs.resize(n);
  for (double& ms : AFigures.InsertMs) in >> ms;
  in >> n;
  AFigures.EditMs.resize(n);
  for (double& ms : AFigures.EditMs) in >> ms;
  in >> n;
  for (size_t i = 0; i < n; ++i) {
    long long id = 0;
    int count = 0;
    in >> id >> count;
    // Entries are added without clearing the map first, so pass a fresh TClientFigures.
    AFigures.Written[id] = count;
  }
  in >> std::ws;
  // If no failure was saved, skipping the white space reaches the end of the file and getline
  // fails. The end-of-file test in the return therefore still counts that as success.
  std::getline(in, AFigures.FirstFailure);
  return static_cast<bool>(in) || in.eof();
}

double NowMs() {
  return Ms(Clock::now().time_since_epoch());
}

// Tells the parent this client is ready and waits until the parent lets all clients go.
void WaitForStart() {
  // Descriptors 3 and 4 must be open when the process starts: 4 carries the ready signal to the
  // parent, and 3 is the read end on which the start is awaited.
  if (write(4, "r", 1) != 1) std::exit(1);
  close(4);
  char c;
  // Nothing needs to be sent: read returns 0 once every write end of the pipe is closed, which
  // releases the waiting clients together. A client that still held a write end itself would wait
  // forever.
  while (read(3, &c, 1) > 0) {
  }
  close(3);
}

// --- the data-object way --------------------------------------------------------------------

const char* const kDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Rows several users post and edit at once; the database assigns the key. -->
<DataObject MainTableAlias="m" MainTablePKName="Mu_ID" MainTablePKValueMode="SERIL">
  <Tables>
    <Table Name="MU_ROW" Alias="m" FieldPrefix="Mu"/>
  </Tables>
  <Fields>
    <Field TblAlias="m" Name="ID" DataType="Int" Caption="ID"/>
    <Field TblAlias="m" Name="Client" DataType="Int" Caption="Client"/>
    <Field TblAlias="m" Name="Seq" DataType="Int" Caption="Nr."/>
    <Field TblAlias="m" Name="Name" DataType="String" Width="100" Caption="Name"/>
    <Field TblAlias="m" Name="Note" DataType="String" Width="200" Caption="Notiz"/>
    <Field TblAlias="m" Name="Amount" DataType="Money" Caption="Betrag"/>
    <Field TblAlias="m" Name="Qty" DataType="Int" Caption="Menge"/>
    <Field TblAlias="m" Name="Created" DataType="Date" Caption="Angelegt"/>
    <Field TblAlias="m" Name="Counter" DataType="Int" Caption="Zähler"/>
  </Fields>
  <Views>
    <View Name="Main">
      <Fields>
        <Field TblFieldAlias="Mu_ID"/>
        <Field TblFieldAlias="Mu_Client"/>
        <Field TblFieldAlias="Mu_Seq"/>
        <Field TblFieldAlias="Mu_Name"/>
        <Field TblFieldAlias="Mu_Note"/>
        <Field TblFieldAlias="Mu_Amount"/>
        <Field TblFieldAlias="Mu_Qty"/>
        <Field TblFieldAlias="Mu_Created"/>
        <Field TblFieldAlias="Mu_Counter"/>
      </Fields>
    </View>
  </Views>
</DataObject>
)";

std::string SelectByKey(const std::string& AFolder) {
  TqelDataObjectDefinition def;
  // The definition file must already be in the folder. The question mark is passed as the key
  // value, so the statement the definition builds carries the marker where the key belongs.
  def.InitDefinition("muDORow", AFolder + "/Config/DOD/muDORow.dod");
  def.FilterAdd(def.FilterBuild(def.MainTablePKName(), Variant(std::string("?"))));
  return def.SQLSelect();
}

// Adds no behaviour of its own: the constructors are inherited, and what is loaded and posted
// comes from the base class and the definition.
class TmuDORow : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  using TqelDataObject::TqelDataObject;
};

std::unique_ptr<TqelDALConnection> LibraryConnection(const std::string& AServer,
                                                     const std::string& ADatabase,
                                                     const std::string& APGHost) {
  std::unique_ptr<TqelDALConnection> c;
  // Any server other than "fb" is treated as PostgreSQL.
  if (AServer == "fb") {
    c = TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
    c->Parameters().SetValues("User_Name", "SYSDBA");
    c->Parameters().SetValues("SQLDialect", "3");
    c->Parameters().SetValues("DBMS", "Firebird");
  } else {
    c = TqelDALConnection::Create<TqelDALConnectionPG>(nullptr);
    c->Parameters().SetValues("Host", APGHost);
    c->Parameters().SetValues("User_Name", "postgres");
  }
  c->Parameters().SetValues("Database", ADatabase);
  // With the update check on, a post to a row changed since its load is reported as a conflict,
  // which RunDataObjectClient counts.
  c->Parameters().SetValues("UpdateCheck", "True");
  c->Parameters().SetValues("LockTimeout", std::to_string(kLockTimeout));
  // The parameters are complete before Setup and Open, so the connection starts with them in
  // effect.
  c->Setup();
  c->Open();
  return c;
}

// The ids of the shared rows of the way with base ABase, in their order.
std::vector<long long> SharedIds(TqelDALConnection& AConnection, int ABase) {
  std::unique_ptr<TqelDALQuery> q = AConnection.DAOQueryCreate();
  // Ordering by SEQ gives each client the same list, so a position from EditOrder means the same
  // row for all of them. At least kShared rows must exist for the base.
  q->SetSQL("select ID from MU_ROW where CLIENT = " + std::to_string(ABase) + " order by SEQ");
  q->Open();
  std::vector<long long> ids;
  for (TDataSet& ds = q->DataSet(); !ds.Eof(); ds.Next())
    ids.push_back(ds.Fields()[0]->Value().AsInt64());
  q->Close();
  return ids;
}

TClientFigures RunDataObjectClient(const std::string& AServer, int AClient,
                                   const std::string& AFolder, const std::string& ADatabase,
                                   const std::string& APGHost) {
  // The provider and its configuration path are in place before the data object is created, since
  // its definition is looked up below that path.
  RegisterAppServiceProvider(std::make_unique<TqelAppServiceProvider>());
  AppServiceProvider()->SetCfgPath(AFolder + "/Config");
  std::unique_ptr<TqelDALConnection> c = LibraryConnection(AServer, ADatabase, APGHost);
  const std::vector<long long> shared = SharedIds(*c, kBaseDO);
  std::unique_ptr<TmuDORow> o = TqelDataObject::Create<TmuDORow>(*c);
  // A key that does not exist: the first Insert then finds the query open and does not load
  // every row first.
  o->Fetch(Variant(int32_t{0}), true);
  // The client number in the CLIENT column includes the base, so new rows of the different ways
  // stay apart from each other and from the shared rows.
  const int client = kBaseDO + AClient;
  TClientFigures f;
  // Reserving here keeps the vectors from growing while the posts run.
  f.InsertMs.reserve(kInserts);
  f.EditMs.reserve(kShared);
  // Connecting, reading the ids and the first fetch are done by now, so they fall outside the
  // measured span.
  WaitForStart();
  f.StartMs = NowMs();
  // CpuMs holds the starting value for now; after the last edit it is replaced by the difference.
  f.CpuMs = qel_bench::CpuMs();
  for (int seq = 1; seq <= kInserts; ++seq) {
    const TNewRow row = NewRow(client, seq);
    o->Insert();
    o->FieldByName("Mu_Client").SetValue(Variant(int32_t{client}));
    o->FieldByName("Mu_Seq").SetValue(Variant(int32_t{seq}));
    o->FieldByName("Mu_Name").SetValue(Variant(row.Name));
    if (!row.Note.empty()) o->FieldByName("Mu_Note").SetValue(Variant(row.Note));
    // The currency value counts ten-thousandths, so cents are multiplied by 100: 1532922 cents
    // become 153292200, which is 15329.22.
    o->FieldByName("Mu_Amount").SetValue(Variant(Currency{row.Cents * 100}));
    o->FieldByName("Mu_Qty").SetValue(Variant(int32_t{row.Qty}));
    o->FieldByName("Mu_Created")
        .SetValue(Variant::FromDateTime(EncodeDate(row.Year, row.Month, row.Day)));
    o->FieldByName("Mu_Counter").SetValue(Variant(int32_t{0}));
    // Only the post is timed here. Filling the fields still counts towards the client's processor
    // time and its total span.
    const auto start = Clock::now();
    const bool posted = o->Post();
    f.InsertMs.push_back(Ms(Clock::now() - start));
    // A new row that is not written would spoil the comparison, so the process ends. Exceptions
    // from this post are not caught here either, in contrast to the edits below.
    if (!posted) {
      std::fprintf(stderr, "client %d: the post of new row %d wrote nothing\n", client, seq);
      std::exit(1);
    }
    ++f.Inserts;
  }
  int step = 0;
  for (int position : EditOrder(client)) {
    const long long id = shared[static_cast<size_t>(position)];
    // Loads the current row right before the edit. Between this load and the post another client
    // may change it, and that window is what produces update conflicts.
    o->Fetch(Variant(static_cast<int64_t>(id)), false);
    const int loaded = o->FieldByName("Mu_Counter").Value().AsInteger();
    o->Edit();
    o->FieldByName("Mu_Counter").SetValue(Variant(int32_t{loaded + 1}));
    o->FieldByName("Mu_Note").SetValue(Variant(EditNote(client, ++step)));
    const auto start = Clock::now();
    try {
      // A post that returns false counts neither as written nor as a conflict, though its time is
      // still recorded.
      if (o->Post()) ++f.Written[id];
      f.EditMs.push_back(Ms(Clock::now() - start));
    } catch (const EqelDOUpdateConflict&) {
      // Each outcome stores exactly one time, so EditMs has one entry per edit, conflicts and
      // failures included. The handlers for the two conflicts stand before the general one because
      // they are tried in order.
      f.EditMs.push_back(Ms(Clock::now() - start));
      ++f.UpdateConflicts;
    } catch (const EqelDALLockConflict&) {
      f.EditMs.push_back(Ms(Clock::now() - start));
      ++f.LockConflicts;
    } catch (const Exception& e) {
      // Any other failure the post reported.
      f.EditMs.push_back(Ms(Clock::now() - start));
      // Only the first message is kept; the later ones are just counted.
      if (f.FirstFailure.empty()) f.FirstFailure = std::string(e.ClassName()) + ": " + e.Message();
      ++f.OtherFailures;
    }
  }
  f.EndMs = NowMs();
  f.CpuMs = qel_bench::CpuMs() - f.CpuMs;
  // The data object was created on this connection, so it is released before the connection
  // closes.
  o.reset();
  c->Close();
  return f;
}

// --- the bare Firebird client ---------------------------------------------------------------

// The bare Firebird client. With a select by key (ASelectByKey not empty) every post also reads
// the written row back in its transaction, as the data object does.
class TFbClient {
 public:
  // FStatus throws an FbException when a call fails, so the calls here need no checks of their
  // own. An empty ASelectByKey leaves FSelect null, and Insert and Update then skip the read-back.
  TFbClient(const std::string& ADatabase, const std::string& ASelectByKey)
      : FStatus(qel::ibx::Master()->getStatus()) {
    fb::IMaster* master = qel::ibx::Master();
    fb::IUtil* util = master->getUtilInterface();
    fb::IXpbBuilder* dpb = util->getXpbBuilder(&FStatus, fb::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&FStatus, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&FStatus, isc_dpb_lc_ctype, "UTF8");
    FAtt = master->getDispatcher()->attachDatabase(
        &FStatus, ADatabase.c_str(), dpb->getBufferLength(&FStatus), dpb->getBuffer(&FStatus));
    // The attach call reads the builder's buffer, so the builder is disposed of only after it.
    dpb->dispose();
    // Loads in a read-only read-committed transaction that stays open: it sees every commit.
    FReadTra = StartTransaction(true);
    FInsert = Prepare(
        "insert into MU_ROW (CLIENT, SEQ, NAME, NOTE, AMOUNT, QTY, CREATED, COUNTER) "
        "values (?, ?, ?, ?, ?, ?, ?, 0) returning ID");
    FLoad = Prepare("select COUNTER from MU_ROW where ID = ?");
    // The condition on COUNTER is the update check: if another client has committed an edit since
    // the load, no row matches and the statement changes nothing, without an error.
    FUpdate = Prepare("update MU_ROW set COUNTER = ?, NOTE = ? where ID = ? and COUNTER = ?");
    // The message layouts are fetched once and reused for each execution. Each of these calls
    // hands over a reference, which the destructor releases.
    FInsertIn = FInsert->getInputMetadata(&FStatus);
    FInsertOut = FInsert->getOutputMetadata(&FStatus);
    FLoadIn = FLoad->getInputMetadata(&FStatus);
    FLoadOut = FLoad->getOutputMetadata(&FStatus);
    FUpdateIn = FUpdate->getInputMetadata(&FStatus);
    if (!ASelectByKey.empty()) {
      FSelect = Prepare(ASelectByKey.c_str());
      FSelectIn = FSelect->getInputMetadata(&FStatus);
      FSelectOut = FSelect->getOutputMetadata(&FStatus);
      // The column list is derived from the same metadata that lays out the output buffer, so
      // ReadBack can decode each fetched row with it.
      FSelectColumns = RawColumns(FSelectOut);
    }
  }
  ~TFbClient() {
    // The three select members are null when no read-back was asked for, hence the tests. The
    // order is metadata, statements, transaction, attachment: whatever depends on the attachment
    // goes before it.
    for (fb::IMessageMetadata* m :
         {FInsertIn, FInsertOut, FLoadIn, FLoadOut, FUpdateIn, FSelectIn, FSelectOut})
      if (m) m->release();
    for (fb::IStatement* s : {FInsert, FLoad, FUpdate, FSelect})
      if (s) s->free(&FStatus);
    FReadTra->commit(&FStatus);
    FAtt->detach(&FStatus);
  }

  // The ids of the shared rows of the way with base ABase, in their order.
  std::vector<long long> SharedIds(int ABase) {
    std::vector<TRawColumn> columns;
    std::vector<TRawRow> rows;
    RawFetch(FAtt, FReadTra,
             "select ID from MU_ROW where CLIENT = " + std::to_string(ABase) + " order by SEQ",
             columns, [&](const unsigned char* ABuffer) { RawDecodeRow(ABuffer, columns, rows); });
    std::vector<long long> ids;
    // The get requires that the ID was decoded as a 64-bit integer.
    for (const TRawRow& row : rows) ids.push_back(std::get<int64_t>(row[0]));
    return ids;
  }

  // Read committed, record versions, waiting at most the lock timeout (what the library's
  // connection uses for its transactions).
  fb::ITransaction* StartTransaction(bool AReadOnly) {
    fb::IXpbBuilder* tpb = qel::ibx::Master()->getUtilInterface()->getXpbBuilder(
        &FStatus, fb::IXpbBuilder::TPB, nullptr, 0);
    // The caller owns the returned transaction and must end it with commit or rollback.
    tpb->insertTag(&FStatus, AReadOnly ? isc_tpb_read : isc_tpb_write);
    tpb->insertTag(&FStatus, isc_tpb_read_committed);
    // With record versions a reader gets the last committed version of a row instead of waiting
    // for a writer.
    tpb->insertTag(&FStatus, isc_tpb_rec_version);
    tpb->insertTag(&FStatus, isc_tpb_wait);
    // The timeout goes with the wait option above: an update blocked by another transaction waits
    // up to kLockTimeout seconds and then fails with a lock error, which FbLockConflict
    // recognizes.
    tpb->insertInt(&FStatus, isc_tpb_lock_timeout, kLockTimeout);
    fb::ITransaction* tra =
        FAtt->startTransaction(&FStatus, tpb->getBufferLength(&FStatus), tpb->getBuffer(&FStatus));
    tpb->dispose();
    return tra;
  }

  // Inserts a new row in a transaction of its own; returns its key.
  long long Insert(int AClient, int ASeq, const TNewRow& ARow) {
    // The buffer is one message laid out by the metadata: each parameter has a value offset and a
    // null-flag offset. The indexes 0 to 6 follow the question marks of the insert.
    std::vector<unsigned char> in(FInsertIn->getMessageLength(&FStatus));
    SetInt(FInsertIn, in, 0, AClient);
    SetInt(FInsertIn, in, 1, ASeq);
    SetText(FInsertIn, in, 2, ARow.Name, false);
    SetText(FInsertIn, in, 3, ARow.Note, ARow.Note.empty());
    // The amount is passed as its unscaled integer, so -15329.22 goes in as -1532922.
    SetInt(FInsertIn, in, 4, ARow.Cents);
    SetInt(FInsertIn, in, 5, ARow.Qty);
    // The offset converts the day number of EncodeDate to the one the server stores for a DATE.
    SetInt(FInsertIn, in, 6,
           static_cast<int>(EncodeDate(ARow.Year, ARow.Month, ARow.Day)) + kDateOffset);
    std::vector<unsigned char> out(FInsertOut->getMessageLength(&FStatus));
    fb::ITransaction* tra = StartTransaction(false);
    try {
      FInsert->execute(&FStatus, tra, FInsertIn, in.data(), FInsertOut, out.data());
      // The read-back runs in the same transaction before the commit, where the new row is already
      // visible. Its key comes from the returning clause.
      if (FSelect) ReadBack(tra, GetInt(FInsertOut, out, 0));
      tra->commit(&FStatus);
    } catch (...) {
      // A failure in the insert, the read-back or the commit ends the transaction here before it
      // is passed on, so no open transaction keeps its locks.
      tra->rollback(&FStatus);
      throw;
    }
    // The key is taken from the local output buffer, which stays valid after the commit.
    return GetInt(FInsertOut, out, 0);
  }

  int LoadCounter(long long AId) {
    std::vector<unsigned char> in(FLoadIn->getMessageLength(&FStatus));
    SetInt(FLoadIn, in, 0, AId);
    std::vector<unsigned char> out(FLoadOut->getMessageLength(&FStatus));
    // Uses the long-lived read transaction, so a load costs no transaction start. Being read
    // committed, it still sees edits other clients committed a moment ago.
    fb::IResultSet* rs = FLoad->openCursor(&FStatus, FReadTra, FLoadIn, in.data(), FLoadOut, 0);
    // One fetch is enough, since the select goes by key.
    const bool found = rs->fetchNext(&FStatus, out.data()) == fb::IStatus::RESULT_OK;
    rs->close(&FStatus);
    if (!found) {
      std::fprintf(stderr, "bare client: shared row %lld is missing\n", AId);
      std::exit(1);
    }
    return static_cast<int>(GetInt(FLoadOut, out, 0));
  }

  // The checked update in a transaction of its own: the rows it changed (0: the counter is no
  // longer the loaded one). Failures roll back and propagate.
  unsigned Update(long long AId, int ALoaded, const std::string& ANote) {
    std::vector<unsigned char> in(FUpdateIn->getMessageLength(&FStatus));
    // With a loaded counter of 3 this writes 4 on the condition that the row still holds 3. If
    // another client has already committed 4, the count of changed rows is 0 and the caller
    // records an update conflict.
    SetInt(FUpdateIn, in, 0, ALoaded + 1);
    SetText(FUpdateIn, in, 1, ANote, false);
    SetInt(FUpdateIn, in, 2, AId);
    SetInt(FUpdateIn, in, 3, ALoaded);
    fb::ITransaction* tra = StartTransaction(false);
    try {
      FUpdate->execute(&FStatus, tra, FUpdateIn, in.data(), nullptr, nullptr);
      // The count is taken before the read-back and the commit, while it still belongs to this
      // execution.
      const unsigned changed = static_cast<unsigned>(FUpdate->getAffectedRecords(&FStatus));
      // Without a changed row there is nothing of this client's to read back, so the select is
      // skipped. The transaction is committed in both cases.
      if (FSelect && changed == 1) ReadBack(tra, AId);
      tra->commit(&FStatus);
      return changed;
    } catch (...) {
      tra->rollback(&FStatus);
      throw;
    }
  }

 private:
  // The select by key in the post's transaction: the row as stored, every column decoded.
  void ReadBack(fb::ITransaction* ATra, long long AId) {
    std::vector<unsigned char> in(FSelectIn->getMessageLength(&FStatus));
    SetInt(FSelectIn, in, 0, AId);
    std::vector<unsigned char> out(FSelectOut->getMessageLength(&FStatus));
    std::vector<TRawRow> rows;
    fb::IResultSet* rs = FSelect->openCursor(&FStatus, ATra, FSelectIn, in.data(), FSelectOut, 0);
    // Fetching until no row is left, rather than just once, lets the check below find out whether
    // the key matched exactly one row.
    while (rs->fetchNext(&FStatus, out.data()) == fb::IStatus::RESULT_OK)
      RawDecodeRow(out.data(), FSelectColumns, rows);
    rs->close(&FStatus);
    if (rows.size() != 1 || rows[0].size() != FSelectColumns.size()) {
      std::fprintf(stderr, "bare client: the select by key found %zu rows for %lld\n", rows.size(),
                   AId);
      std::exit(1);
    }
  }

  fb::IStatement* Prepare(const char* ASQL) {
    // A statement belongs to the attachment and outlives the transaction it was prepared in, so a
    // short read-only one is enough and can be committed right away.
    fb::ITransaction* tra = StartTransaction(true);
    fb::IStatement* s =
        FAtt->prepare(&FStatus, tra, 0, ASQL, 3, fb::IStatement::PREPARE_PREFETCH_METADATA);
    tra->commit(&FStatus);
    return s;
  }
  // The flag is a 16-bit value, -1 for null and 0 for a value. It is copied with memcpy because
  // the offset gives no typed pointer into the byte buffer.
  void SetNull(fb::IMessageMetadata* AMeta, std::vector<unsigned char>& ABuffer, unsigned AIndex,
               bool ANull) {
    const short flag = ANull ? -1 : 0;
    std::memcpy(ABuffer.data() + AMeta->getNullOffset(&FStatus, AIndex), &flag, sizeof flag);
  }
  // An integer into a SMALLINT, INTEGER, BIGINT, scaled NUMERIC (already scaled) or DATE.
  void SetInt(fb::IMessageMetadata* AMeta, std::vector<unsigned char>& ABuffer, unsigned AIndex,
              int64_t AValue) {
    SetNull(AMeta, ABuffer, AIndex, false);
    unsigned char* p = ABuffer.data() + AMeta->getOffset(&FStatus, AIndex);
    // The lowest bit of a type code says that the value may be null, so it is masked out: 496 and
    // 497 both mean SQL_LONG.
    switch (AMeta->getType(&FStatus, AIndex) & ~1u) {
      case SQL_INT64: {
        std::memcpy(p, &AValue, 8);
        break;
      }
      case SQL_LONG:
      case SQL_TYPE_DATE: {
        // INTEGER and DATE take four bytes, so the value is narrowed and must fit 32 bits.
        const int32_t v = static_cast<int32_t>(AValue);
        std::memcpy(p, &v, 4);
        break;
      }
      default:
        std::fprintf(stderr, "bare client: parameter %u is no integer\n", AIndex);
        std::exit(1);
    }
  }
  // Writes the VARCHAR layout: a two-byte length followed by the bytes, without a terminator. The
  // length counts bytes, so an "ö" in UTF-8 counts as two. The text must fit the parameter, as its
  // length is not checked here. For null only the flag is set.
  void SetText(fb::IMessageMetadata* AMeta, std::vector<unsigned char>& ABuffer, unsigned AIndex,
               const std::string& AValue, bool ANull) {
    SetNull(AMeta, ABuffer, AIndex, ANull);
    if (ANull) return;
    const unsigned short length = static_cast<unsigned short>(AValue.size());
    unsigned char* p = ABuffer.data() + AMeta->getOffset(&FStatus, AIndex);
    std::memcpy(p, &length, sizeof length);
    std::memcpy(p + 2, AValue.data(), AValue.size());
  }
  int64_t GetInt(fb::IMessageMetadata* AMeta, const std::vector<unsigned char>& ABuffer,
                 unsigned AIndex) {
    const unsigned char* p = ABuffer.data() + AMeta->getOffset(&FStatus, AIndex);
    // The type decides the width: eight bytes for BIGINT, otherwise four. The null flag is not
    // looked at, so this is for columns that hold a value, such as the key and the counter.
    if ((AMeta->getType(&FStatus, AIndex) & ~1u) == SQL_INT64) {
      int64_t v;
      std::memcpy(&v, p, 8);
      return v;
    }
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }

  // One status object serves all calls of this client, so an instance belongs to a single thread.
  fb::ThrowStatusWrapper FStatus;
  fb::IAttachment* FAtt = nullptr;
  fb::ITransaction* FReadTra = nullptr;
  fb::IStatement *FInsert = nullptr, *FLoad = nullptr, *FUpdate = nullptr, *FSelect = nullptr;
  fb::IMessageMetadata *FInsertIn = nullptr, *FInsertOut = nullptr, *FLoadIn = nullptr,
                       *FLoadOut = nullptr, *FUpdateIn = nullptr, *FSelectIn = nullptr,
                       *FSelectOut = nullptr;
  std::vector<TRawColumn> FSelectColumns;
};

std::string FbErrorText(const fb::FbException& AError) {
  char text[1024];
  // A text longer than the buffer is cut off to fit.
  qel::ibx::Master()->getUtilInterface()->formatStatus(text, sizeof text, AError.getStatus());
  return text;
}

// Whether the engine refused the statement because another transaction holds or changed the row.
bool FbLockConflict(const fb::FbException& AError) {
  // The status vector is a run of entries, each starting with a tag, and it ends at a tag the loop
  // does not list. The whole run is searched because the decisive code may follow a more general
  // one.
  const intptr_t* v = AError.getStatus()->getErrors();
  while (v[0] == isc_arg_gds || v[0] == isc_arg_string || v[0] == isc_arg_number ||
         v[0] == isc_arg_interpreted || v[0] == isc_arg_sql_state || v[0] == isc_arg_cstring) {
    if (v[0] == isc_arg_gds &&
        (v[1] == isc_deadlock || v[1] == isc_update_conflict || v[1] == isc_lock_conflict ||
         v[1] == isc_lock_timeout || v[1] == isc_concurrent_transaction))
      return true;
    // Most entries are a tag and one value; a counted string has a length and a pointer after its
    // tag. A wrong step would read a value as a tag.
    v += v[0] == isc_arg_cstring ? 3 : 2;
  }
  return false;
}

// ASelectByKey empty: the write alone; else the write and the read-back of the row.
TClientFigures RunBareFbClient(int AClient, const std::string& ADatabase,
                               const std::string& ASelectByKey) {
  TClientFigures f;
  // The presence of the select decides the way, and with it which shared rows and client numbers
  // are used, so the two bare ways never touch each other's rows.
  const int base = ASelectByKey.empty() ? kBaseBare : kBaseSame;
  const int client = base + AClient;
  // The outer handler covers connecting, inserting and loading, where a failure ends the process.
  // Failures of an edit are caught further inside and counted.
  try {
    TFbClient db(ADatabase, ASelectByKey);
    const std::vector<long long> shared = db.SharedIds(base);
    f.InsertMs.reserve(kInserts);
    f.EditMs.reserve(kShared);
    WaitForStart();
    f.StartMs = NowMs();
    f.CpuMs = qel_bench::CpuMs();
    for (int seq = 1; seq <= kInserts; ++seq) {
      const TNewRow row = NewRow(client, seq);
      // The timed span runs from filling the message to the commit, read-back included if there is
      // one.
      const auto start = Clock::now();
      db.Insert(client, seq, row);
      f.InsertMs.push_back(Ms(Clock::now() - start));
      ++f.Inserts;
    }
    int step = 0;
    for (int position : EditOrder(client)) {
      const long long id = shared[static_cast<size_t>(position)];
      const int loaded = db.LoadCounter(id);
      // The note is composed before the clock starts, so it is not part of the edit time.
      const std::string note = EditNote(client, ++step);
      const auto start = Clock::now();
      try {
        // One changed row is a written edit; none means the counter moved on since the load.
        // Neither case raises an exception.
        if (db.Update(id, loaded, note) == 1)
          ++f.Written[id];
        else
          ++f.UpdateConflicts;
      } catch (const fb::FbException& e) {
        if (FbLockConflict(e)) {
          ++f.LockConflicts;
        } else {
          if (f.FirstFailure.empty()) f.FirstFailure = FbErrorText(e);
          ++f.OtherFailures;
        }
      }
      // Placed after the handler, so written edits, conflicts and failures each add one time.
      f.EditMs.push_back(Ms(Clock::now() - start));
    }
    f.EndMs = NowMs();
    f.CpuMs = qel_bench::CpuMs() - f.CpuMs;
  } catch (const fb::FbException& e) {
    std::fprintf(stderr, "bare client %d: %s\n", client, FbErrorText(e).c_str());
    std::exit(1);
  }
  return f;
}

// --- the bare PostgreSQL client -------------------------------------------------------------

PGconn* PgConnect(const std::string& AHost, const std::string& ADatabase) {
  // The two arrays run in parallel and end with a null entry. An empty host makes libpq fall back
  // to its default. The caller closes the returned connection with PQfinish.
  const char* keys[] = {"host", "user", "dbname", "client_encoding", nullptr};
  const char* values[] = {AHost.c_str(), "postgres", ADatabase.c_str(), "UTF8", nullptr};
  PGconn* c = PQconnectdbParams(keys, values, 0);
  if (PQstatus(c) != CONNECTION_OK) {
    std::fprintf(stderr, "connect: %s", PQerrorMessage(c));
    std::exit(1);
  }
  return c;
}

void PgRun(PGconn* AConn, const std::string& ASQL) {
  PGresult* r = PQexec(AConn, ASQL.c_str());
  // Both result kinds count as success, so statements with and without rows can be run. The rows
  // themselves are dropped.
  if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "%s: %s", ASQL.substr(0, 60).c_str(), PQresultErrorMessage(r));
    std::exit(1);
  }
  PQclear(r);
}

void PgPrepare(PGconn* AConn, const char* AName, const char* ASQL) {
  // No parameter types are given, so the server infers them from the statement, which is why the
  // values can be passed as text. The name stays usable for as long as the connection lives.
  PGresult* r = PQprepare(AConn, AName, ASQL, 0, nullptr);
  if (PQresultStatus(r) != PGRES_COMMAND_OK) {
    std::fprintf(stderr, "prepare %s: %s", AName, PQresultErrorMessage(r));
    std::exit(1);
  }
  PQclear(r);
}

// The select by key with libpq's parameter marker for the key.
std::string PgSelectByKey(std::string ASelect) {
  // Each marker becomes the same first parameter: "ID = ?" turns into "ID = $1". The search goes
  // on at the replaced spot, which no longer contains a question mark, so the loop ends. The
  // select must not use that character for anything else.
  for (size_t pos = ASelect.find('?'); pos != std::string::npos; pos = ASelect.find('?', pos))
    ASelect.replace(pos, 1, "$1");
  return ASelect;
}

// Runs the prepared select by key "sel" in the open transaction and reads every column of the
// row as text (null: empty).
void PgReadBack(PGconn* AConn, const std::string& AId) {
  const char* params[] = {AId.c_str()};
  PGresult* r = PQexecPrepared(AConn, "sel", 1, params, nullptr, nullptr, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1) {
    std::fprintf(stderr, "bare client: the select by key %s: %d rows %s", AId.c_str(), PQntuples(r),
                 PQresultErrorMessage(r));
    std::exit(1);
  }
  // The strings are built only so that reading the columns costs what it costs a real client; they
  // are dropped on return.
  std::vector<std::string> row;
  row.reserve(static_cast<size_t>(PQnfields(r)));
  for (int i = 0; i < PQnfields(r); ++i)
    row.emplace_back(PQgetvalue(r, 0, i), static_cast<size_t>(PQgetlength(r, 0, i)));
  PQclear(r);
}

// Without a select by key every post is one statement, which the server runs as a transaction
// of its own: what a careful client sends, one round trip per post. With it (ASelectByKey, the
// data object's work) a post is begin, the write, the select of the written row by its key and
// commit.
TClientFigures RunBarePgClient(int AClient, const std::string& AHost, const std::string& ADatabase,
                               const std::string& ASelectByKey) {
  const bool same = !ASelectByKey.empty();
  PGconn* c = PgConnect(AHost, ADatabase);
  // Set for the session, so it holds for each later statement: one that waits longer than 3
  // seconds for a lock fails with SQLSTATE 55P03.
  PgRun(c, "set lock_timeout = '" + std::to_string(kLockTimeout) + "s'");
  // The four names are used again below: "ins", "load" and "upd" here, and "sel" by PgReadBack.
  // Preparing them before the start keeps parsing out of the measured posts.
  PgPrepare(c, "ins",
            "insert into MU_ROW (CLIENT, SEQ, NAME, NOTE, AMOUNT, QTY, CREATED, COUNTER) "
            "values ($1, $2, $3, $4, $5, $6, $7, 0) returning ID");
  PgPrepare(c, "load", "select COUNTER from MU_ROW where ID = $1");
  PgPrepare(c, "upd", "update MU_ROW set COUNTER = $1, NOTE = $2 where ID = $3 and COUNTER = $4");
  if (same) PgPrepare(c, "sel", PgSelectByKey(ASelectByKey).c_str());
  const int base = same ? kBaseSame : kBaseBare;
  std::vector<long long> shared;
  {
    PGresult* r = PQexec(
        c,
        ("select ID from MU_ROW where CLIENT = " + std::to_string(base) + " order by SEQ").c_str());
    for (int i = 0; i < PQntuples(r); ++i) shared.push_back(std::atoll(PQgetvalue(r, i, 0)));
    PQclear(r);
  }
  const int client = base + AClient;
  TClientFigures f;
  f.InsertMs.reserve(kInserts);
  f.EditMs.reserve(kShared);
  WaitForStart();
  f.StartMs = NowMs();
  f.CpuMs = qel_bench::CpuMs();
  for (int seq = 1; seq <= kInserts; ++seq) {
    const TNewRow row = NewRow(client, seq);
    // The order follows $1 to $7. The array must outlive the call, because params only points into
    // its strings.
    const std::string values[] = {
        std::to_string(client), std::to_string(seq),     row.Name, row.Note,
        AmountText(row.Cents),  std::to_string(row.Qty), Iso(row)};
    const char* params[7];
    for (int i = 0; i < 7; ++i) params[i] = values[i].c_str();
    // A null pointer is how libpq passes SQL null; an empty string would be stored as an empty
    // text.
    if (row.Note.empty()) params[3] = nullptr;
    const auto start = Clock::now();
    // Begin, read-back and commit lie inside the timed span, since they are part of what a post
    // costs in this way.
    if (same) PgRun(c, "begin");
    PGresult* r = PQexecPrepared(c, "ins", 7, params, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    if (!ok) {
      std::fprintf(stderr, "bare client %d: insert: %s", client, PQresultErrorMessage(r));
      std::exit(1);
    }
    if (same) {
      // The value is the key from the returning clause and points into the result, so r is cleared
      // only after this.
      PgReadBack(c, PQgetvalue(r, 0, 0));
      PgRun(c, "commit");
    }
    f.InsertMs.push_back(Ms(Clock::now() - start));
    PQclear(r);
    ++f.Inserts;
  }
  int step = 0;
  for (int position : EditOrder(client)) {
    const long long id = shared[static_cast<size_t>(position)];
    const std::string idText = std::to_string(id);
    const char* loadParams[] = {idText.c_str()};
    PGresult* r = PQexecPrepared(c, "load", 1, loadParams, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1) {
      std::fprintf(stderr, "bare client %d: shared row %lld is missing\n", client, id);
      std::exit(1);
    }
    // The loaded counter goes back to the server twice: plus one as the new value, and unchanged
    // in the condition that checks for edits by others.
    const int loaded = std::atoi(PQgetvalue(r, 0, 0));
    PQclear(r);
    // The order follows $1 to $4: new counter, note, key, loaded counter.
    const std::string values[] = {std::to_string(loaded + 1), EditNote(client, ++step), idText,
                                  std::to_string(loaded)};
    const char* params[4];
    for (int i = 0; i < 4; ++i) params[i] = values[i].c_str();
    const auto start = Clock::now();
    if (same) PgRun(c, "begin");
    r = PQexecPrepared(c, "upd", 4, params, nullptr, nullptr, 0);
    if (PQresultStatus(r) == PGRES_COMMAND_OK) {
      // libpq gives the number of changed rows as text. "0" means the counter no longer matched,
      // which is an update conflict and not an error.
      const bool written = std::string(PQcmdTuples(r)) == "1";
      if (same) {
        if (written) PgReadBack(c, idText);
        // Needed even when nothing was changed, because the transaction opened above would
        // otherwise stay open into the next load.
        PgRun(c, "commit");
      }
      f.EditMs.push_back(Ms(Clock::now() - start));
      if (written)
        ++f.Written[id];
      else
        ++f.UpdateConflicts;
    } else {
      // After an error the server refuses further statements in the transaction until it is rolled
      // back. Without an explicit begin, the failed statement has already been undone on its own.
      if (same) PgRun(c, "rollback");
      f.EditMs.push_back(Ms(Clock::now() - start));
      // The field is null if the error did not come from the server, for instance after a lost
      // connection; the empty code then counts as another failure. The result r is still valid
      // although the rollback ran in between.
      const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
      const std::string code = state ? state : "";
      // lock_not_available (the lock timeout), serialization_failure, deadlock_detected
      if (code == "55P03" || code == "40001" || code == "40P01") {
        ++f.LockConflicts;
      } else {
        if (f.FirstFailure.empty()) f.FirstFailure = PQresultErrorMessage(r);
        ++f.OtherFailures;
      }
    }
    PQclear(r);
  }
  f.EndMs = NowMs();
  f.CpuMs = qel_bench::CpuMs() - f.CpuMs;
  PQfinish(c);
  return f;
}

int RunClient(int argc, char** argv) {
  // Seven entries are the program name, the word "client" and the five required arguments; the
  // host is an optional eighth.
  if (argc < 7) {
    std::fprintf(stderr,
                 "usage: %s client fb|pg do|bare|same <number> <folder> <database> [<host>]\n",
                 argv[0]);
    return 2;
  }
  const std::string server = argv[2], way = argv[3], folder = argv[5], database = argv[6];
  const std::string host = argc > 7 ? argv[7] : "";
  const int number = std::atoi(argv[4]);
  TClientFigures f;
  // The same work: the select the data object runs to read the written row back.
  const std::string selectByKey = way == "same" ? SelectByKey(folder) : std::string();
  // The data-object way is tested first because it handles both servers itself, through
  // LibraryConnection. The bare ways need a different client per server.
  if (way == "do")
    f = RunDataObjectClient(server, number, folder, database, host);
  else if (server == "fb")
    f = RunBareFbClient(number, database, selectByKey);
  else
    f = RunBarePgClient(number, host, database, selectByKey);
  // The name tells the runs apart: client 3 of the way "same" on PostgreSQL writes "pg-same-3.txt"
  // to the folder, in the format LoadFigures reads.
  SaveFigures(f, folder + "/" + server + "-" + way + "-" + std::to_string(number) + ".txt");
  return 0;
}

}  // namespace qel_mubench

using qel_mubench::TmuDORow;
// The macro stands at global scope, outside the namespace of the class, and takes the bare class
// name; the using declaration makes that name visible here.
QEL_DEFINE_CLASS(TmuDORow, TqelDataObject, TqelDataObjectClass, TqelDataObject::Make<TmuDORow>)
