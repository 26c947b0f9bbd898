/*
 * Exercises the base provider in three respects: the folders it derives from a program's file
 * name, the INI file object it opens, and the process-wide registration that owns it. A table of
 * paths drives the derivation test, while a recording subclass logs the virtual setters and alters
 * what some of them store, which shows that later steps read the stored values. The same subclass
 * counts living objects, so the registration test can see when a provider is freed. The
 * registration and the counters are shared by the whole process, so a test must not leave a
 * provider registered.
 */
#include "app/qelAppServiceProvider.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/rtl/IniFile.h"
#include "platform/rtl/OS.h"

namespace {

// One row of the table: the input ExeName and the values expected after SetAppExeName. IniName is
// the INI file's name including its folder.
struct Folders {
  const char* Name;
  std::string ExeName, AppName, BinPath, ProgPath, DataPath, CfgPath, RptPath, IniName;
};

// PrintToStringParamName turns this output into the end of the test's name, so each Name must be
// unique and made of letters, digits or underscores.
void PrintTo(const Folders& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class FolderDerivation : public ::testing::TestWithParam<Folders> {};

TEST_P(FolderDerivation, FromTheProgramsFileName) {
  const Folders& f = GetParam();
  TqelAppServiceProvider asp;
  asp.SetAppExeName(f.ExeName);
  EXPECT_EQ(asp.AppExeName(), f.ExeName);
  EXPECT_EQ(asp.AppName(), f.AppName);
  EXPECT_EQ(asp.BinPath(), f.BinPath);
  EXPECT_EQ(asp.ProgPath(), f.ProgPath);
  EXPECT_EQ(asp.DataPath(), f.DataPath);
  EXPECT_EQ(asp.CfgPath(), f.CfgPath);
  EXPECT_EQ(asp.RptPath(), f.RptPath);
  ASSERT_NE(asp.AppConfig(), nullptr);
  EXPECT_EQ(asp.AppConfig()->FileName(), f.IniName);
}

// "/Bin/qelShowcase" gives BinPath "/Bin/" and its parent "/". For "/qelShowcase" BinPath is "/"
// and has no parent, so SetBinPath puts "/" in its place. For "prog" BinPath is empty, that
// replacement does not apply, and the folders stay relative: "Data", "Config".
INSTANTIATE_TEST_SUITE_P(
    Paths, FolderDerivation,
    ::testing::Values(Folders{"InstalledProgram", "/apps/stock/Bin/qelShowcase", "qelShowcase",
                              "/apps/stock/Bin/", "/apps/stock/", "/apps/stock/Data",
                              "/apps/stock/Config", "/apps/stock/Config/Report",
                              "/apps/stock/Config/AppConfig.ini"},
                      // A program in the root folder: its folders lie below the root.
                      Folders{"ProgramInTheRoot", "/qelShowcase", "qelShowcase", "/", "/", "/Data",
                              "/Config", "/Config/Report", "/Config/AppConfig.ini"},
                      Folders{"BinBelowTheRoot", "/Bin/qelShowcase", "qelShowcase", "/Bin/", "/",
                              "/Data", "/Config", "/Config/Report", "/Config/AppConfig.ini"},
                      Folders{"DottedName", "/A/B/x.y.exe", "x.y", "/A/B/", "/A/", "/A/Data",
                              "/A/Config", "/A/Config/Report", "/A/Config/AppConfig.ini"},
                      Folders{"GermanNames", "/Äpfel/Bin/Größe.bin", "Größe", "/Äpfel/Bin/",
                              "/Äpfel/", "/Äpfel/Data", "/Äpfel/Config", "/Äpfel/Config/Report",
                              "/Äpfel/Config/AppConfig.ini"},
                      // No folder at all: nothing is appended to the empty folders.
                      Folders{"NoFolder", "prog", "prog", "", "", "Data", "Config", "Config/Report",
                              "Config/AppConfig.ini"},
                      Folders{"RelativeBin", "Bin/prog", "prog", "Bin/", "Bin", "Bin/Data",
                              "Bin/Config", "Bin/Config/Report", "Bin/Config/AppConfig.ini"}),
    ::testing::PrintToStringParamName());

TEST(qelAppServiceProvider, CreatedWithoutFolders) {
  TqelAppServiceProvider asp;
  EXPECT_EQ(asp.AppConfigFileName(), "AppConfig.ini");
  EXPECT_EQ(asp.AppConfig(), nullptr);
  for (const std::string* s : {&asp.AppExeName(), &asp.AppName(), &asp.BinPath(), &asp.ProgPath(),
                               &asp.CfgPath(), &asp.DataPath(), &asp.RptPath()})
    EXPECT_EQ(*s, "");
  EXPECT_EQ(asp.ClassName(), "TqelAppServiceProvider");
  // Without a database there is no data-object trace.
  EXPECT_FALSE(asp.DOTraceEnabled());
  EXPECT_EQ(asp.DOTraceFileName(), "");
}

// Extra delimiters stay in BinPath as given but do not count as a folder level: the parent of
// "/A/B//" is "/A/", not "/A/B/".
TEST(qelAppServiceProvider, SeveralTrailingDelimitersOfBinPath) {
  TqelAppServiceProvider asp;
  asp.SetBinPath("/A/B//");
  EXPECT_EQ(asp.BinPath(), "/A/B//");
  EXPECT_EQ(asp.ProgPath(), "/A/");
  EXPECT_EQ(asp.CfgPath(), "/A/Config");
}

// Folders are derived in SetBinPath, not in SetProgPath. Moving ProgPath afterwards leaves CfgPath
// below the old folder, so a caller who wants both moved must set both.
TEST(qelAppServiceProvider, DirectSettersDeriveNothing) {
  TqelAppServiceProvider asp;
  asp.SetAppExeName("/apps/stock/Bin/qelShowcase");
  asp.SetProgPath("/elsewhere/");
  asp.SetDataPath("/d");
  asp.SetRptPath("/r");
  EXPECT_EQ(asp.ProgPath(), "/elsewhere/");
  EXPECT_EQ(asp.CfgPath(), "/apps/stock/Config");
  EXPECT_EQ(asp.DataPath(), "/d");
  EXPECT_EQ(asp.RptPath(), "/r");
  EXPECT_EQ(asp.BinPath(), "/apps/stock/Bin/");
}

TEST(qelAppServiceProvider, IniFileNameTakesEffectAtTheNextConfigFolder) {
  TqelAppServiceProvider asp;
  asp.SetCfgPath("/c1/");
  TIniFile* first = asp.AppConfig();
  EXPECT_EQ(first->FileName(), "/c1/AppConfig.ini");
  asp.SetAppConfigFileName("Other.ini");
  // The same object is still in place: SetAppConfigFileName stores the name and opens nothing.
  EXPECT_EQ(asp.AppConfig(), first);
  EXPECT_EQ(asp.AppConfig()->FileName(), "/c1/AppConfig.ini");
  // Frees the object that first points to, so first must not be used from here on.
  asp.SetCfgPath("/c2");
  EXPECT_EQ(asp.AppConfig()->FileName(), "/c2/Other.ini");
  EXPECT_EQ(asp.CfgPath(), "/c2");
}

TEST(qelAppServiceProvider, ReadsTheApplicationIniFile) {
  // mkdtemp overwrites the six X characters in place, hence the writable buffer; afterwards the
  // pattern holds the folder's real path.
  std::string pattern = GetTempDirectory() + "qelASPXXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  std::string root = pattern;
  ASSERT_TRUE(CreateDir(root + "/Config"));
  SaveStringToFile(root + "/Config/AppConfig.ini", "[App]\nMainConnection=FB\n");
  {
    // The inner scope ends the provider, and with it the INI file object, before the folder is
    // removed.
    TqelAppServiceProvider asp;
    // The test creates no Bin folder; the derivation works on the text of the path.
    asp.SetAppExeName(root + "/Bin/qelShowcase");
    // Section and key are found although their case differs from the file's; the value keeps its
    // own case.
    EXPECT_EQ(asp.AppConfig()->ReadString("app", "mainconnection", ""), "FB");
    // A missing INI file reads as empty.
    asp.SetCfgPath(root + "/Nowhere");
    EXPECT_EQ(asp.AppConfig()->ReadString("App", "MainConnection", "dflt"), "dflt");
  }
  std::filesystem::remove_all(root);
}

// Records the order in which the virtual setters run.
class TRecordingProvider : public TqelAppServiceProvider {
 public:
  QEL_DECLARE_CLASS(TqelAppServiceProviderClass)
  static std::vector<std::string> Calls;
  static int Alive;
  // What the last destroyed instance saw. It starts as true so that a destructor that never ran
  // cannot look like a cleared registration.
  static bool RegisteredWhileDying;
  TRecordingProvider() { ++Alive; }
  ~TRecordingProvider() override {
    --Alive;
    RegisteredWhileDying = AppServiceProvider() != nullptr;
  }
  void SetAppExeName(const std::string& AValue) override {
    Calls.push_back("AppExeName");
    TqelAppServiceProvider::SetAppExeName(AValue);
  }
  void SetBinPath(const std::string& AValue) override {
    Calls.push_back("BinPath");
    TqelAppServiceProvider::SetBinPath(AValue);
  }
  void SetProgPath(const std::string& AValue) override {
    Calls.push_back("ProgPath");
    TqelAppServiceProvider::SetProgPath(AValue + "x/");  // later steps must read this
  }
  void SetCfgPath(const std::string& AValue) override {
    Calls.push_back("CfgPath");
    // The added X reveals whether RptPath is built from the stored folder or from the argument.
    TqelAppServiceProvider::SetCfgPath(AValue + "X");
  }
  void SetDataPath(const std::string& AValue) override {
    Calls.push_back("DataPath");
    TqelAppServiceProvider::SetDataPath(AValue);
  }
  void SetRptPath(const std::string& AValue) override {
    Calls.push_back("RptPath");
    TqelAppServiceProvider::SetRptPath(AValue);
  }
};
std::vector<std::string> TRecordingProvider::Calls;
int TRecordingProvider::Alive = 0;
bool TRecordingProvider::RegisteredWhileDying = true;
QEL_DEFINE_CLASS(TRecordingProvider, TqelAppServiceProvider, TqelAppServiceProviderClass,
                 TqelAppServiceProviderClass::Make<TRecordingProvider>)

TEST(qelAppServiceProvider, SettersAreVirtualAndRunInOrder) {
  TRecordingProvider::Calls.clear();
  TRecordingProvider asp;
  asp.SetAppExeName("/p/Bin/app");
  // ProgPath must precede the folders below it, and CfgPath must precede RptPath, which SetBinPath
  // builds from it.
  EXPECT_EQ(TRecordingProvider::Calls,
            (std::vector<std::string>{"AppExeName", "BinPath", "ProgPath", "DataPath", "CfgPath",
                                      "RptPath"}));
  // Later steps read what the (overridden) setters stored.
  EXPECT_EQ(asp.ProgPath(), "/p/x/");
  EXPECT_EQ(asp.DataPath(), "/p/x/Data");
  EXPECT_EQ(asp.CfgPath(), "/p/x/ConfigX");
  // SetBinPath passes "/p/", which is stored as "/p/x/"; "Config" makes that "/p/x/Config", stored
  // with the X, and "Report" is appended to the result.
  EXPECT_EQ(asp.RptPath(), "/p/x/ConfigX/Report");
}

TEST(qelAppServiceProvider, VirtualConstructorThroughTheClassReference) {
  const TqelAppServiceProviderClass* cls = TRecordingProvider::StaticClassInfo();
  std::unique_ptr<TqelAppServiceProvider> asp = cls->Create();
  EXPECT_NE(dynamic_cast<TRecordingProvider*>(asp.get()), nullptr);
  EXPECT_EQ(asp->ClassName(), "TRecordingProvider");
  EXPECT_TRUE(cls->InheritsFrom(TqelAppServiceProvider::StaticClassInfo()));
  EXPECT_EQ(asp->AppConfigFileName(), "AppConfig.ini");
  std::unique_ptr<TqelAppServiceProvider> base =
      TqelAppServiceProvider::StaticClassInfo()->Create();
  EXPECT_EQ(base->ClassName(), "TqelAppServiceProvider");
}

TEST(qelAppServiceProvider, RegistrationOwnsAndReplaces) {
  // The counts and pointers below hold only if earlier tests left nothing registered.
  ASSERT_EQ(AppServiceProvider(), nullptr);
  auto first = std::make_unique<TRecordingProvider>();
  TRecordingProvider* firstRaw = first.get();
  RegisterAppServiceProvider(std::move(first));
  EXPECT_EQ(AppServiceProvider(), firstRaw);
  EXPECT_EQ(TRecordingProvider::Alive, 1);

  auto second = std::make_unique<TRecordingProvider>();
  TRecordingProvider* secondRaw = second.get();
  // Set by hand so that the false expected below can only come from the first provider's
  // destructor.
  TRecordingProvider::RegisteredWhileDying = true;
  RegisterAppServiceProvider(std::move(second));
  EXPECT_EQ(AppServiceProvider(), secondRaw);
  EXPECT_EQ(TRecordingProvider::Alive, 1);                 // the first one was freed
  EXPECT_FALSE(TRecordingProvider::RegisteredWhileDying);  // after its reference was cleared

  RegisterAppServiceProvider(nullptr);
  EXPECT_EQ(AppServiceProvider(), nullptr);
  EXPECT_EQ(TRecordingProvider::Alive, 0);
  RegisterAppServiceProvider(nullptr);  // nothing registered: nothing happens
  EXPECT_EQ(AppServiceProvider(), nullptr);
}

// Reports its end on stderr, where the death-test machinery can see it.
class TLoudProvider : public TqelAppServiceProvider {
 public:
  ~TLoudProvider() override { std::fputs("provider freed\n", stderr); }
};

TEST(qelAppServiceProviderDeathTest, StillRegisteredProviderIsFreedAtProcessEnd) {
  // This style runs the child by starting the test binary afresh instead of continuing a forked
  // copy.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // std::exit runs the destructors of static objects, among them the registration's unique_ptr,
  // which frees the provider; an exit that skips them, such as _exit, would print nothing. The
  // statement runs in the child, so the parent's registration is untouched.
  EXPECT_EXIT(
      {
        RegisterAppServiceProvider(std::make_unique<TLoudProvider>());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "provider freed");
}

}  // namespace
