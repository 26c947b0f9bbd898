/*
 * Gives a test a throwaway database: construction creates it inside a new folder, Exec fills it by
 * script, and destruction closes it before the folder, the first member and so destroyed last, is
 * deleted.
 */
#include "platform/ibx/tests/IBTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/ibx/IBScript.h"
#include "platform/rtl/OS.h"

TTempFolder::TTempFolder() {
  std::string pattern = GetTempDirectory() + "qel-test-XXXXXX";
  // mkdtemp replaces the six X in place, so pattern then holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  FPath = pattern + "/";
}

TTempFolder::~TTempFolder() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(FPath, ec);
}

TIBTestDatabase::TIBTestDatabase()
    : Transaction(std::make_unique<TIBTransaction>()), Database(std::make_unique<TIBDatabase>()) {
  Database->SetDefaultTransaction(Transaction.get());
  Database->SetDatabaseName(Folder.File("test.fdb"));
  Database->Params().Add("user 'SYSDBA'");
  Database->Params().Add("page_size 4096");
  Database->Params().Add("default character set utf8");
  Database->CreateDatabase();
  Database->Params().Clear();
  Database->Params().Add("user_name=SYSDBA");
}

TIBTestDatabase::~TIBTestDatabase() {
  try {
    Database->Close();
  } catch (...) {
  }
}

void TIBTestDatabase::Exec(const std::string& AScript) {
  TIBScript script;
  script.SetDatabase(Database.get());
  script.SetScript(AScript);
  script.ExecuteScript();
  // A script may have ended the transaction itself.
  if (Transaction->InTransaction()) Transaction->Commit();
}
