/*
 * Attaches, creates, closes and drops Firebird databases, and starts and ends the transactions
 * that run on them. Connect parameters or create clauses are turned into a parameter block, the
 * block is handed to the engine, and the resulting attachment handle decides whether the database
 * counts as connected. Databases, transactions and client objects hold plain pointers to each
 * other, so whichever goes first has to tell the others. Ending work follows a fixed order:
 * clients let go of their cursors, transactions end, statements are freed, and the attachment goes
 * last. Engine calls mostly run inside Guard, and a handle is cleared only after the engine has
 * reported success.
 */
#include "platform/ibx/IBDatabase.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "platform/ibx/IBClient.h"
#include "platform/ibx/IBSignals.h"

using namespace qel::ibx;

namespace {

// The character set of every connection: texts of this library are UTF-8.
constexpr const char* kConnectionCharSet = "UTF8";

// Removes each occurrence of the pointer and keeps the order of the rest; an absent item leaves
// the list as it was. The object itself is not deleted, since these lists only borrow.
template <class T>
void RemoveFrom(std::vector<T*>& AList, T* AItem) {
  AList.erase(std::remove(AList.begin(), AList.end(), AItem), AList.end());
}

// The clauses of a create-database statement, read from the clause lines of Params.
struct TCreateClauses {
  // An empty text means that the clause was absent or had an empty value; TDpb::Add then leaves
  // the tag out of the block.
  std::string User, Password, Role, CharSet;
  // 0 stands for no page_size clause, and CreateDatabase then sends no page size.
  int PageSize = 0;
};

// Splits clause text into words, quoted strings (quotes removed, doubled quotes undone) and
// the sign "=". Clause keywords are few and fixed, so a small scanner is enough here.
struct TClauseToken {
  std::string Text;
  // Keeps a quoted text from being taken for a keyword or for the sign "=": 'role' in quotes is a
  // value, role without them starts a clause.
  bool Quoted = false;
};

// For example, user 'O''Neil' page_size=8192 becomes five tokens: user, O'Neil (quoted),
// page_size, = and 8192.
std::vector<TClauseToken> ScanClauses(const std::string& AText) {
  std::vector<TClauseToken> tokens;
  size_t i = 0;
  while (i < AText.size()) {
    // Bytes of UTF-8 letters outside ASCII are above 127. Where char is signed they would be
    // negative and pass the test for blanks below, so the comparison needs the unsigned value.
    unsigned char c = static_cast<unsigned char>(AText[i]);
    if (c <= ' ') {
      ++i;
    } else if (c == '\'' || c == '"') {
      TClauseToken t{{}, true};
      ++i;
      for (;;) {
        if (i >= AText.size())
          throw EIBError("CREATE DATABASE: Zeichenkette ohne schließendes Anführungszeichen");
        if (AText[i] == static_cast<char>(c)) {
          // Two quote signs in a row stand for one sign inside the text; a single one ends it.
          // Only the sign that opened the text counts, so "it's" in double quotes needs no
          // doubling.
          if (i + 1 < AText.size() && AText[i + 1] == static_cast<char>(c)) {
            t.Text += AText[i];
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.Text += AText[i++];
      }
      tokens.push_back(std::move(t));
    } else if (c == '=') {
      tokens.push_back({"=", false});
      ++i;
    } else {
      size_t start = i;
      // A word also ends at a quote sign or "=", so password'x' and page_size=4096 are split
      // without any blanks between their parts.
      while (i < AText.size() && static_cast<unsigned char>(AText[i]) > ' ' && AText[i] != '=' &&
             AText[i] != '\'' && AText[i] != '"')
        ++i;
      tokens.push_back({AText.substr(start, i - start), false});
    }
  }
  return tokens;
}

// Clauses may come in any order, and a repeated clause overwrites the earlier value. Anything that
// does not start a known clause raises an error instead of being skipped.
TCreateClauses ParseCreateClauses(const TStringList& AParams) {
  std::string text;
  // The added blank keeps the last word of one line apart from the first word of the next, while a
  // clause may still spread over several lines.
  for (const std::string& line : AParams.Items()) text += line + " ";
  std::vector<TClauseToken> tokens = ScanClauses(text);
  TCreateClauses result;
  size_t i = 0;
  // Only looks at the current token and does not advance. Past the last token it answers false, so
  // callers need no bounds check of their own.
  auto keyword = [&](const char* AWord) {
    return i < tokens.size() && !tokens[i].Quoted && SameText(tokens[i].Text, AWord);
  };
  // Skips one optional "=" and then consumes the next token whatever it is, quoted or not. The
  // message for a missing value names the clause alone.
  auto value = [&](const std::string& AClause) -> std::string {
    if (keyword("=")) ++i;
    if (i >= tokens.size())
      throw EIBError("CREATE DATABASE: der Klausel " + AClause + " fehlt ihr Wert");
    return tokens[i++].Text;
  };
  while (i < tokens.size()) {
    if (keyword("user")) {
      ++i;
      result.User = value("USER");
    } else if (keyword("password")) {
      ++i;
      result.Password = value("PASSWORD");
    } else if (keyword("role")) {
      ++i;
      result.Role = value("ROLE");
    } else if (keyword("page_size") || keyword("pagesize")) {
      ++i;
      std::string v = value("PAGE_SIZE");
      // These checks must come before std::stoi, which would raise its own exception for text
      // without digits or a number too large. At most six digits always fit an int: 16384 passes,
      // 1234567 and 8k are refused. Whether the engine supports the size is not tested here.
      if (v.empty() ||
          !std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c) != 0; }) ||
          v.size() > 6)
        throw EIBError("CREATE DATABASE: ungültige Seitengröße " + v);
      result.PageSize = std::stoi(v);
    } else if (keyword("default")) {
      // The three words must follow each other; "character set" without "default" is refused as an
      // unknown clause.
      ++i;
      if (!keyword("character")) throw EIBError("CREATE DATABASE: CHARACTER SET erwartet");
      ++i;
      if (!keyword("set")) throw EIBError("CREATE DATABASE: CHARACTER SET erwartet");
      ++i;
      result.CharSet = value("DEFAULT CHARACTER SET");
    } else if (tokens[i].Quoted) {
      // A quoted text may be a password whose keyword is missing or misspelt: never shown.
      throw EIBError("CREATE DATABASE: eine Zeichenkette steht an Stelle einer Klausel");
    } else {
      throw EIBError("CREATE DATABASE: die Klausel " + tokens[i].Text + " wird nicht unterstützt");
    }
  }
  return result;
}

// A database parameter block (DPB) under construction.
class TDpb {
 public:
  TDpb() : FBuilder(Util()->getXpbBuilder(FStatus.Get(), Firebird::IXpbBuilder::DPB, nullptr, 0)) {}
  void Add(unsigned char ATag, const std::string& AValue) {
    // An empty value adds no tag at all, so callers can pass optional settings without testing
    // them first.
    if (!AValue.empty()) FBuilder->insertString(FStatus.Get(), ATag, AValue.c_str());
  }
  void AddInt(unsigned char ATag, int AValue) { FBuilder->insertInt(FStatus.Get(), ATag, AValue); }
  // Returns a copy because the buffer belongs to the builder, which is gone by the time AttachWith
  // uses the bytes.
  std::vector<unsigned char> Bytes() {
    const unsigned char* p = FBuilder->getBuffer(FStatus.Get());
    return std::vector<unsigned char>(p, p + FBuilder->getBufferLength(FStatus.Get()));
  }

 private:
  // Must stay declared before FBuilder: members are initialized in this order, and creating the
  // builder already uses the status.
  TStatus FStatus;
  TFbDisposable<Firebird::IXpbBuilder> FBuilder;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TIBDatabase

const TClassInfo* TIBDatabase::StaticClassInfo() {
  static const TClassInfo info("TIBDatabase", TObject::StaticClassInfo());
  return &info;
}

std::mutex& TIBDatabase::DatabaseRegistryMutex() {
  // Being local to the function, the mutex and the list below are built on first use, inside the
  // first TIBDatabase constructor. They therefore also outlive a database object with static
  // lifetime, whose destructor still needs them.
  static std::mutex mutex;
  return mutex;
}

std::vector<TIBDatabase*>& TIBDatabase::DatabaseRegistry() {
  static std::vector<TIBDatabase*> databases;
  return databases;
}

// A database is registered from construction on, connected or not; one that was never opened
// merely has no statements to clear.
TIBDatabase::TIBDatabase() {
  std::lock_guard lock(DatabaseRegistryMutex());
  DatabaseRegistry().push_back(this);
}

TIBDatabase::~TIBDatabase() {
  try {
    // Must come first: ending transactions and freeing statements needs the attachment and both
    // lists intact. Only afterwards are the remaining holders told to forget this object.
    Close();
  } catch (...) {
    // A destructor cannot report; Close has detached in any case.
  }
  {
    std::lock_guard lock(DatabaseRegistryMutex());
    RemoveFrom(DatabaseRegistry(), this);
  }
  // Both loops run over a copy of the list, so that a callback may unregister itself without
  // invalidating the iteration.
  for (TIBTransaction* t : std::vector<TIBTransaction*>(FTransactions)) t->DatabaseFreed();
  for (TIBClientObject* c : std::vector<TIBClientObject*>(FClients)) c->ComponentFreed(*this);
}

void TIBDatabase::SetDatabaseName(const std::string& AValue) {
  // Assigning the name already set is accepted even while connected, since this test comes before
  // the check that raises.
  if (AValue == FDatabaseName) return;
  if (Connected())
    throw EIBError("Der Datenbankname kann nicht geändert werden, solange die Datenbank " +
                   FDatabaseName + " geöffnet ist");
  FDatabaseName = AValue;
}

void TIBDatabase::SetSQLDialect(int AValue) {
  if (AValue < 1 || AValue > 3)
    throw EIBError("Ungültiger SQL-Dialekt " + std::to_string(AValue) + " (erlaubt: 1, 2 oder 3)");
  // The new value goes into the parameter block at the next attach, but PrepareStatement passes it
  // with each prepare from now on.
  FSQLDialect = AValue;
}

void TIBDatabase::SetDefaultTransaction(TIBTransaction* AValue) {
  FDefaultTransaction = AValue;
  // A transaction without a database is bound to this one; one that already has a database keeps
  // it.
  if (AValue && !AValue->DefaultDatabase()) AValue->SetDefaultDatabase(this);
}

void TIBDatabase::CheckActive() const {
  if (!Connected()) throw EIBError("Die Datenbank ist nicht geöffnet");
}

// Shared last step of Open and CreateDatabase. When it raises, FAttachment is still nullptr and
// AttachCount unchanged, so the caller may simply try again.
void TIBDatabase::AttachWith(const std::vector<unsigned char>& ADpb, bool ACreate) {
  if (FDatabaseName.empty()) throw EIBError("Es ist kein Datenbankname angegeben");
  // The first attachment installs the client library's signal handlers; the guard puts the
  // program's handling of SIGINT and SIGTERM back in force, failed attach or not.
  TSignalGuard signals;
  Guard([&] {
    TStatus st;
    auto* dpb = ADpb.empty() ? nullptr : ADpb.data();
    auto len = static_cast<unsigned>(ADpb.size());
    try {
      FAttachment = ACreate ? Dispatcher()->createDatabase(&st, FDatabaseName.c_str(), len, dpb)
                            : Dispatcher()->attachDatabase(&st, FDatabaseName.c_str(), len, dpb);
    } catch (const Firebird::FbException& e) {
      // The embedded engine of another process holds the file; the engine's own words for it
      // ("incompatible engine instance") do not tell the user what to do.
      if (StatusHasError(e.getStatus(), isc_already_opened))
        throw EIBError("Die Datenbank " + FDatabaseName +
                           " wird von einem anderen Programm benutzt; sie kann erst geöffnet "
                           "werden, wenn dieses Programm sie geschlossen hat oder beendet ist.\n" +
                           StatusText(e.getStatus()),
                       isc_already_opened);
      // Other engine errors go on unchanged to the surrounding Guard.
      throw;
    }
  });
  // Reached only after success. A statement prepared during attachment 1 thus no longer matches
  // after Close and Open, when the count is 2, and ReturnStatement frees it.
  ++FAttachCount;
}

// Builds the parameter block from Params and attaches. An entry it does not know stops the attempt
// before the engine is called; opening a connected database does nothing.
void TIBDatabase::Open() {
  if (Connected()) return;
  std::vector<unsigned char> bytes = Guard([&] {
    TDpb dpb;
    for (int i = 0; i < FParams.Count(); ++i) {
      std::string name = LowerCase(Trim(FParams.Names(i)));
      std::string value = FParams.ValueFromIndex(i);
      if (name.empty() && Trim(FParams.Strings(i)).empty()) continue;
      if (name == "user_name")
        dpb.Add(isc_dpb_user_name, value);
      else if (name == "password")
        dpb.Add(isc_dpb_password, value);
      else if (name == "sql_role_name")
        dpb.Add(isc_dpb_sql_role_name, value);
      else if (name == "lc_ctype") {
        // The entry is only checked; the character set is added once after the loop, whether or
        // not Params names it.
        if (!SameText(Trim(value), kConnectionCharSet))
          throw EIBError("Verbindungen verwenden immer den Zeichensatz UTF8, nicht " + value);
      } else {
        // A plain name is shown, nothing else: an entry that is no name=value pair (a clause
        // line "user '...' password '...'") may hold a password.
        bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
          return std::isalnum(c) != 0 || c == '_';
        });
        throw EIBError(plain ? "Unbekannter Verbindungsparameter " + name
                             : "Ungültiger Verbindungsparameter in Zeile " + std::to_string(i + 1));
      }
    }
    dpb.Add(isc_dpb_lc_ctype, kConnectionCharSet);
    dpb.AddInt(isc_dpb_sql_dialect, FSQLDialect);
    return dpb.Bytes();
  });
  AttachWith(bytes, false);
}

void TIBDatabase::NotifyDisconnecting() {
  for (TIBClientObject* c : std::vector<TIBClientObject*>(FClients))
    c->DatabaseDisconnecting(*this);
}

void TIBDatabase::CancelOperation() {
  // Held during the engine request as well, so that the destructor of TRunning cannot finish its
  // cleanup between the test and the cancel.
  std::lock_guard lock(FCancelMutex);
  // Only while a call runs: the engine keeps a cancel request that finds nothing running and
  // would stop the next call instead.
  if (FRunning == 0 || !FAttachment) return;
  // Set even if the engine then refuses the request; the last TRunning to end resets cancellation
  // in either case.
  FCancelSent = true;
  // A request the engine refuses (the call is just ending, or in a step it does not
  // interrupt) stops nothing; the caller may ask again, so the refusal is not raised.
  Firebird::IStatus* status = Master()->getStatus();
  // This wrapper collects errors in the status instead of throwing them, which is how a refusal
  // stays silent.
  Firebird::CheckStatusWrapper st(status);
  FAttachment->cancelOperation(&st, fb_cancel_raise);
  status->dispose();
}

TIBDatabase::TRunning::TRunning(TIBDatabase& ADatabase) : FDatabase(ADatabase) {
  std::lock_guard lock(FDatabase.FCancelMutex);
  ++FDatabase.FRunning;
}

TIBDatabase::TRunning::~TRunning() {
  std::lock_guard lock(FDatabase.FCancelMutex);
  // Only the last of overlapping calls cleans up. With two running and a cancel sent, the first to
  // end lowers the count to 1 and leaves the flag set; the second reaches 0 and goes on.
  if (--FDatabase.FRunning > 0 || !FDatabase.FCancelSent) return;
  FDatabase.FCancelSent = false;
  // A cancel that arrived after the call had finished is still pending in the engine and
  // would stop the next statement: disabling and enabling cancellation drops it.
  if (!FDatabase.FAttachment) return;
  Firebird::IStatus* status = Master()->getStatus();
  Firebird::CheckStatusWrapper st(status);
  FDatabase.FAttachment->cancelOperation(&st, fb_cancel_disable);
  FDatabase.FAttachment->cancelOperation(&st, fb_cancel_enable);
  status->dispose();
}

// Does nothing after a successful detach, which has cleared the handle; after a failed one it
// gives up the interface so that Connected turns false.
void TIBDatabase::ReleaseAttachment() {
  if (FAttachment) FAttachment->release();
  FAttachment = nullptr;
}

// Tries each step even if an earlier transaction or the detach fails, remembers the first failure
// and raises it at the end. By then the database is no longer connected, so a caller that catches
// the error can open it again.
void TIBDatabase::Close() {
  if (!Connected()) return;
  std::exception_ptr failure;
  for (TIBTransaction* t : std::vector<TIBTransaction*>(FTransactions)) {
    if (!t->InTransaction()) continue;
    try {
      if (t->DefaultAction() == TTransactionAction::taCommit)
        t->Commit();
      else
        t->Rollback();
    } catch (...) {
      if (!failure) failure = std::current_exception();
      try {
        // A failed Commit leaves the transaction handle in place (see End), so a rollback can
        // still be tried. Its own failure is dropped in favour of the one already remembered.
        t->Rollback();
      } catch (...) {
        // The detach below ends what is left of the transaction; its handle is of no use
        // after that (a lost attachment answers neither commit nor rollback).
        t->Abandon();
      }
    }
  }
  NotifyDisconnecting();
  // Has to happen before the detach, because the kept statements belong to this attachment.
  ClearStatementCache();
  try {
    Guard([&] {
      TStatus st;
      FAttachment->detach(&st);
      FAttachment = nullptr;  // a successful detach releases the interface
    });
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  ReleaseAttachment();
  if (failure) std::rethrow_exception(failure);
}

void TIBDatabase::CreateDatabase() {
  if (Connected())
    throw EIBError("Die Datenbank " + FDatabaseName +
                   " ist geöffnet und kann nicht angelegt werden");
  // Open reads the same Params by other rules: password=x suits both, but user_name=x is refused
  // here, where the clause is called user.
  TCreateClauses clauses = ParseCreateClauses(FParams);
  std::vector<unsigned char> bytes = Guard([&] {
    TDpb dpb;
    dpb.Add(isc_dpb_user_name, clauses.User);
    dpb.Add(isc_dpb_password, clauses.Password);
    dpb.Add(isc_dpb_sql_role_name, clauses.Role);
    if (clauses.PageSize > 0) dpb.AddInt(isc_dpb_page_size, clauses.PageSize);
    // The character set stored as the default of the new database, sent only if a clause names
    // one. It is independent of the connection's character set in the next line.
    dpb.Add(isc_dpb_set_db_charset, clauses.CharSet);
    dpb.Add(isc_dpb_lc_ctype, kConnectionCharSet);
    dpb.AddInt(isc_dpb_sql_dialect, FSQLDialect);
    return dpb.Bytes();
  });
  AttachWith(bytes, true);
}

void TIBDatabase::DropDatabase() {
  CheckActive();
  // Rolls back whatever DefaultAction says, as the work would vanish with the file anyway. A
  // failing rollback raises and stops the drop, with the database still attached.
  for (TIBTransaction* t : std::vector<TIBTransaction*>(FTransactions))
    if (t->InTransaction()) t->Rollback();
  NotifyDisconnecting();
  ClearStatementCache();
  Guard([&] {
    TStatus st;
    FAttachment->dropDatabase(&st);
    // Skipped when the drop fails: unlike Close, the database then stays connected.
    FAttachment = nullptr;  // a successful drop releases the interface
  });
}

// Does not start ATransaction; its handle is passed on as it is. The returned statement is not
// recorded here, so releasing it is up to the caller. A failed prepare is not counted.
Firebird::IStatement* TIBDatabase::PrepareStatement(TIBTransaction& ATransaction,
                                                    const std::string& AText, unsigned AFlags) {
  CheckActive();
  Firebird::IStatement* statement = Guard([&] {
    TStatus st;
    return FAttachment->prepare(&st, ATransaction.Handle(), static_cast<unsigned>(AText.size()),
                                AText.data(), static_cast<unsigned>(FSQLDialect), AFlags);
  });
  ++FPrepareCount;
  return statement;
}

int TIBDatabase::StatementCacheSize() const {
  std::lock_guard lock(FCacheMutex);
  return FCachedStatements.Capacity();
}

int TIBDatabase::CachedStatementCount() const {
  std::lock_guard lock(FCacheMutex);
  return FCachedStatements.Count();
}

void TIBDatabase::SetStatementCacheSize(int AValue) {
  if (AValue < 0)
    throw EIBError("Ungültige Größe des Anweisungsspeichers " + std::to_string(AValue));
  std::lock_guard lock(FCacheMutex);
  FCachedStatements.SetCapacity(AValue);
}

std::unique_ptr<TIBCachedStatement> TIBDatabase::TakeStatement(const std::string& AText) {
  std::lock_guard lock(FCacheMutex);
  return FCachedStatements.Take(AText);
}

void TIBDatabase::ReturnStatement(const std::string& AText,
                                  std::unique_ptr<TIBCachedStatement> AStatement) {
  // The unique_ptr parameter frees a refused statement. A null pointer is accepted and ignored.
  if (!AStatement || !Connected() || AStatement->AttachCount() != FAttachCount ||
      StatementCacheSize() == 0)
    return;  // freed here: it belongs to no attachment that is still open, or none is kept
  // Locked only now because StatementCacheSize above takes the same mutex, which is not recursive;
  // locking earlier would block this thread on itself.
  std::lock_guard lock(FCacheMutex);
  FCachedStatements.Put(AText, std::move(AStatement));
}

void TIBDatabase::ClearStatementCache() {
  std::list<std::unique_ptr<TIBCachedStatement>> statements;
  {
    std::lock_guard lock(FCacheMutex);
    // Moves the statements out under the lock, leaving the cache empty but usable for other
    // threads while the old ones are being freed.
    statements = FCachedStatements.TakeAll();
  }
  // Each statement is freed outside the lock, while the attachment still answers.
  statements.clear();
}

void TIBDatabase::ClearStatementCaches(const std::string& ADatabaseName) {
  // Held over the whole loop, so that no database can finish its destructor while its cache is
  // being cleared. The order is registry mutex first, cache mutex second; code that holds a cache
  // mutex must not call this method.
  std::lock_guard lock(DatabaseRegistryMutex());
  for (TIBDatabase* database : DatabaseRegistry())
    if (database->FDatabaseName == ADatabaseName) database->ClearStatementCache();
}

void TIBDatabase::AddClient(TIBClientObject* AClient) {
  // Registering twice has no effect, so a client gets each notification once and a single
  // RemoveClient is enough.
  if (std::find(FClients.begin(), FClients.end(), AClient) == FClients.end())
    FClients.push_back(AClient);
}

void TIBDatabase::RemoveClient(TIBClientObject* AClient) {
  RemoveFrom(FClients, AClient);
}

void TIBDatabase::AddTransaction(TIBTransaction* ATransaction) {
  if (std::find(FTransactions.begin(), FTransactions.end(), ATransaction) == FTransactions.end())
    FTransactions.push_back(ATransaction);
}

void TIBDatabase::RemoveTransaction(TIBTransaction* ATransaction) {
  RemoveFrom(FTransactions, ATransaction);
  // The default transaction is only borrowed; without this the pointer would outlive a transaction
  // that is destroyed or moved to another database.
  if (FDefaultTransaction == ATransaction) FDefaultTransaction = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TIBTransaction

const TClassInfo* TIBTransaction::StaticClassInfo() {
  static const TClassInfo info("TIBTransaction", TObject::StaticClassInfo());
  return &info;
}

TIBTransaction::TIBTransaction() {
  // The defaults are ordinary entries of Params, so a caller who wants other options has to clear
  // or replace them, not just add to them.
  FParams.Add("read_committed");
  FParams.Add("rec_version");
  FParams.Add("wait");
}

// Tries the default action first and a rollback second. Then it leaves the database's list and
// tells its clients, so that nobody keeps a pointer to it.
TIBTransaction::~TIBTransaction() {
  if (InTransaction()) {
    try {
      End(FDefaultAction == TTransactionAction::taCommit);
    } catch (...) {
      try {
        End(false);
      } catch (...) {
        // Nothing more can be done in a destructor; the detach ends the transaction.
      }
    }
    // A handle is left only if both attempts failed, since End clears it on success.
    if (FTransaction) FTransaction->release();
    FTransaction = nullptr;
  }
  if (FDatabase) FDatabase->RemoveTransaction(this);
  for (TIBClientObject* c : std::vector<TIBClientObject*>(FClients)) c->ComponentFreed(*this);
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* AValue) {
  if (AValue == FDatabase) return;
  if (InTransaction())
    throw EIBError("Die Datenbank einer aktiven Transaktion kann nicht geändert werden");
  // Also clears the old database's default transaction if it was this one.
  if (FDatabase) FDatabase->RemoveTransaction(this);
  FDatabase = AValue;
  if (FDatabase) FDatabase->AddTransaction(this);
}

void TIBTransaction::DatabaseFreed() {
  // The database has detached already; the transaction handle is gone with it.
  if (FTransaction) FTransaction->release();
  FTransaction = nullptr;
  // No RemoveTransaction call is needed, as the database's list is about to vanish; clearing the
  // pointer keeps the destructor from calling into the freed database.
  FDatabase = nullptr;
}

// Translates Params anew at each start, so changes made during a transaction take effect with the
// next one. If anything raises, the transaction stays inactive and StartCount unchanged.
void TIBTransaction::StartTransaction() {
  if (InTransaction()) throw EIBError("Die Transaktion ist bereits aktiv");
  if (!FDatabase) throw EIBError("Der Transaktion ist keine Datenbank zugeordnet");
  FDatabase->CheckActive();
  Guard([&] {
    TStatus st;
    TFbDisposable<Firebird::IXpbBuilder> tpb(
        Util()->getXpbBuilder(&st, Firebird::IXpbBuilder::TPB, nullptr, 0));
    for (const std::string& line : FParams.Items()) {
      std::string p = LowerCase(Trim(line));
      unsigned char tag;
      if (p.empty()) continue;
      if (p.starts_with("lock_timeout")) {
        // "lock_timeout=N": a wait for a locked row ends after N seconds with a lock error.
        const size_t eq = p.find('=');
        // For "Lock_Timeout = 10", p is "lock_timeout = 10", the sign is at index 13 and the value
        // becomes "10". "lock_timeout", "lock_timeouts=5" and "lock_timeout=-1" are all refused
        // below, and the limit of six digits keeps std::stoi within range.
        const std::string value = eq == std::string::npos ? "" : Trim(p.substr(eq + 1));
        const bool digits = !value.empty() && value.size() <= 6 &&
                            std::all_of(value.begin(), value.end(),
                                        [](unsigned char c) { return std::isdigit(c); });
        if (eq == std::string::npos || Trim(p.substr(0, eq)) != "lock_timeout" || !digits)
          throw EIBError("Ungültiger Transaktionsparameter " + line);
        tpb->insertInt(&st, isc_tpb_lock_timeout, std::stoi(value));
        continue;
      }
      if (p == "read_committed")
        tag = isc_tpb_read_committed;
      else if (p == "rec_version")
        tag = isc_tpb_rec_version;
      else if (p == "no_rec_version")
        tag = isc_tpb_no_rec_version;
      else if (p == "concurrency")
        tag = isc_tpb_concurrency;
      else if (p == "consistency")
        tag = isc_tpb_consistency;
      else if (p == "wait")
        tag = isc_tpb_wait;
      else if (p == "nowait")
        tag = isc_tpb_nowait;
      else if (p == "read")
        tag = isc_tpb_read;
      else if (p == "write")
        tag = isc_tpb_write;
      else
        throw EIBError("Unbekannter Transaktionsparameter " + line);
      // Reached only with a tag set, as an unknown word has raised. Tags go in as listed;
      // combinations such as wait together with nowait are not checked here.
      tpb->insertTag(&st, tag);
    }
    FTransaction =
        FDatabase->Handle()->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
  });
  ++FStartCount;
  FChanged = false;
}

void TIBTransaction::EnsureStarted() {
  if (!InTransaction()) StartTransaction();
}

void TIBTransaction::CheckInTransaction() const {
  if (!InTransaction()) throw EIBError("Die Transaktion ist nicht aktiv");
}

void TIBTransaction::NotifyEnding() {
  // Iterates over a copy, because a client may unregister while it reacts.
  for (TIBClientObject* c : std::vector<TIBClientObject*>(FClients)) c->TransactionEnding(*this);
}

// Clients are told first, while their cursors can still be read. If the engine call fails, the
// handle stays set and the transaction counts as active, which lets Close and the destructor
// follow a failed commit with a rollback.
void TIBTransaction::End(bool ACommit) {
  CheckInTransaction();
  NotifyEnding();
  Guard([&] {
    TStatus st;
    if (ACommit)
      FTransaction->commit(&st);
    else
      FTransaction->rollback(&st);
    FTransaction = nullptr;  // a successful end releases the interface
  });
}

void TIBTransaction::Abandon() {
  if (!FTransaction) return;
  // Clients are told here too, as they may hold objects of this transaction. Unlike Commit and
  // Rollback, calling this without an active transaction does nothing.
  NotifyEnding();
  FTransaction->release();
  FTransaction = nullptr;
}

void TIBTransaction::Commit() {
  End(true);
}

void TIBTransaction::Rollback() {
  End(false);
}

// The handle stays the same, so clients are not notified and StartCount does not change; only the
// mark for changed work is reset, and only after success.
void TIBTransaction::CommitRetaining() {
  CheckInTransaction();
  Guard([&] {
    TStatus st;
    FTransaction->commitRetaining(&st);
  });
  FChanged = false;
}

void TIBTransaction::RollbackRetaining() {
  CheckInTransaction();
  Guard([&] {
    TStatus st;
    FTransaction->rollbackRetaining(&st);
  });
  FChanged = false;
}

void TIBTransaction::AddClient(TIBClientObject* AClient) {
  // Ignores a second registration, so that each client is told once when the transaction ends.
  if (std::find(FClients.begin(), FClients.end(), AClient) == FClients.end())
    FClients.push_back(AClient);
}

void TIBTransaction::RemoveClient(TIBClientObject* AClient) {
  RemoveFrom(FClients, AClient);
}
