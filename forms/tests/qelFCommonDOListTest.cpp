#include "forms/qelFCommonDOList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>

#include "appdb/qelAppServiceProviderDB.h"
#include "dataobject/qelDataObjectField.h"
#include "dataobject/tests/qelDOTestDatabase.h"
#include "forms/qelFCommonDODialog.h"
#include "forms/qelFCommonDOEdit.h"
#include "forms/qelFCommonEditHost.h"
#include "forms/qelTextWidth.h"
#include "forms/qelVirtualDataTreeview.h"
#include "forms/qelVirtualTreeModel.h"
#include "forms/tests/qelFormsTestSupport.h"
#include "forms/tests/qelSampleProvider.h"
#include "foundation/qelVariant.h"
#include "platform/rtl/Exception.h"

namespace {

namespace fs = std::filesystem;
using qel_do_test::TcalDOSDay;
using qel_do_test::TobjDOBase;
using qel_do_test::TtstDONoFile;

// The objects with their number and name, key Obj_ID; AFilter (when set) runs in ApplyFilter.
class TObjectList : public TqelFrmCommonDOList {
 public:
  using TqelFrmCommonDOList::TqelFrmCommonDOList;
  // Read anew at each ApplyFilter, so a test can set, replace or drop it between two refreshes of
  // the same list.
  std::function<void(TqelDataObject&)> Filter;
  // Held as a pointer so that a derived constructor can choose another class before FormCreate
  // reads it.
  const TqelDataObjectClass* DOClass = TobjDOBase::StaticClassInfo();

  using TqelFrmCommonDOList::FPKName;

 protected:
  void DefineColumns() override {
    TqelFrmCommonDOList::DefineColumns();
    // The order fixes the column numbers the tests pass to Cell and Header: 0 is the key, 1 the
    // number, 2 the name.
    AddDataColumn("Obj_ID", 50);
    AddDataColumn("Obj_Number", 150);
    AddDataColumn("Obj_Name", 250);
  }
  void FormCreate() override {
    TqelFrmCommonDOList::FormCreate();
    CreateDataObject(*DOClass);
  }
  void ApplyFilter() override {
    TqelFrmCommonDOList::ApplyFilter();
    // FDOMain stays null when the data object could not be created, as in TBrokenList.
    if (Filter && FDOMain) Filter(*FDOMain);
  }
};

// A list whose data object has no definition file: its creation fails.
class TBrokenList : public TObjectList {
 public:
  explicit TBrokenList(QWidget* AOwner = nullptr) : TObjectList(AOwner) {
    // Runs after the base class has set its default and before the creation event, so FormCreate
    // already sees this class.
    DOClass = TtstDONoFile::StaticClassInfo();
  }
};

// Calendar days, which can be deleted.
class TDayList : public TqelFrmCommonDOList {
 public:
  using TqelFrmCommonDOList::TqelFrmCommonDOList;

 protected:
  void DefineColumns() override { AddDataColumn("Day_ID", 100); }
  void FormCreate() override {
    TqelFrmCommonDOList::FormCreate();
    CreateDataObject(*TcalDOSDay::StaticClassInfo());
  }
};

// Binds no controls, so its test reads the row through srcMain.
class TObjectEdit : public TqelFrmCommonDOEdit {
 public:
  using TqelFrmCommonDOEdit::TqelFrmCommonDOEdit;

 protected:
  void FormCreate() override {
    TqelFrmCommonDOEdit::FormCreate();
    CreateDataObject(*TobjDOBase::StaticClassInfo());
  }
};

// An edit form over objects that binds the key as well; it gets its data object from outside.
class TKeyedObjectEdit : public TqelFrmCommonDOEdit {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TKeyedObjectEdit(QWidget* AOwner = nullptr) : TqelFrmCommonDOEdit(AOwner) {
    auto* layout = new QVBoxLayout(this);
    edtID = new QLineEdit(this);
    edtName = new QLineEdit(this);
    layout->addWidget(edtID);
    layout->addWidget(edtName);
    BindControl(edtID, "Obj_ID");
    BindControl(edtName, "obj_name");  // letter case does not matter
  }
  // Both edits belong to the form as their Qt parent and must not be deleted separately.
  QLineEdit* edtID;
  QLineEdit* edtName;
};
QEL_DEFINE_CLASS(TKeyedObjectEdit, TqelFrmCommonDOEdit, TfrmCommonClass,
                 &TfrmCommon::Make<TKeyedObjectEdit>)

// VAT types, read from invDOVATType.dod: the token's Width is 20, as the column's varchar(20).
QEL_TEST_DATA_OBJECT_CLASS(TinvDOVATType, TqelDataObject)

// An edit form of VAT types with the token in a line edit.
class TVATTypeEdit : public TqelFrmCommonDOEdit {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TVATTypeEdit(QWidget* AOwner = nullptr) : TqelFrmCommonDOEdit(AOwner) {
    auto* layout = new QFormLayout(this);
    edtToken = new QLineEdit(this);
    layout->addRow(QStringLiteral("&Kürzel:"), edtToken);
    BindControl(edtToken, "VatType_Token");
  }
  QLineEdit* edtToken;

 protected:
  void FormCreate() override {
    TqelFrmCommonDOEdit::FormCreate();
    CreateDataObject(*TinvDOVATType::StaticClassInfo());
  }
};
QEL_DEFINE_CLASS(TVATTypeEdit, TqelFrmCommonDOEdit, TfrmCommonClass,
                 &TfrmCommon::Make<TVATTypeEdit>)

class TObjectDialog : public TqelFrmCommonDODialog {
 public:
  using TqelFrmCommonDODialog::TqelFrmCommonDODialog;

 protected:
  void FormCreate() override {
    TqelFrmCommonDODialog::FormCreate();
    CreateDataObject(*TobjDOBase::StaticClassInfo());
  }
};

// A fresh copy of the sample database, and the database provider registered with its main
// connection open on it, as a program's start-up leaves them.
class qelFCommonDOListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string database;
    // Has to come first: it supplies the database name that the second connection opens.
    Provider = RegisterSampleProvider(Folder, database);
    Check = NewFBConnection(database);
    Check->Open();
  }
  void TearDown() override {
    Check->Close();
    // The forms are locals of the test bodies, so they are destroyed before the provider is
    // unregistered here.
    RegisterAppServiceProvider(nullptr);
  }
  template <class T>
  std::unique_ptr<T> Show() {
    auto list = TfrmCommon::Create<T>();
    list->resize(700, 400);
    list->show();
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function has one to return.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    return list;
  }
  static std::string Cell(TqelFrmCommonList& AList, int ARow, int AColumn) {
    // Asks the model for the display text, so the row need not be painted or in view.
    TqelVirtualTreeModel& model = AList.Grid()->Model();
    return model.data(model.index(ARow, AColumn), Qt::DisplayRole).toString().toStdString();
  }
  static std::string Header(TqelFrmCommonList& AList, int AColumn) {
    return AList.Grid()
        ->Model()
        .headerData(AColumn, Qt::Horizontal, Qt::DisplayRole)
        .toString()
        .toStdString();
  }
  // The first value of a select on a connection of its own.
  Variant Value(const std::string& ASQL) {
    // The select must yield a row; an aggregate such as count(*) does so even on an empty table.
    // The result is returned by value and so outlives the query. A change found here has reached
    // the database, not just the form's own rows.
    std::unique_ptr<TqelDALQuery> q = Check->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Open();
    return q->DataSet().Fields()[0]->AsVariant();
  }

  // Declared before Check and so destroyed after it: the folder outlives the connection to the
  // database.
  TqelTestFolder Folder;
  TqelAppServiceProviderDB* Provider = nullptr;
  std::unique_ptr<TqelDALConnectionFB_IB> Check;
  TErrorRecorder Errors;
};

TEST_F(qelFCommonDOListTest, RefreshShowsTheDataObjectsRowsInKeyOrderWithTheirLabels) {
  auto list = Show<TObjectList>();
  ASSERT_NE(list->DOMain(), nullptr);
  EXPECT_EQ(&list->DOMain()->Connection(), Provider->Connection());
  EXPECT_EQ(list->FPKName, "Obj_ID");
  // Showing a list does not load it; only a refresh does.
  EXPECT_EQ(list->Grid()->NodeCount(), 0);

  list->ActionRefresh();
  list->WaitForLoad();
  const int count = Value("select count(*) from OBJ_OBJECT").AsInteger();
  ASSERT_EQ(list->Grid()->NodeCount(), count);
  ASSERT_GT(count, 1);
  // Below the smallest key expected, so the first comparison holds. The strict comparison that
  // follows also rules out duplicates: keys 3, 3 would fail at the second node.
  int previous = -1;
  for (TqelNode n = 0; n < list->Grid()->NodeCount(); ++n) {
    const int key = list->NodeKey(n)->AsInteger();
    EXPECT_GT(key, previous) << "node " << n;
    previous = key;
  }
  const int first = Value("select min(ID) from OBJ_OBJECT").AsInteger();
  EXPECT_EQ(list->PKValue().AsInteger(), first);
  EXPECT_EQ(Cell(*list, 0, 0), std::to_string(first));
  EXPECT_EQ(Cell(*list, 0, 2),
            Value("select NAME from OBJ_OBJECT where ID = " + std::to_string(first)).AsString());
  // The captions became the definition's display labels.
  EXPECT_EQ(Header(*list, 1), "Nummer");
  EXPECT_EQ(Header(*list, 2), "Bezeichnung");
}

TEST_F(qelFCommonDOListTest, FiltersApplyPerRefreshAndPKValueFocusesARow) {
  auto list = Show<TObjectList>();
  list->ActionRefresh();
  list->WaitForLoad();
  const int all = list->Grid()->NodeCount();
  const int last = Value("select max(ID) from OBJ_OBJECT").AsInteger();
  list->SetPKValue(last);
  // Rows are in key order, so the largest key sits in the last node: with 5 rows that is node 4.
  EXPECT_EQ(list->Grid()->FocusedNode(), all - 1);
  EXPECT_EQ(list->PKValue().AsInteger(), last);

  list->Filter = [last](TqelDataObject& ADO) { ADO.FilterAdd("Obj_ID", Variant(last)); };
  list->ActionRefresh();
  list->WaitForLoad();
  ASSERT_EQ(list->Grid()->NodeCount(), 1);
  EXPECT_EQ(list->PKValue().AsInteger(), last);

  // The previous refresh's filter is cleared before the next one applies its own.
  list->Filter = nullptr;
  list->ActionRefresh();
  list->WaitForLoad();
  EXPECT_EQ(list->Grid()->NodeCount(), all);
  EXPECT_TRUE(Errors.Messages().empty());
}

TEST_F(qelFCommonDOListTest, ListWithoutItsDataObjectShowsTheErrorAndEveryRefreshFails) {
  auto list = Show<TBrokenList>();
  // The failed creation is shown as a message and does not reach the caller, so Show still returns
  // a usable form.
  ASSERT_EQ(Errors.Messages().size(), 1u);
  EXPECT_EQ(list->DOMain(), nullptr);
  try {
    // The error is raised by this call itself, so there is no load to wait for. It comes from
    // binding the first data column and therefore names the field, not the absent data object.
    list->ActionRefresh();
    ADD_FAILURE() << "refresh without a data object succeeded";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(),
              "TDataColumn.BindDBField(): das Feld \"Obj_ID\" ist in der Datenmenge nicht "
              "enthalten");
  }
  EXPECT_EQ(list->Grid()->NodeCount(), 0);
}

TEST_F(qelFCommonDOListTest, DeleteRemovesTheFocusedRowFromTheDatabaseAndFocusesItsNeighbour) {
  auto list = Show<TDayList>();
  list->ActionRefresh();
  list->WaitForLoad();
  const int count = list->Grid()->NodeCount();
  ASSERT_GT(count, 2);
  const Variant second = *list->NodeKey(1);
  const Variant third = *list->NodeKey(2);
  list->SetPKValue(second);
  list->ActionDelete();
  list->WaitForLoad();
  EXPECT_EQ(list->Grid()->NodeCount(), count - 1);
  EXPECT_EQ(Value("select count(*) from CAL_DAY where ID = " + second.AsString()).AsInteger(), 0);
  // The row that took its place is focused; the deleted key is nowhere.
  EXPECT_TRUE(VarEquals(list->PKValue(), third));
  for (TqelNode n = 0; n < list->Grid()->NodeCount(); ++n)
    EXPECT_FALSE(VarEquals(*list->NodeKey(n), second));
}

TEST_F(qelFCommonDOListTest, EditAndDialogFormsWorkOnTheirOwnDataObject) {
  const int first = Value("select min(ID) from OBJ_OBJECT").AsInteger();
  auto edit = TfrmCommon::Create<TObjectEdit>();
  EXPECT_EQ(edit->Caption(), "qelFrmCommonDOEdit");
  ASSERT_NE(edit->srcMain(), nullptr);
  edit->SetPKValue(first);
  edit->StartBrowse();
  EXPECT_EQ(edit->srcMain()->RecordCount(), 1);
  EXPECT_EQ(edit->srcMain()->FieldByName("Obj_ID").Value().AsInteger(), first);
  // No row has this key, so the fetch finds 0 rows where the form needs exactly one, and StartEdit
  // raises.
  edit->SetPKValue(-1);
  EXPECT_THROW(edit->StartEdit(), EqelDOFetchCountMismatch);

  auto dialog = TfrmCommon::Create<TObjectDialog>();
  EXPECT_EQ(dialog->Caption(), "qelFrmCommonDODialog");
  ASSERT_NE(dialog->DOMain(), nullptr);
  EXPECT_EQ(&dialog->DOMain()->Connection(), Provider->Connection());
  EXPECT_TRUE(Errors.Messages().empty());
}

TEST_F(qelFCommonDOListTest, DOEditBindsByFieldNameAndNeverWritesTheKey) {
  auto edit = TfrmCommon::Create<TKeyedObjectEdit>();
  // Without a data object there is nothing to show, and what the user typed would be lost.
  try {
    edit->StartEdit();
    ADD_FAILURE() << "started without a data object";
  } catch (const EqelException& E) {
    EXPECT_EQ(E.Message(),
              "TqelFrmCommonDOEdit.PrepareForm(): das Bearbeitungsformular hat kein Datenobjekt");
  }
  // Only edits, texts of several lines and combo boxes bind, and each field once.
  QLabel label;
  EXPECT_THROW(edit->BindControl(&label, "Obj_Number"), EqelException);
  QLineEdit other;
  EXPECT_THROW(edit->BindControl(&other, "OBJ_NAME"), EqelException);
  EXPECT_EQ(edit->ControlOf("OBJ_NAME"), edit->edtName);

  edit->UseDataObjectClass(*TobjDOBase::StaticClassInfo());
  TqelDataObject* first = edit->srcMain();
  edit->UseDataObjectClass(*TcalDOSDay::StaticClassInfo());  // keeps the one it has
  EXPECT_EQ(edit->srcMain(), first);

  const int id = Value("select min(ID) from OBJ_OBJECT").AsInteger();
  edit->SetPKValue(id);
  edit->StartEdit();
  EXPECT_EQ(edit->edtID->text().toStdString(), std::to_string(id));
  EXPECT_TRUE(edit->edtID->isReadOnly());
  EXPECT_FALSE(edit->edtName->isReadOnly());
  // The definition's width, in characters; Qt's limit in code units is not used.
  const auto* width = qobject_cast<const TqelTextWidthValidator*>(edit->edtName->validator());
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->Width(), 100);
  EXPECT_EQ(edit->edtName->maxLength(), 32767);
  EXPECT_EQ(edit->FirstEditControl(), edit->edtName);
  // A key put into its control is not written; the row keeps its key.
  edit->edtID->setText(QStringLiteral("999999"));
  edit->edtName->setText(QStringLiteral("Umbenannt"));
  edit->SaveChanges();
  EXPECT_EQ(Value("select NAME from OBJ_OBJECT where ID = " + std::to_string(id)).AsString(),
            "Umbenannt");
  EXPECT_EQ(Value("select count(*) from OBJ_OBJECT where ID = 999999").AsInteger(), 0);
  EXPECT_EQ(edit->PKValue().AsInteger(), id);
  EXPECT_TRUE(Errors.Messages().empty());
}

// ---- a field's width counts characters: Width=20 holds 20 emoji (U+1F600, two UTF-16 code
// units each) ----

const std::string Emoji = "\xF0\x9F\x98\x80";

std::string Emojis(int ACount) {
  std::string text;
  for (int i = 0; i < ACount; ++i) text += Emoji;
  return text;
}

// The token of the VAT type REG is Stored; the edit window shows it whole, the user acts on
// the token's line edit (Act) and presses OK; then the row holds Written, byte for byte.
struct TWidthCase {
  const char* Name;
  std::string Stored;
  std::function<void(QLineEdit&)> Act;
  std::string Written;
};

void PrintTo(const TWidthCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class qelFCommonDOEditWidth : public qelFCommonDOListTest,
                              public ::testing::WithParamInterface<TWidthCase> {
 protected:
  void Exec(const std::string& ASQL) {
    Check->TranStart();
    std::unique_ptr<TqelDALQuery> q = Check->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Execute();
    Check->TranCommit();
  }
};

TEST_P(qelFCommonDOEditWidth, TheTokenKeepsWholeCharactersUpToItsWidth) {
  const TWidthCase& c = GetParam();
  Exec("update INV_VATTYPE set TOKEN = '" + c.Stored + "' where ID = 'REG'");
  auto host = TfrmCommon::Create<TqelFrmCommonEditHost>();
  auto* edit = static_cast<TVATTypeEdit*>(host->SetFrmEditClass(TVATTypeEdit::StaticClassInfo()));
  host->SetPKValue(Variant("REG"));
  bool stepped = false;
  // Runs in the host's modal loop; it presses OK whatever it found, so that a failure cannot
  // leave the window open.
  QTimer::singleShot(0, [&] {
    QWidget* window = host->ModalWindow();
    EXPECT_TRUE(window && QApplication::activeModalWidget() == window);
    if (window) {
      window->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // The whole token is shown, however many code units its characters take.
    EXPECT_EQ(edit->edtToken->text().toStdString(), c.Stored);
    edit->edtToken->setFocus();
    c.Act(*edit->edtToken);
    stepped = true;
    QTest::mouseClick(host->btnOK, Qt::LeftButton);
  });
  host->ActionEdit();
  EXPECT_TRUE(stepped);
  EXPECT_FALSE(host->isVisible());
  EXPECT_TRUE(Errors.Messages().empty()) << Errors.Messages().front();
  const std::string written = Value("select TOKEN from INV_VATTYPE where ID = 'REG'").AsString();
  EXPECT_EQ(written, c.Written);
  EXPECT_EQ(CharacterCount(QString::fromStdString(written)),
            CharacterCount(QString::fromStdString(c.Written)));
}

const std::string Team19 = "Team " + Emojis(14);
const std::string Team20 = "Team " + Emojis(15);
const std::string Letters19 = "Team abcdefghijklmn";

void End(QLineEdit& AEdit) {
  QTest::keyClick(&AEdit, Qt::Key_End);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, qelFCommonDOEditWidth,
    ::testing::Values(
        // The fault: Qt's limit in code units showed 13 of the 20 characters and wrote
        // "Beam " with 7 emoji and half of an eighth.
        TWidthCase{"FiveLettersAndFifteenEmojiAreShownWholeAndWrittenBack", Team20,
                   [](QLineEdit& AEdit) {
                     QTest::keyClick(&AEdit, Qt::Key_Home);
                     QTest::keyClick(&AEdit, Qt::Key_Right, Qt::ShiftModifier);
                     TypeText(&AEdit, "B");
                   },
                   "Beam " + Emojis(15)},
        // The 20th character typed fits, the 21st does not.
        TWidthCase{"TypingBeyondTheLimitIsRefused", Team19,
                   [](QLineEdit& AEdit) {
                     End(AEdit);
                     TypeText(&AEdit, QString::fromStdString(Emoji + "x" + Emoji));
                     EXPECT_EQ(AEdit.text().toStdString(), Team20);
                   },
                   Team20},
        // 19 characters and a pasted emoji: Qt's limit in code units kept half of it.
        TWidthCase{"PasteThatWouldSplitAPairAtTheLimitKeepsItWhole", Letters19,
                   [](QLineEdit& AEdit) {
                     End(AEdit);
                     PasteText(AEdit, QString::fromStdString(Emoji));
                   },
                   Letters19 + Emoji},
        TWidthCase{"PasteBeyondTheLimitIsRefusedWhole", Team19,
                   [](QLineEdit& AEdit) {
                     End(AEdit);
                     PasteText(AEdit, QString::fromStdString(Emojis(2)));
                     EXPECT_EQ(AEdit.text().toStdString(), Team19);
                   },
                   Team19},
        TWidthCase{
            "TextSetByTheProgramIsCutAfterTheWidth", "Team",
            [](QLineEdit& AEdit) { AEdit.setText(QString::fromStdString("Team " + Emojis(16))); },
            Team20}),
    [](const ::testing::TestParamInfo<TWidthCase>& AInfo) { return AInfo.param.Name; });

}  // namespace
