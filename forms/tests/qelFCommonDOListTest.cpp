/*
 * Checks list, edit and dialog forms that work on a data object against a real database. Small
 * form classes pick their data object class, mostly in the creation event, and add the columns or
 * bound controls a test needs. The data objects work on the registered provider's main connection,
 * while expected values are read with plain SQL over a second connection. A test of a list calls
 * ActionRefresh and then WaitForLoad before it looks at the grid, since the rows are there for
 * certain only after the wait.
 */
#include "forms/qelFCommonDOList.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>

#include "appdb/qelAppServiceProviderDB.h"
#include "dataobject/qelDataObjectField.h"
#include "dataobject/tests/qelDOTestDatabase.h"
#include "forms/qelFCommonDODialog.h"
#include "forms/qelFCommonDOEdit.h"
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

TEST_F(qelFCommonDOListTest, DeleteRemovesTheFocusedRowFromTheDatabaseAndReloads) {
  auto list = Show<TDayList>();
  list->ActionRefresh();
  list->WaitForLoad();
  const int count = list->Grid()->NodeCount();
  // With more than two rows, the second one has neighbours on both sides, so a wrong row deleted
  // or focused would be noticed.
  ASSERT_GT(count, 2);
  // A copy, because the key is still needed after the reload has replaced the nodes.
  const Variant second = *list->NodeKey(1);
  list->SetPKValue(second);
  list->ActionDelete();
  // The deletion starts a reload of its own, which has to finish before the nodes are counted.
  list->WaitForLoad();
  EXPECT_EQ(list->Grid()->NodeCount(), count - 1);
  EXPECT_EQ(Value("select count(*) from CAL_DAY where ID = " + second.AsString()).AsInteger(), 0);
  // The focus went back to the first row; the deleted key is nowhere.
  EXPECT_EQ(list->Grid()->FocusedNode(), 0);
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
  // Obj_Number is still unbound here, so only the kind of control can be the reason for the
  // refusal.
  EXPECT_THROW(edit->BindControl(&label, "Obj_Number"), EqelException);
  QLineEdit other;
  // A line edit is allowed, so here the field is the reason: it was bound as "obj_name", and names
  // compare without regard to case.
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
  EXPECT_EQ(edit->edtName->maxLength(), 100);  // the definition's width
  // The key's edit was bound first but is read-only, so it is passed over.
  EXPECT_EQ(edit->FirstEditControl(), edit->edtName);
  // A key put into its control is not written; the row keeps its key.
  edit->edtID->setText(QStringLiteral("999999"));
  // Read-only stops the user's typing but not setText, so both controls now differ from the row
  // and SaveChanges has to leave out the key by itself.
  edit->edtName->setText(QStringLiteral("Umbenannt"));
  edit->SaveChanges();
  EXPECT_EQ(Value("select NAME from OBJ_OBJECT where ID = " + std::to_string(id)).AsString(),
            "Umbenannt");
  EXPECT_EQ(Value("select count(*) from OBJ_OBJECT where ID = 999999").AsInteger(), 0);
  EXPECT_EQ(edit->PKValue().AsInteger(), id);
  EXPECT_TRUE(Errors.Messages().empty());
}

}  // namespace
