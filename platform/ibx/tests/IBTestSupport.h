#pragma once
// Test fixtures of the InterBase client components: a fresh temporary folder and an embedded
// database created in it, both removed afterwards.

#include <memory>
#include <string>

#include "platform/ibx/IBDatabase.h"

// A new, empty folder below the temporary folder; removed with everything in it.
class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  // The folder with a trailing "/".
  const std::string& Path() const { return FPath; }
  std::string File(const std::string& AName) const { return FPath + AName; }

 private:
  std::string FPath;
};

// An embedded UTF8 database "test.fdb" in a temporary folder, attached, with a default
// transaction.
struct TIBTestDatabase {
  TIBTestDatabase();
  ~TIBTestDatabase();
  // Runs a script of statements (";" terminated) in the default transaction and commits.
  void Exec(const std::string& AScript);

  TTempFolder Folder;
  std::unique_ptr<TIBTransaction> Transaction;
  std::unique_ptr<TIBDatabase> Database;
};
