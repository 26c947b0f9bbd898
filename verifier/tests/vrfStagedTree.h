#pragma once
// A private copy of the staged tree (Bin/qelVerifier, Config/, an empty Data/) in a fresh
// temporary folder, whose AppConfig.ini names the database below the copy's Data/, and a way to
// run the copied program on it. When QEL_FB_TEST_SERVER names the private Firebird server, the
// INI names that database on the server; the login stays out of the INI and reaches the
// program in its environment (ISC_USER, ISC_PASSWORD), as the client library reads it there.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dal/qelDALConnection.h"
#include "dal/qelDALConnectionManager.h"
#include "dal/tests/qelDALFBTestFixture.h"
#include "platform/ibx/IBClient.h"
#include "platform/rtl/OS.h"

class vrfStagedTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    if (!FBTestServer().SkipReason.empty()) GTEST_SKIP() << FBTestServer().SkipReason;
    std::string pattern = GetTempDirectory() + "vrfStagedTreeTest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FRoot = pattern;
    const fs::path stage = QEL_STAGE_DIR;
    fs::create_directories(FRoot / "Bin");
    fs::create_directories(FRoot / "Data");
    fs::copy_file(stage / "Bin" / "qelVerifier", FRoot / "Bin" / "qelVerifier");
    fs::copy(stage / "Config", FRoot / "Config", fs::copy_options::recursive);
    std::string ini = LoadFileToString(IniFileName());
    for (std::size_t pos = ini.find(stage.string()); pos != std::string::npos;
         pos = ini.find(stage.string(), pos))
      ini.replace(pos, stage.string().size(), FRoot.string());
    // Every value naming a file in Data/ (Database, TestDatabaseName).
    const std::string data = "=" + (FRoot / "Data").string() + "/";
    const std::string served = "=" + FBTestDatabase((FRoot / "Data").string() + "/");
    for (std::size_t pos = ini.find(data); pos != std::string::npos;
         pos = ini.find(data, pos + served.size()))
      ini.replace(pos, data.size(), served);
    SaveStringToFile(IniFileName(), ini);
  }

  void TearDown() override {
    if (FRoot.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(FRoot, ignored);
  }

  std::string IniFileName() const { return (FRoot / "Config" / "AppConfig.ini").string(); }
  std::filesystem::path DefinitionFolder() const { return FRoot / "Config" / "DOD"; }

  // Runs the copied program with AOption from the root folder (so no path may depend on the
  // current folder) and returns its exit code; FOut and FErr get what it printed.
  int RunVerifier(const std::string& AOption) {
    const std::string out = (FRoot / "out.txt").string(), err = (FRoot / "err.txt").string();
    // A temporary folder of its own keeps the program's trace file apart from other tests
    // running at the same time; the engine's lock folder stays the one this process uses, so
    // both may open the same database.
    qel::ibx::PrepareLockFolder();
    const std::filesystem::path tmp = FRoot / "tmp";
    std::filesystem::create_directories(tmp);
    const std::string command = "cd / && TMPDIR='" + tmp.string() + "/' '" +
                                (FRoot / "Bin" / "qelVerifier").string() + "' " + AOption + " >'" +
                                out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    FOut = LoadFileToString(out);
    FErr = LoadFileToString(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void WriteDefinition(const std::string& AFile, const std::string& AText) {
    SaveStringToFile((DefinitionFolder() / AFile).string(), AText);
  }

  // The lines of the output that report a finding ("<file>.dod: ...").
  std::vector<std::string> Findings() const {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < FOut.size()) {
      std::size_t end = FOut.find('\n', begin);
      if (end == std::string::npos) end = FOut.size();
      std::string line = FOut.substr(begin, end - begin);
      if (line.find(".dod: ") != std::string::npos) lines.push_back(line);
      begin = end + 1;
    }
    return lines;
  }

  // A connection to the copy's database, built from its AppConfig.ini and opened.
  std::unique_ptr<TqelDALConnection> OpenDatabase() {
    TqelDALConnectionManager manager;
    manager.SetCfgFileName(IniFileName());
    std::unique_ptr<TqelDALConnection> connection =
        manager.RetriveConnection(nullptr, "Firebird-IB");
    connection->Open();
    return connection;
  }

  std::filesystem::path FRoot;
  std::string FOut, FErr;
};
