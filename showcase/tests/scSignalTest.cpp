// The staged demo program, running on the offscreen platform with its sample database open,
// ends on SIGTERM as a program without a database would: kill and a session's logout end it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/ibx/tests/IBChildProgramSupport.h"
#include "platform/rtl/OS.h"

namespace {

namespace fs = std::filesystem;

// Bounds of the waits: the start-up creates the sample database first, which a sanitizer build
// takes long for; a program that does not end fails instead of hanging the test.
constexpr int kStartSeconds = 300;
constexpr int kEndSeconds = 30;

// A private copy of the staged tree (Bin/qelShowcase, Config/, an empty Data/ and a temporary
// folder of its own), whose AppConfig.ini names the database below the copy's Data/.
class scSignal : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = GetTempDirectory() + "scSignalTest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FRoot = pattern;
    const fs::path stage = QEL_STAGE_DIR;
    fs::create_directories(FRoot / "Bin");
    fs::create_directories(FRoot / "Data");
    fs::create_directories(FRoot / "tmp");
    fs::copy_file(stage / "Bin" / "qelShowcase", FRoot / "Bin" / "qelShowcase");
    fs::copy(stage / "Config", FRoot / "Config", fs::copy_options::recursive);
    const std::string iniFile = (FRoot / "Config" / "AppConfig.ini").string();
    std::string ini = LoadFileToString(iniFile);
    for (std::size_t pos = ini.find(stage.string()); pos != std::string::npos;
         pos = ini.find(stage.string(), pos))
      ini.replace(pos, stage.string().size(), FRoot.string());
    SaveStringToFile(iniFile, ini);
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(FRoot, ignored);
  }

  // The demo traces its data objects' statements: a trace file with content shows that the
  // main window has loaded its lists from the database.
  bool TraceWritten() const {
    std::error_code ec;
    const fs::path folder = FRoot / "tmp" / "KLYT" / "DOTrace";
    if (!fs::is_directory(folder, ec)) return false;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.is_regular_file(ec) && entry.file_size(ec) > 0) return true;
    return false;
  }

  fs::path FRoot;
};

TEST_F(scSignal, SigtermEndsTheRunningDemo) {
  TChildProgram program({(FRoot / "Bin" / "qelShowcase").string()},
                        {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + (FRoot / "tmp").string() + "/"},
                        "/");
  ASSERT_TRUE(program.WaitUntil([this] { return TraceWritten(); }, kStartSeconds))
      << program.Output();
  EXPECT_TRUE(EndsBySignal(program, SIGTERM, kEndSeconds));
}

}  // namespace
