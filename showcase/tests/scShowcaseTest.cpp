// The demo program over a sample database of its own: the start-up creates it in a fresh
// temporary folder, then each case starts the program's module and opens its main window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "appdb/qelAppServiceProviderDB.h"
#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "dataobject/qelMemTable.h"
#include "forms/qelErrorDisplay.h"
#include "forms/qelUserDateFormat.h"
#include "forms/qelVirtualDataTreeview.h"
#include "forms/qelVirtualTreeModel.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/OS.h"
#include "showcase/FLibFormMain.h"
#include "showcase/FLibFormMainContainer.h"
#include "showcase/FinvKatVATGroupByVATTypeList.h"
#include "showcase/FinvKatVATList.h"
#include "showcase/FobjObjectList.h"
#include "showcase/modShowcaseMain.h"
#include "showcase/scShowcaseProgram.h"

namespace {

namespace fs = std::filesystem;

// The configuration (definitions, scripts, an INI file naming a database that does not exist
// yet) in a fresh temporary folder, for the whole test program.
class TSampleTree {
 public:
  static TSampleTree& Instance() {
    static TSampleTree tree;
    return tree;
  }
  ~TSampleTree() {
    std::error_code ignored;
    fs::remove_all(Root, ignored);
  }
  fs::path Root;
  std::string CfgPath;
  std::string Database;

 private:
  TSampleTree() {
    std::string pattern = GetTempDirectory() + "scShowcaseTest-XXXXXX";
    if (!mkdtemp(pattern.data())) throw Exception("mkdtemp failed");
    Root = pattern;
    const char* source = std::getenv("QEL_SOURCE_DIR");
    const fs::path config = fs::path(source ? source : ".") / "config";
    CfgPath = (Root / "Config").string();
    fs::create_directories(Root / "Data");
    fs::create_directories(CfgPath);
    fs::copy(config / "DOD", Root / "Config" / "DOD", fs::copy_options::recursive);
    fs::copy(config / "DBScript", Root / "Config" / "DBScript", fs::copy_options::recursive);
    Database = (Root / "Data" / "qelV2Dev.fdb").string();
    SaveStringToFile(CfgPath + "/AppConfig.ini",
                     "[App-Standard]\nConnectionMain=Main\n[Main]\nConnectionType=Firebird-IB\n"
                     "DBMS=Firebird\nUser_Name=SYSDBA\nSQLDialect=3\nDatabase=" +
                         Database + "\nTestDatabaseName=" + Database + "\n");
  }
};

class scShowcase : public ::testing::Test {
 protected:
  void SetUp() override {
    FPrevious = SetErrorDisplayHandler(
        [this](const std::exception& AError) { Errors.emplace_back(AError.what()); });
    Module = std::make_unique<TmodShowcaseMain>(TSampleTree::Instance().CfgPath);
    ASSERT_TRUE(Module->ActionStartup());
    Main = std::make_unique<TfrmLibFormMain>();
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    ASSERT_NE(Main->FrmContainer(), nullptr);
    WaitForLists();
  }
  void TearDown() override {
    Main.reset();
    Module.reset();
    SetErrorDisplayHandler(std::move(FPrevious));
  }

  QTabWidget& Pages() const { return *Main->FrmContainer()->pgcMain; }
  template <class T>
  T* Page(int AIndex) const {
    return dynamic_cast<T*>(Main->FrmContainer()->FormList().at(AIndex)->Form());
  }
  // Brings a page to the front as the user does, by choosing its tab, and waits for its rows.
  void Choose(int AIndex) {
    Pages().setCurrentIndex(AIndex);
    QApplication::processEvents();
    WaitForLists();
  }
  // Waits until every list page has loaded its rows (they load in the background).
  void WaitForLists() {
    for (const auto& page : Main->FrmContainer()->FormList())
      if (auto* list = dynamic_cast<TqelFrmCommonList*>(page->Form())) list->WaitForLoad();
  }
  static std::string Cell(TqelFrmCommonList& AList, int ARow, int AColumn) {
    TqelVirtualTreeModel& model = AList.Grid()->Model();
    return model.data(model.index(ARow, AColumn), Qt::DisplayRole).toString().toStdString();
  }
  // The first value of a select on the main connection.
  Variant Value(const std::string& ASQL) {
    std::unique_ptr<TqelDALQuery> q = AppServiceProviderDB()->Connection()->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Open();
    return q->DataSet().Fields()[0]->AsVariant();
  }
  void PressReturnIn(QLineEdit* AEdit) {
    AEdit->setFocus();
    QApplication::processEvents();
    QTest::keyClick(AEdit, Qt::Key_Return);
    WaitForLists();
  }

  std::vector<std::string> Errors;
  std::unique_ptr<TmodShowcaseMain> Module;
  std::unique_ptr<TfrmLibFormMain> Main;

 private:
  TqelErrorDisplayHandler FPrevious;
};

// Runs first: the fixture's start-up found no database and created it from the scripts.
TEST_F(scShowcase, StartupCreatesTheMissingSampleDatabaseAndOpensIt) {
  EXPECT_TRUE(fs::exists(TSampleTree::Instance().Database));
  EXPECT_EQ(AppServiceProviderDB()->Connection()->ActiveDatabase(),
            TSampleTree::Instance().Database);
  EXPECT_GT(Value("select count(*) from OBJ_OBJECT").AsInteger(), 0);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(scShowcase, FivePagesInOrderWithTheObjectListInFrontAndLoaded) {
  const char* captions[] = {"frmCalDayList", "USt-Sätze", "USt-Sätze GroupBy", "frmObjectList",
                            "Inventar"};
  ASSERT_EQ(Pages().count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Pages().tabText(i).toStdString(), captions[i]) << i;
  EXPECT_EQ(Pages().currentIndex(), 3);
  TfrmObjectList* objects = Page<TfrmObjectList>(3);
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(objects->Grid()->NodeCount(), Value("select count(*) from OBJ_OBJECT").AsInteger());
  EXPECT_EQ(objects->PKValue().AsInteger(), Value("select min(ID) from OBJ_OBJECT").AsInteger());
  // Captions are the definition's labels once bound.
  EXPECT_EQ(objects->Grid()
                ->Model()
                .headerData(3, Qt::Horizontal, Qt::DisplayRole)
                .toString()
                .toStdString(),
            "Bezeichnung");
  // The other pages load when the user first chooses them.
  auto* days = Page<TqelFrmCommonList>(0);
  EXPECT_EQ(days->Grid()->NodeCount(), 0);
  Choose(0);
  EXPECT_EQ(days->Grid()->NodeCount(), Value("select count(*) from CAL_DAY").AsInteger());
  EXPECT_EQ(Page<TqelFrmCommonList>(0)->Grid()->header()->count(), 18);
  Choose(4);
  EXPECT_EQ(Page<TqelFrmCommonList>(4)->Grid()->NodeCount(),
            Value("select count(*) from OBJ_INVENTORY").AsInteger());
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(scShowcase, VatListStartsFilteredToTodayAndReturnRefreshesWithTheEdits) {
  TfrmInvVATList* vat = Page<TfrmInvVATList>(1);
  ASSERT_NE(vat, nullptr);
  EXPECT_EQ(vat->edtFilterDueDate->text().toStdString(), DateToStr(Date()));
  EXPECT_TRUE(vat->edtFilterTaxType->text().isEmpty());
  Choose(1);
  const int today = Value(
                        "select count(*) from INV_VAT where VALID_BEG <= current_date and "
                        "(VALID_END is null or VALID_END >= current_date)")
                        .AsInteger();
  ASSERT_GT(today, 0);
  EXPECT_EQ(vat->Grid()->NodeCount(), today);

  vat->edtFilterDueDate->clear();
  PressReturnIn(vat->edtFilterDueDate);
  const int all = Value("select count(*) from INV_VAT").AsInteger();
  EXPECT_GT(all, today);
  EXPECT_EQ(vat->Grid()->NodeCount(), all);

  const std::string token = Cell(*vat, 0, 1);
  ASSERT_FALSE(token.empty());
  vat->edtFilterTaxType->setText(QString::fromStdString(token));
  PressReturnIn(vat->edtFilterTaxType);
  EXPECT_EQ(vat->Grid()->NodeCount(),
            Value("select count(*) from INV_VAT v join INV_VATTYPE t on t.ID = v.ID_VATTYPE "
                  "where t.TOKEN = '" +
                  token + "'")
                .AsInteger());
  for (int row = 0; row < vat->Grid()->NodeCount(); ++row) EXPECT_EQ(Cell(*vat, row, 1), token);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// Under the user's locale the due date reads with a four-digit year, and the rates' validity
// dates show the definition's display option ("dd.mm.yyyy") whatever the locale writes.
TEST_F(scShowcase, VatDatesShowFourDigitYearsAndTheDefinitionsFormatUnderAnyLocale) {
  struct TCase {
    QLocale Locale;
    bool MonthFirst;  // the locale's order; either way with a four-digit year
    const char* Separator;
  };
  const TCase cases[] = {
      {QLocale(QLocale::German, QLocale::Germany), false, "."},
      {QLocale(QLocale::English, QLocale::UnitedStates), true, "/"},
  };
  // Puts the default locale and the formats back however the test ends.
  struct TRestore {
    QLocale Locale;
    TFormatSettings Formats = FormatSettings();
    ~TRestore() {
      QLocale::setDefault(Locale);
      FormatSettings() = Formats;
    }
  } restore;
  int year = 0, month = 0, day = 0;
  DecodeDate(Date(), year, month, day);
  for (const TCase& c : cases) {
    const std::string name = c.Locale.name().toStdString();
    QLocale::setDefault(c.Locale);
    ApplyUserDateFormat(QLocale());
    const std::string sep = c.Separator;
    const std::string dd = (day < 10 ? "0" : "") + std::to_string(day);
    const std::string mm = (month < 10 ? "0" : "") + std::to_string(month);
    const std::string today = c.MonthFirst ? std::to_string(month) + sep + std::to_string(day) +
                                                 sep + std::to_string(year)
                                           : dd + sep + mm + sep + std::to_string(year);

    auto vat = TfrmCommon::Create<TfrmInvVATList>();
    EXPECT_EQ(vat->edtFilterDueDate->text().toStdString(), today) << name;
    vat->edtFilterDueDate->clear();
    vat->ActionRefresh();
    vat->WaitForLoad();
    // The first regular rate of the sample data: 1 January to 30 June 1968.
    int row = 0;
    while (row < vat->Grid()->NodeCount() && Cell(*vat, row, 2) != "01.01.1968") ++row;
    ASSERT_LT(row, vat->Grid()->NodeCount()) << name << ": " << Cell(*vat, 0, 2);
    EXPECT_EQ(Cell(*vat, row, 3), "30.06.1968") << name;
  }
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(scShowcase, BadDueDateShowsTheErrorAndKeepsTheRows) {
  TfrmInvVATList* vat = Page<TfrmInvVATList>(1);
  Choose(1);
  const int rows = vat->Grid()->NodeCount();
  ASSERT_GT(rows, 0);
  const Variant focused = vat->PKValue();
  vat->edtFilterDueDate->setText(QStringLiteral("kein Datum"));
  PressReturnIn(vat->edtFilterDueDate);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("kein Datum"), std::string::npos) << Errors[0];
  EXPECT_EQ(vat->Grid()->NodeCount(), rows);
  EXPECT_EQ(vat->PKValue().AsInteger(), focused.AsInteger());
  EXPECT_FALSE(Cell(*vat, 0, 1).empty());
}

TEST_F(scShowcase, GroupedVatListHasOneRowPerTypeTokenInTokenOrder) {
  Choose(2);
  auto* grouped = Page<TfrmInvVATGroupByVATTypeList>(2);
  ASSERT_NE(grouped, nullptr);
  const int types = Value(
                        "select count(distinct t.TOKEN) from INV_VAT v join INV_VATTYPE t on "
                        "t.ID = v.ID_VATTYPE")
                        .AsInteger();
  ASSERT_EQ(grouped->Grid()->NodeCount(), types);
  std::string previous;
  int counted = 0;
  for (int row = 0; row < types; ++row) {
    const std::string token = Cell(*grouped, row, 0);
    EXPECT_LT(previous, token) << row;
    EXPECT_EQ(grouped->NodeKey(row)->AsString(), token);
    previous = token;
    counted += std::stoi(Cell(*grouped, row, 1));
  }
  EXPECT_EQ(counted, Value("select count(*) from INV_VAT").AsInteger());
  const char* captions[] = {"USt-Typ",         "Anzahl",           "Steuersatz min.",
                            "Steuersatz max.", "Steuersatz Summe", "Steuersatz Mittel"};
  for (int column = 0; column < 6; ++column)
    EXPECT_EQ(grouped->Grid()
                  ->Model()
                  .headerData(column, Qt::Horizontal, Qt::DisplayRole)
                  .toString()
                  .toStdString(),
              captions[column]);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(scShowcase, ScreenshotsShowEveryPageOnce) {
  const fs::path dir = TSampleTree::Instance().Root / "screenshots";
  const std::vector<std::string> files = ShowcaseSaveScreenshots(*Main, dir.string());
  ASSERT_EQ(files.size(), 6u);
  EXPECT_EQ(fs::path(files[1]).filename().string(), "2-USt-S_tze.png");
  for (std::size_t i = 0; i < 5; ++i) {
    QImage image(QString::fromStdString(files[i]));
    EXPECT_EQ(image.size(), Main->size() * Main->devicePixelRatio()) << files[i];
  }
  // Last the object edit form, a window of its own that was closed again.
  EXPECT_EQ(fs::path(files[5]).filename().string(), "6-Objekt-bearbeiten.png");
  const QImage edit(QString::fromStdString(files[5]));
  EXPECT_FALSE(edit.isNull());
  EXPECT_NE(edit.size(), Main->size() * Main->devicePixelRatio());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Each page was brought to the front and loaded on the way; the object list is in front for
  // its edit form.
  for (int i = 0; i < 5; ++i) EXPECT_GT(Page<TqelFrmCommonList>(i)->Grid()->NodeCount(), 0) << i;
  EXPECT_EQ(Pages().currentIndex(), 3);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// The program's own run, as scripts/demo starts it: the test program's folder has no
// configuration, so start-up fails; without a person watching that is a message and exit code 1,
// and a wrong call is exit code 2, both before any window.
TEST(scShowcaseRun, FailedStartupAndWrongCallsExitNonZero) {
  const fs::path dir = TSampleTree::Instance().Root / "no-screenshots";
  std::ostringstream out, err;
  EXPECT_EQ(ShowcaseRun({"--screenshots", dir.string()}, out, err), 1);
  EXPECT_NE(err.str().find("nicht konfiguriert"), std::string::npos) << err.str();
  EXPECT_FALSE(fs::exists(dir / "1-frmCalDayList.png"));
  EXPECT_EQ(AppServiceProviderDB(), nullptr);

  std::ostringstream out2, err2;
  EXPECT_EQ(ShowcaseRun({"--screenshots"}, out2, err2), 2);
  EXPECT_NE(err2.str().find("Aufruf: qelShowcase"), std::string::npos);
  EXPECT_EQ(ShowcaseRun({"--help"}, out2, err2), 0);
  EXPECT_NE(out2.str().find("--screenshots VERZEICHNIS"), std::string::npos);
}

}  // namespace
