/*
 * Takes a data module from start-up to destruction and checks who holds the provider at each
 * point. TmodTest names TCountingProvider as its provider class and records what StartupRun finds,
 * while the counter shows when providers are freed. A successful creation in ActionStartup is
 * registered process-wide, so the fixture clears the registration after each test.
 */
#include "app/qelDMMain.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/rtl/Exception.h"
#include "platform/rtl/OS.h"

namespace {

class TCountingProvider : public TqelAppServiceProvider {
 public:
  QEL_DECLARE_CLASS(TqelAppServiceProviderClass)
  static int Alive;
  static std::string ExeSeen;
  TCountingProvider() { ++Alive; }
  ~TCountingProvider() override { --Alive; }
  void SetAppExeName(const std::string& AValue) override {
    ExeSeen = AValue;
    TqelAppServiceProvider::SetAppExeName(AValue);
  }
};
int TCountingProvider::Alive = 0;
std::string TCountingProvider::ExeSeen;
QEL_DEFINE_CLASS(TCountingProvider, TqelAppServiceProvider, TqelAppServiceProviderClass,
                 TqelAppServiceProviderClass::Make<TCountingProvider>)

// A concrete module: names its provider class and records what its start-up step saw.
class TmodTest : public TmodMain {
 public:
  // ActionStartup raises without a provider class, so it is set here, before any start. The two
  // flags choose whether StartupRun returns false or throws.
  explicit TmodTest(bool AResult = true, bool AThrow = false) : FResult(AResult), FThrow(AThrow) {
    FASPClass = TCountingProvider::StaticClassInfo();
  }
  bool RunCalled = false;
  bool ProviderReadyInRun = false;

 protected:
  bool StartupRun() override {
    bool inherited = TmodMain::StartupRun();
    RunCalled = true;
    // A non-empty CfgPath shows that SetAppExeName ran before this step; the null check on ASP()
    // must stay ahead of the dereference.
    ProviderReadyInRun = AppServiceProvider() == ASP() && ASP() && !ASP()->CfgPath().empty();
    if (FThrow) throw std::runtime_error("Start fehlgeschlagen");
    return inherited && FResult;
  }

 private:
  bool FResult;
  bool FThrow;
};

class qelDMMain : public ::testing::Test {
 protected:
  void TearDown() override { RegisterAppServiceProvider(nullptr); }
};

TEST_F(qelDMMain, StartupCreatesRegistersAndDerivesFromTheRunningProgram) {
  {
    TmodTest mod;
    EXPECT_EQ(mod.ASP(), nullptr);
    EXPECT_TRUE(mod.ActionStartup());
    ASSERT_NE(mod.ASP(), nullptr);
    EXPECT_EQ(AppServiceProvider(), mod.ASP());
    EXPECT_EQ(mod.ASP()->ClassName(), "TCountingProvider");
    EXPECT_TRUE(mod.RunCalled);
    EXPECT_TRUE(mod.ProviderReadyInRun);
    const std::string exe = GetModuleFileName();
    EXPECT_EQ(TCountingProvider::ExeSeen, exe);  // set through the virtual setter
    EXPECT_EQ(mod.ASP()->AppExeName(), exe);
    // Ties the test to its executable's name: building it under another name breaks this line.
    EXPECT_EQ(mod.ASP()->AppName(), "qelDMMainTest");
    EXPECT_EQ(mod.ASP()->BinPath(), ExtractFilePath(exe));
    EXPECT_EQ(TCountingProvider::Alive, 1);
  }
  // Destroying the module unregistered and freed its provider.
  EXPECT_EQ(AppServiceProvider(), nullptr);
  EXPECT_EQ(TCountingProvider::Alive, 0);
}

TEST_F(qelDMMain, StartupReturnsTheResultOfStartupRun) {
  TmodTest mod(false);
  EXPECT_FALSE(mod.ActionStartup());
  EXPECT_NE(AppServiceProvider(), nullptr);  // registered all the same
}

TEST_F(qelDMMain, FailuresOfStartupReachTheCaller) {
  TmodTest mod(true, true);
  EXPECT_THROW(mod.ActionStartup(), std::runtime_error);
  // Registration comes before StartupRun, so a step that throws leaves the provider registered
  // until the module is destroyed.
  EXPECT_EQ(AppServiceProvider(), mod.ASP());
}

TEST_F(qelDMMain, ModuleWithoutProviderClassCannotStart) {
  // A plain TmodMain has a null FASPClass, and that check comes before anything is created, so the
  // registration stays empty.
  TmodMain mod;
  try {
    mod.ActionStartup();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "TmodMain.ActionStartup(): es ist keine Klasse für den "
              "Application-Service-Provider angegeben");
  }
  EXPECT_EQ(AppServiceProvider(), nullptr);
}

TEST_F(qelDMMain, DataModuleDestroyFreesTheProviderOnce) {
  TmodTest mod;
  ASSERT_TRUE(mod.ActionStartup());
  mod.DataModuleDestroy();
  EXPECT_EQ(mod.ASP(), nullptr);
  EXPECT_EQ(AppServiceProvider(), nullptr);
  EXPECT_EQ(TCountingProvider::Alive, 0);
  mod.DataModuleDestroy();  // and again on destruction: nothing left to do
}

TEST_F(qelDMMain, ModuleLeavesAProviderItDidNotStartAlone) {
  TmodTest running;
  ASSERT_TRUE(running.ActionStartup());
  {
    // Its FASP stays null, so its destructor leaves the running module's provider registered.
    TmodTest idle;  // never started
  }
  EXPECT_EQ(AppServiceProvider(), running.ASP());
  EXPECT_EQ(TCountingProvider::Alive, 1);
}

TEST_F(qelDMMain, SecondStartupReplacesTheProvider) {
  TmodTest mod;
  ASSERT_TRUE(mod.ActionStartup());
  TqelAppServiceProvider* first = mod.ASP();
  // Creates the second provider before the registration frees the first, so the count passes
  // through 2 and returns to 1.
  ASSERT_TRUE(mod.ActionStartup());
  EXPECT_NE(mod.ASP(), first);  // both lived at once, so the addresses differ
  EXPECT_EQ(AppServiceProvider(), mod.ASP());
  EXPECT_EQ(TCountingProvider::Alive, 1);
}

}  // namespace
