#pragma once
// A fresh copy of the sample database with its definitions, and the database provider
// registered with its main connection open on the copy, as a program's start-up leaves them.
// Header only, like the sample database it copies.

#include <filesystem>
#include <memory>
#include <string>

#include "appdb/qelAppServiceProviderDB.h"
#include "dataobject/tests/qelDOTestDatabase.h"
#include "platform/rtl/OS.h"
#include "platform/rtl/tests/TestFolder.h"

// Sets all this up in AFolder and returns the registered provider; the caller unregisters it.
// AMainKeys: further lines of the main connection's section ("Key=Value\n" each).
inline TqelAppServiceProviderDB* RegisterSampleProvider(const TqelTestFolder& AFolder,
                                                        std::string& ADatabase,
                                                        const std::string& AMainKeys = {}) {
  namespace fs = std::filesystem;
  const qel_do_test::TSampleDatabase& sample = qel_do_test::TSampleDatabase::Instance();
  ADatabase = AFolder.File("sample.fdb");
  fs::copy_file(sample.TemplateFile(), ADatabase);
  const std::string cfg = AFolder.Path() + "Config";
  fs::create_directories(cfg);
  fs::copy(sample.CfgPath() + "/DOD", cfg + "/DOD", fs::copy_options::recursive);
  SaveStringToFile(cfg + "/AppConfig.ini",
                   "[App-Standard]\nConnectionMain=Main\n[Main]\nConnectionType=Firebird-IB\n"
                   "User_Name=SYSDBA\nSQLDialect=3\nDatabase=" +
                       ADatabase + "\n" + AMainKeys);
  auto provider = std::make_unique<TqelAppServiceProviderDB>();
  provider->SetCfgPath(cfg);
  provider->InitMainConnection();
  provider->Connection()->Open();
  TqelAppServiceProviderDB* result = provider.get();
  RegisterAppServiceProvider(std::move(provider));
  return result;
}
