// Editing in a data-object list of many rows: after OK or Delete the written row shows at once
// and the list loads again in the background without ever going blank (or, in the mode that
// loads only the written row, without a select of the whole view); Cancel loads nothing. Real
// widgets on the offscreen platform over a fresh copy of the sample database per test, grown
// by generated objects; another user's changes come through a connection of the test's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>

#include "appdb/qelAppServiceProviderDB.h"
#include "dataobject/tests/qelDOTestDatabase.h"
#include "dataobject/tests/qelDOTraceReader.h"
#include "forms/qelFCommonDOEdit.h"
#include "forms/qelFCommonDOList.h"
#include "forms/qelFCommonEditHost.h"
#include "forms/qelVirtualTreeModel.h"
#include "forms/tests/qelFormsTestSupport.h"
#include "forms/tests/qelSampleProvider.h"
#include "foundation/qelVariant.h"
#include "platform/rtl/StringList.h"

namespace {

using qel_do_test::TobjDOBase;

// Rows enough that a load spans many turns of the event loop.
constexpr int kGenerated = 20000;
constexpr int kFirstGenerated = 1000000;  // the generated objects' first key

// An edit form of an object's type, number and name.
class TObjectEdit : public TqelFrmCommonDOEdit {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TObjectEdit(QWidget* AOwner = nullptr) : TqelFrmCommonDOEdit(AOwner) {
    auto* layout = new QVBoxLayout(this);
    for (QLineEdit** edit : {&edtType, &edtNumber, &edtName}) {
      *edit = new QLineEdit(this);
      layout->addWidget(*edit);
    }
    BindControl(edtType, "Obj_ID_Type");
    BindControl(edtNumber, "Obj_Number");
    BindControl(edtName, "Obj_Name");
  }
  QLineEdit* edtType;
  QLineEdit* edtNumber;
  QLineEdit* edtName;
};
QEL_DEFINE_CLASS(TObjectEdit, TqelFrmCommonDOEdit, TfrmCommonClass, &TfrmCommon::Make<TObjectEdit>)

class TObjectList : public TqelFrmCommonDOList {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  using TqelFrmCommonDOList::TqelFrmCommonDOList;

 protected:
  void DefineColumns() override {
    TqelFrmCommonDOList::DefineColumns();
    AddDataColumn("Obj_ID", 80);
    AddDataColumn("Obj_Number", 150);
    AddDataColumn("Obj_Name", 250);
  }
  void FormCreate() override {
    TqelFrmCommonDOList::FormCreate();
    CreateDataObject(*TobjDOBase::StaticClassInfo());
  }
  const TfrmCommonClass* GetEditHostClass() override {
    return TqelFrmCommonEditHost::StaticClassInfo();
  }
  const TfrmCommonClass* GetEditFormClass() override { return TObjectEdit::StaticClassInfo(); }
};
QEL_DEFINE_CLASS(TObjectList, TqelFrmCommonDOList, TfrmCommonClass, &TfrmCommon::Make<TObjectList>)

constexpr int kNameColumn = 2;

// Runs AStep with the edit form as soon as the modal host shows it; the step closes the host.
void WhenEditFormShown(std::function<void(TObjectEdit&, TqelFrmCommonEditHost&)> AStep,
                       int ATries = 500) {
  QTimer::singleShot(10, [AStep, ATries] {
    QWidget* window = QApplication::activeModalWidget();
    auto* form = window ? window->findChild<TObjectEdit*>() : nullptr;
    if (!form) {
      if (ATries > 0)
        WhenEditFormShown(AStep, ATries - 1);
      else
        ADD_FAILURE() << "no edit window";
      return;
    }
    QPointer<QWidget> guard = window;
    AStep(*form, *window->findChild<TqelFrmCommonEditHost*>());
    if (guard && guard->isVisible()) {
      ADD_FAILURE() << "the edit window is still open after the step";
      guard->close();
    }
  });
}

// Watches the grid's row count from now on: the smallest it had, also inside a reset.
class TRowCountWatch {
 public:
  explicit TRowCountWatch(TqelVirtualTreeview& AGrid) : FGrid(&AGrid) {
    TqelVirtualTreeModel& model = AGrid.Model();
    const auto look = [this] { Look(); };
    FConnections = {QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, look),
                    QObject::connect(&model, &QAbstractItemModel::modelReset, look),
                    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, look),
                    QObject::connect(&model, &QAbstractItemModel::rowsInserted, look),
                    QObject::connect(&model, &QAbstractItemModel::layoutChanged, look)};
    Look();
  }
  ~TRowCountWatch() {
    for (const QMetaObject::Connection& c : FConnections) QObject::disconnect(c);
  }
  void Look() { FLeast = std::min(FLeast, FGrid->Model().rowCount()); }
  int Least() const { return FLeast; }

 private:
  TqelVirtualTreeview* FGrid;
  int FLeast = INT_MAX;
  std::vector<QMetaObject::Connection> FConnections;
};

class qelListEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string database;
    TqelAppServiceProviderDB* provider = RegisterSampleProvider(Folder, database);
    provider->SetDOTraceFileName(Folder.File("trace.sql"));
    provider->SetDOTraceEnabled(true);
    Other = NewFBConnection(database);
    Other->Open();
    // The script's terminator changes, so the block's own semicolons stay inside it.
    Exec(
        "set term ^ ;\nexecute block as declare i integer = 1; declare t varchar(10); "
        "begin select first 1 ID from OBJ_TYPE into :t; while (i <= " +
        std::to_string(kGenerated) +
        ") do begin insert into OBJ_OBJECT (ID, ID_TYPE, NUMBER, NAME) values (" +
        std::to_string(kFirstGenerated) +
        " + :i, :t, 'G-' || lpad(:i, 7, '0'), 'Objekt ' || :i); i = i + 1; end end^\nset term ; ^");
    Type = Value("select first 1 ID from OBJ_TYPE").AsString();
  }
  void TearDown() override {
    Other->Close();
    RegisterAppServiceProvider(nullptr);
  }

  // A statement of another user, committed.
  void Exec(const std::string& ASQL) {
    Other->TranStart();
    std::unique_ptr<TqelDALQuery> q = Other->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Execute();
    Other->TranCommit();
  }
  Variant Value(const std::string& ASQL) {
    std::unique_ptr<TqelDALQuery> q = Other->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Open();
    return q->DataSet().Fields()[0]->AsVariant();
  }

  // The list loaded, with the row of key AFocus focused and ATop rows above it in view.
  std::unique_ptr<TObjectList> ShowList(TqelRefreshAfterEdit AMode, int AFocus, int ATop) {
    auto list = TfrmCommon::Create<TObjectList>();
    list->SetRefreshAfterEdit(AMode);
    list->resize(700, 400);
    list->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(list.get()));
    list->ActionRefresh();
    list->WaitForLoad();
    list->SetPKValue(Variant(AFocus));
    const TqelNode focused = list->Grid()->FocusedNode();
    EXPECT_NE(focused, kNoNode);
    list->Grid()->SetTopNode(focused - ATop);
    return list;
  }

  // Selects of the list's data object traced from entry AFrom on that read more than the row
  // of one key: their text names no key literal of AKeys.
  int WholeViewSelects(TObjectList& AList, size_t AFrom, const std::vector<std::string>& AKeys) {
    const std::vector<qel_do_test::TTraceEntry> trace =
        qel_do_test::ReadTrace(Folder.File("trace.sql"));
    char instance[16];
    std::snprintf(instance, sizeof instance, "%08X", AList.DOMain()->TraceInstanceID());
    int count = 0;
    for (size_t i = AFrom; i < trace.size(); ++i) {
      const std::string& sql = trace[i].SQL;
      if (!SameText(trace[i].InstanceID, instance) || sql.rfind("select", 0) != 0) continue;
      const bool byKey = std::any_of(AKeys.begin(), AKeys.end(), [&](const std::string& AKey) {
        return sql.find("= " + AKey) != std::string::npos;
      });
      if (!byKey) ++count;
    }
    return count;
  }
  size_t TraceLength() { return qel_do_test::ReadTrace(Folder.File("trace.sql")).size(); }

  static std::string NameShown(TObjectList& AList, int AKey) {
    for (TqelNode n = 0; n < AList.Grid()->NodeCount(); ++n)
      if (AList.NodeKey(n)->AsInteger() == AKey) return AList.Grid()->CellText(n, kNameColumn);
    return "<none>";
  }
  // The focused row is in view; with ATopStays the top row is still the row of ATopKey.
  static void ExpectView(TObjectList& AList, bool ATopStays, const Variant& ATopKey) {
    TqelVirtualTreeview& grid = *AList.Grid();
    const int rows = grid.viewport()->height() / grid.RowHeight();
    EXPECT_GE(grid.FocusedNode(), grid.TopNode());
    EXPECT_LT(grid.FocusedNode(), grid.TopNode() + rows);
    if (ATopStays) {
      EXPECT_TRUE(VarEquals(*AList.NodeKey(grid.TopNode()), ATopKey));
    }
  }
  static bool InKeyOrder(TObjectList& AList) {
    for (TqelNode n = 1; n < AList.Grid()->NodeCount(); ++n)
      if (AList.NodeKey(n - 1)->AsInteger() >= AList.NodeKey(n)->AsInteger()) return false;
    return true;
  }

  TqelTestFolder Folder;
  std::unique_ptr<TqelDALConnectionFB_IB> Other;
  std::string Type;
};

struct TEditCase {
  const char* Name;
  TqelEditMode Mode;
  TqelRefreshAfterEdit Refresh;
};

void PrintTo(const TEditCase& ACase, std::ostream* AStream) {
  *AStream << ACase.Name;
}

class qelListEditOKTest : public qelListEditTest,
                          public ::testing::WithParamInterface<TEditCase> {};

TEST_P(qelListEditOKTest, TheWrittenRowShowsAtOnceAndTheRowsInViewStay) {
  const TEditCase& c = GetParam();
  const bool whole = c.Refresh == TqelRefreshAfterEdit::raeWholeList;
  const int focusKey = kFirstGenerated + 5000;
  auto list = ShowList(c.Refresh, focusKey, 3);
  const int count = list->Grid()->NodeCount();
  const Variant topKey = *list->NodeKey(list->Grid()->TopNode());
  // Meanwhile another user renames one row, adds one and deletes one, all far from the view.
  const int renamed = kFirstGenerated + 17000, deleted = kFirstGenerated + 18000;
  const int added = kFirstGenerated + kGenerated + 100;
  WhenEditFormShown([&](TObjectEdit& AForm, TqelFrmCommonEditHost& AHost) {
    Exec("update OBJ_OBJECT set NAME = 'Umbenannt' where ID = " + std::to_string(renamed));
    Exec("delete from OBJ_OBJECT where ID = " + std::to_string(deleted));
    Exec("insert into OBJ_OBJECT (ID, ID_TYPE, NUMBER, NAME) values (" + std::to_string(added) +
         ", '" + Type + "', 'Z-1', 'Hinzugefügt')");
    if (c.Mode == TqelEditMode::emNew) {
      AForm.edtType->setText(QString::fromStdString(Type));
      AForm.edtNumber->setText(QStringLiteral("N-0001"));
    }
    AForm.edtName->setText(QStringLiteral("Geändert äöü"));
    QTest::mouseClick(AHost.btnOK, Qt::LeftButton);
  });
  const size_t traced = TraceLength();
  TRowCountWatch watch(*list->Grid());
  list->ActionEdit(c.Mode);
  const int written = list->PKValue().AsInteger();
  const int expectedCount = count + (c.Mode == TqelEditMode::emNew ? 1 : 0);

  // At once: the written row with its new values, focused; the top row where it was.
  EXPECT_EQ(Value("select NAME from OBJ_OBJECT where ID = " + std::to_string(written)).AsString(),
            "Geändert äöü");
  if (c.Mode == TqelEditMode::emEdit) {
    EXPECT_EQ(written, focusKey);
  }
  EXPECT_EQ(list->Grid()->CellText(list->Grid()->FocusedNode(), kNameColumn), "Geändert äöü");
  ExpectView(*list, c.Mode == TqelEditMode::emEdit, topKey);
  EXPECT_EQ(list->Grid()->NodeCount(), expectedCount);
  EXPECT_EQ(list->IsLoading(), whole);

  list->WaitForLoad();
  EXPECT_GE(watch.Least(), count);  // never blank, never a row short
  EXPECT_EQ(list->PKValue().AsInteger(), written);
  EXPECT_EQ(NameShown(*list, written), "Geändert äöü");
  ExpectView(*list, c.Mode == TqelEditMode::emEdit, topKey);
  EXPECT_TRUE(InKeyOrder(*list));
  // The whole list shows the other user's changes; the written row alone does not.
  EXPECT_EQ(NameShown(*list, renamed), whole ? "Umbenannt" : "Objekt 17000");
  EXPECT_EQ(NameShown(*list, added), whole ? "Hinzugefügt" : "<none>");
  EXPECT_EQ(NameShown(*list, deleted), whole ? "<none>" : "Objekt 18000");
  EXPECT_EQ(list->Grid()->NodeCount(), expectedCount);
  EXPECT_EQ(list->DatMain().RecordCount(), list->Grid()->NodeCount());
  if (!whole) {
    EXPECT_EQ(WholeViewSelects(*list, traced, {std::to_string(written)}), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, qelListEditOKTest,
    ::testing::Values(
        TEditCase{"EditWholeList", TqelEditMode::emEdit, TqelRefreshAfterEdit::raeWholeList},
        TEditCase{"NewWholeList", TqelEditMode::emNew, TqelRefreshAfterEdit::raeWholeList},
        TEditCase{"EditWrittenRow", TqelEditMode::emEdit, TqelRefreshAfterEdit::raeWrittenRow},
        TEditCase{"NewWrittenRow", TqelEditMode::emNew, TqelRefreshAfterEdit::raeWrittenRow}),
    [](const ::testing::TestParamInfo<TEditCase>& AInfo) { return AInfo.param.Name; });

TEST_F(qelListEditTest, CancelLoadsNothingAndKeepsTheFocus) {
  const int focusKey = kFirstGenerated + 5000;
  auto list = ShowList(TqelRefreshAfterEdit::raeWholeList, focusKey, 3);
  const TqelNode top = list->Grid()->TopNode();
  for (TqelEditMode mode : {TqelEditMode::emEdit, TqelEditMode::emNew}) {
    WhenEditFormShown([](TObjectEdit& AForm, TqelFrmCommonEditHost& AHost) {
      AForm.edtName->setText(QStringLiteral("Verworfen"));
      QTest::mouseClick(AHost.btnCancel, Qt::LeftButton);
    });
    const size_t traced = TraceLength();
    list->ActionEdit(mode);
    EXPECT_FALSE(list->IsLoading());
    EXPECT_EQ(WholeViewSelects(*list, traced, {std::to_string(focusKey)}), 0);
    EXPECT_EQ(list->PKValue().AsInteger(), focusKey);
    EXPECT_EQ(list->Grid()->TopNode(), top);
  }
  EXPECT_EQ(Value("select count(*) from OBJ_OBJECT where NAME = 'Verworfen'").AsInteger(), 0);
}

struct TDeleteCase {
  const char* Name;
  bool Last;  // the last row of the list, whose neighbour is the one before it
  TqelRefreshAfterEdit Refresh;
};

void PrintTo(const TDeleteCase& ACase, std::ostream* AStream) {
  *AStream << ACase.Name;
}

class qelListDeleteTest : public qelListEditTest,
                          public ::testing::WithParamInterface<TDeleteCase> {};

TEST_P(qelListDeleteTest, TheRowLeavesAtOnceAndItsNeighbourIsFocused) {
  const TDeleteCase& c = GetParam();
  const bool whole = c.Refresh == TqelRefreshAfterEdit::raeWholeList;
  const int key = c.Last ? kFirstGenerated + kGenerated : kFirstGenerated + 5000;
  auto list = ShowList(c.Refresh, key, 3);
  const int count = list->Grid()->NodeCount();
  const TqelNode node = list->Grid()->FocusedNode();
  const Variant topKey = *list->NodeKey(list->Grid()->TopNode());
  const Variant neighbour = *list->NodeKey(c.Last ? node - 1 : node + 1);
  const size_t traced = TraceLength();
  TRowCountWatch watch(*list->Grid());
  list->ActionDelete();

  EXPECT_EQ(Value("select count(*) from OBJ_OBJECT where ID = " + std::to_string(key)).AsInteger(),
            0);
  EXPECT_EQ(list->Grid()->NodeCount(), count - 1);
  EXPECT_EQ(NameShown(*list, key), "<none>");
  EXPECT_TRUE(VarEquals(list->PKValue(), neighbour));
  // At the end of the list the view cannot keep its top row: the rows move down by one.
  ExpectView(*list, !c.Last, topKey);
  EXPECT_EQ(list->IsLoading(), whole);
  list->WaitForLoad();
  EXPECT_GE(watch.Least(), count - 1);
  EXPECT_EQ(list->Grid()->NodeCount(), count - 1);
  EXPECT_TRUE(VarEquals(list->PKValue(), neighbour));
  ExpectView(*list, !c.Last, topKey);
  if (!whole) {
    EXPECT_EQ(WholeViewSelects(*list, traced, {std::to_string(key)}), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, qelListDeleteTest,
    ::testing::Values(TDeleteCase{"MiddleWholeList", false, TqelRefreshAfterEdit::raeWholeList},
                      TDeleteCase{"LastWholeList", true, TqelRefreshAfterEdit::raeWholeList},
                      TDeleteCase{"MiddleWrittenRow", false, TqelRefreshAfterEdit::raeWrittenRow},
                      TDeleteCase{"LastWrittenRow", true, TqelRefreshAfterEdit::raeWrittenRow}),
    [](const ::testing::TestParamInfo<TDeleteCase>& AInfo) { return AInfo.param.Name; });

}  // namespace
