#include "forms/qelFCommonDataList.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "forms/qelVirtualDataTreeview.h"
#include "forms/qelVirtualTreeModel.h"
#include "forms/tests/qelFormsTestSupport.h"
#include "platform/rtl/Exception.h"

namespace {

// A sample list whose nodes hold two-item array keys [ID, Name] (lower bound 0).
class TArrayKeyList : public TSampleList {
 public:
  using TSampleList::TSampleList;

 protected:
  void FillGrid() override {
    for (FDatMain->First(); !FDatMain->Eof(); FDatMain->Next())
      FgrdMain->AddChild(Variant::FromArray(
          {FDatMain->FieldByName("ID")->AsVariant(), FDatMain->FieldByName("Name")->AsVariant()}));
  }
};

// A sample list that deletes the focused row from its Ids.
class TDeletingList : public TSampleList {
 public:
  using TSampleList::TSampleList;
  std::vector<Variant> Deleted;
  bool Answer = true;  // the user's answer to the question before deleting
  int Asked = 0;

 protected:
  bool ConfirmDelete() override {
    ++Asked;
    return Answer;
  }
  void DeleteCurrent() override {
    TSampleList::DeleteCurrent();
    Deleted.push_back(PKValue());
    std::erase(Ids, PKValue().AsInteger());
  }
};

// One row of dates: Due with the display format a definition gives ("dd.mm.yyyy"), Day and
// Stamp without one.
class TDatedList : public TqelFrmCommonDataList {
 public:
  explicit TDatedList(QWidget* AOwner = nullptr) : TqelFrmCommonDataList(AOwner) { FPKName = "ID"; }

 protected:
  void DefineColumns() override {
    TqelFrmCommonDataList::DefineColumns();
    for (const char* name : {"ID", "Due", "Day", "Stamp"}) AddDataColumn(name, 120);
  }
  void FillMemTable() override {
    TqelFrmCommonDataList::FillMemTable();
    TqelMemTable& table = *FDatMain;
    table.Close();
    table.Fields().Clear();
    table.FieldDefs().Clear();
    table.FieldDefs().Add("ID", TFieldType::ftInteger);
    table.FieldDefs().Add("Due", TFieldType::ftDate);
    table.FieldDefs().Add("Day", TFieldType::ftDate);
    table.FieldDefs().Add("Stamp", TFieldType::ftDateTime);
    table.Open();
    static_cast<TDateTimeField*>(table.FieldByName("Due"))->SetDisplayFormat("dd.mm.yyyy");
    const TDateTime day = EncodeDate(2024, 5, 6);
    table.Append();
    table.FieldByName("ID")->SetAsInteger(1);
    table.FieldByName("Due")->SetAsDateTime(day);
    table.FieldByName("Day")->SetAsDateTime(day);
    table.FieldByName("Stamp")->SetAsDateTime(day + EncodeTime(14, 30, 0, 0));
    table.Post();
  }
};

class qelFCommonDataListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    List = TfrmCommon::Create<TSampleList>();
    List->resize(500, 300);
    List->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(List.get()));
  }
  // The text of a cell as the grid paints it.
  std::string Cell(int ARow, int AColumn) const {
    TqelVirtualTreeModel& model = List->Grid()->Model();
    return model.data(model.index(ARow, AColumn), Qt::DisplayRole).toString().toStdString();
  }
  // The node keys in display order, "1,2,3,".
  std::string Keys() const {
    std::string r;
    for (TqelNode n = 0; n < List->Grid()->NodeCount(); ++n)
      r += List->NodeKey(n)->AsString() + ",";
    return r;
  }
  TqelVirtualDataColumn* Column(int AIndex) const { return List->DataGrid()->DataColumn(AIndex); }

  std::unique_ptr<TSampleList> List;
  TErrorRecorder Errors;
};

TEST_F(qelFCommonDataListTest, RefreshShowsTheRowsInKeyOrderAndFocusesTheFirst) {
  EXPECT_EQ(List->Grid()->NodeCount(), 0);
  List->ActionRefresh();
  EXPECT_EQ(Keys(), "1,2,3,");
  EXPECT_EQ(List->Grid()->FocusedNode(), 0);
  EXPECT_TRUE(List->Grid()->Selected(0));
  const char* rows[][3] = {
      {"1", "Name 1", "1,50"}, {"2", "Name 2", "3,00"}, {"3", "Name 3", "4,50"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Cell(r, c), rows[r][c]) << r << "," << c;

  // A later refresh focuses the first row again, not the one focused before.
  List->SetPKValue(Variant(3));
  List->Ids = {5, 4, 3};
  List->ActionRefresh();
  EXPECT_EQ(Keys(), "3,4,5,");
  EXPECT_EQ(List->PKValue().AsInteger(), 3);
  EXPECT_EQ(List->Grid()->FocusedNode(), 0);
}

TEST_F(qelFCommonDataListTest, EmptyResultShowsTheMessageAndNoKey) {
  List->Ids = {};
  List->ActionRefresh();
  EXPECT_EQ(List->Grid()->NodeCount(), 0);
  EXPECT_TRUE(List->PKValue().IsNull());
  EXPECT_EQ(List->Grid()->EmptyListMessage(), "Keine Daten geladen");
  // The message is painted: the empty grid looks different without it.
  const QImage withMessage = List->Grid()->viewport()->grab().toImage();
  List->Grid()->SetEmptyListMessage("");
  const QImage without = List->Grid()->viewport()->grab().toImage();
  EXPECT_NE(withMessage, without);
}

TEST_F(qelFCommonDataListTest, PKValueWriteFocusesTheRowOfTheKey) {
  List->Ids = {10, 20, 30, 40};
  List->ActionRefresh();
  struct Case {
    const char* Name;
    Variant Value;
    TqelNode Focused;  // after the write; kNoNode: no focus
  };
  const Case cases[] = {
      {"last row", Variant(40), 3},
      {"key no row has", Variant(99), 3},  // focus stays
      {"text equal to the number", Variant("20"), 1},
      {"Null clears", Variant::Null(), kNoNode},
      {"first row", Variant(10), 0},
      {"empty clears", Variant(), kNoNode},
      {"unknown key without focus", Variant(77), kNoNode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    List->SetPKValue(c.Value);
    EXPECT_EQ(List->Grid()->FocusedNode(), c.Focused);
    if (c.Focused == kNoNode) {
      EXPECT_TRUE(List->PKValue().IsNull());
    } else {
      EXPECT_TRUE(List->Grid()->Selected(c.Focused));
      EXPECT_EQ(List->PKValue().AsInteger(), (c.Focused + 1) * 10);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

TEST(qelFCommonDataListArrayKeyTest, ArrayKeysMatchOnlyWithSameBoundsAndItems) {
  auto list = TfrmCommon::Create<TArrayKeyList>();
  list->ActionRefresh();
  ASSERT_EQ(list->Grid()->NodeCount(), 3);
  struct Case {
    const char* Name;
    Variant Value;
    TqelNode Focused;
  };
  const Case cases[] = {
      {"same bounds and items", Variant::FromArray({Variant(2), Variant("Name 2")}), 1},
      {"other lower bound", Variant::FromArray({Variant(3), Variant("Name 3")}, 1), 1},
      {"other item", Variant::FromArray({Variant(3), Variant("Name 2")}), 1},
      {"fewer items", Variant::FromArray({Variant(3)}), 1},
      {"scalar", Variant(3), 1},
      {"items equal by value", Variant::FromArray({Variant("3"), Variant("Name 3")}), 2},
  };
  list->SetPKValue(Variant::FromArray({Variant(2), Variant("Name 2")}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    list->SetPKValue(c.Value);
    EXPECT_EQ(list->Grid()->FocusedNode(), c.Focused);
  }
  EXPECT_TRUE(list->PKValue().IsArray());
  // An array is no key of the table's index: the cells keep the default text.
  list->Grid()->SetDefaultText("?");
  EXPECT_EQ(list->Grid()->CellText(0, 1), "?");
}

TEST_F(qelFCommonDataListTest, ColumnsBindByNameTakeLabelsAndAlignment) {
  List->Grid()->Column(2)->SetText("Preis");  // a caption changed after AddDataColumn stays
  List->ActionRefresh();
  const char* captions[] = {"ID", "Bezeichnung", "Preis"};
  const Qt::Alignment alignments[] = {Qt::AlignRight, Qt::AlignLeft, Qt::AlignRight};
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Column(c)->Text(), captions[c]);
    EXPECT_EQ(Column(c)->Alignment(), alignments[c]);
    EXPECT_EQ(Column(c)->DBField(), List->DatMain().Fields()[c]);
    EXPECT_EQ(List->Grid()->Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8(captions[c]));
  }
  // The bound field reads the table's current row.
  List->DatMain().First();
  EXPECT_EQ(Column(1)->DBFieldText(), "Name 1");
  EXPECT_EQ(Column(0)->DBFieldValue().AsInteger(), 1);

  // Binding to no dataset unbinds every column: empty cells, Null values.
  List->DataGrid()->BindDataset(nullptr);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(Column(c)->DBField(), nullptr);
    EXPECT_EQ(Cell(0, c), "");
    EXPECT_TRUE(Column(c)->DBFieldValue().IsNull());
  }
}

TEST_F(qelFCommonDataListTest, ColumnWithoutItsFieldFailsTheRefreshBeforeTheDisplay) {
  List->ActionRefresh();
  List->SetPKValue(Variant(2));
  List->AddDataColumn("Rabatt", 50);
  List->Ids = {7, 8};
  try {
    List->ActionRefresh();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "Exception");
    EXPECT_EQ(e.Message(),
              "TDataColumn.BindDBField(): das Feld \"Rabatt\" ist in der Datenmenge nicht "
              "enthalten");
  }
  // The grid keeps its nodes and focus; the columns before the failing one are bound anew.
  EXPECT_EQ(Keys(), "1,2,3,");
  EXPECT_EQ(List->PKValue().AsInteger(), 2);
  EXPECT_EQ(Column(1)->DBField(), List->DatMain().FieldByName("Name"));
  EXPECT_EQ(Column(3)->DBField(), nullptr);
  EXPECT_EQ(Column(3)->Text(), "Rabatt");
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(qelFCommonDataListTest, ListWhoseTableWasNeverFilledFailsOnTheFirstColumn) {
  List->BeforeFill = [](TqelMemTable&) { throw Exception("kein Datenobjekt"); };
  EXPECT_THROW(List->ActionRefresh(), Exception);
  // Without the failing fill the table stays closed: the first column finds no field.
  List->BeforeFill = nullptr;
  struct TNoFillList : TSampleList {
    using TSampleList::TSampleList;
    void FillMemTable() override {}
  };
  auto list = TfrmCommon::Create<TNoFillList>();
  try {
    list->ActionRefresh();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "TDataColumn.BindDBField(): das Feld \"ID\" ist in der Datenmenge nicht "
              "enthalten");
  }
}

TEST_F(qelFCommonDataListTest, FailedLoadKeepsTheRowsAndNoStaleBinding) {
  List->ActionRefresh();
  struct Case {
    const char* Name;
    bool Rebuild;  // the table's columns were rebuilt before the failure
  };
  const Case cases[] = {{"fails before the table is touched", false},
                        {"fails after the table was rebuilt", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    List->ActionRefresh();
    List->Grid()->SetDefaultText("?");
    if (c.Rebuild) {
      List->AfterFill = [](TqelMemTable& ATable) {
        // New field objects without Name and Price, then an error while rows are copied.
        ATable.Close();
        ATable.Fields().Clear();
        ATable.FieldDefs().Clear();
        ATable.FieldDefs().Add("ID", TFieldType::ftInteger);
        ATable.FieldDefs().Add("Other", TFieldType::ftString, 10);
        ATable.Open();
        throw Exception("Kopieren fehlgeschlagen");
      };
    } else {
      List->BeforeFill = [](TqelMemTable&) { throw Exception("Abfrage fehlgeschlagen"); };
    }
    EXPECT_THROW(List->ActionRefresh(), Exception);
    List->BeforeFill = nullptr;
    List->AfterFill = nullptr;
    EXPECT_EQ(Keys(), "1,2,3,");
    for (int col = 0; col < 3; ++col) {
      TField* field = Column(col)->DBField();
      // Bound only to a field the table has now, under the column's own name.
      if (field) {
        EXPECT_EQ(field, List->DatMain().FindField(Column(col)->FieldName()));
      }
      // Kept when the table was not touched; gone when the table lost the field.
      if (!c.Rebuild || col > 0) {
        EXPECT_EQ(field == nullptr, c.Rebuild);
      }
    }
    // Untouched rows still show their texts; after a rebuild the cells show the default text.
    EXPECT_EQ(Cell(1, 1), c.Rebuild ? "?" : "Name 2");
    List->Grid()->viewport()->repaint();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    List->Grid()->SetDefaultText("");
  }
  // The next good refresh binds again.
  List->ActionRefresh();
  EXPECT_EQ(Cell(1, 1), "Name 2");
}

TEST_F(qelFCommonDataListTest, WaitCursorWhileRefreshingRestoredAfterErrors) {
  std::vector<Qt::CursorShape> seen;
  List->BeforeFill = [&seen](TqelMemTable&) {
    const QCursor* c = QGuiApplication::overrideCursor();
    seen.push_back(c ? c->shape() : Qt::ArrowCursor);
  };
  List->ActionRefresh();
  List->AfterFill = [](TqelMemTable&) { throw Exception("kaputt"); };
  EXPECT_THROW(List->ActionRefresh(), Exception);
  EXPECT_EQ(seen, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::WaitCursor}));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(qelFCommonDataListTest, NodeWithoutARowShowsTheDefaultText) {
  List->ActionRefresh();
  List->Grid()->SetDefaultText("?");
  const TqelNode nullKey = List->Grid()->AddChild(Variant::Null());
  const TqelNode emptyKey = List->Grid()->AddChild(Variant());
  const TqelNode unknownKey = List->Grid()->AddChild(Variant(42));
  for (TqelNode n : {nullKey, emptyKey, unknownKey})
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Cell(n, c), "?") << n << "," << c;
  EXPECT_EQ(Cell(0, 1), "Name 1");
}

TEST_F(qelFCommonDataListTest, ActionsCaptionsAndHints) {
  struct Case {
    QAction* Action;
    const char* Caption;
    const char* Hint;
  };
  const Case cases[] = {
      {List->actRefresh, "&Aktualisieren", "Anzeige aktualisieren"},
      {List->actEdit, "Bearbeiten",
       "Öffnet den ausgewählten Datensatz in einem Bearbeitungsfenster"},
      {List->actNew, "Neu anlegen",
       "Öffnet das Bearbeitungsfenster um einen neuen Datensatz anzulegen"},
      {List->actDelete, "Löschen", "Den ausgewählten Datensatz löschen"},
  };
  ASSERT_EQ(List->alMain().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].Caption);
    EXPECT_EQ(List->alMain()[i], cases[i].Action);
    EXPECT_EQ(cases[i].Action->text(), QString::fromUtf8(cases[i].Caption));
    EXPECT_EQ(cases[i].Action->toolTip(), QString::fromUtf8(cases[i].Hint));
  }
  EXPECT_EQ(List->mnuPopGridMain->actions(), QList<QAction*>{List->actRefresh});
  EXPECT_EQ(List->lblTitel->text(), "Titel");
  EXPECT_EQ(List->lblRecordCountInfo->text(), "Anzahl Datensätze: $RecordCount");
  // Hidden until a list uses them; the grid fills the rest.
  for (QWidget* panel :
       {List->pnlMainTop, static_cast<QWidget*>(List->pnlFilter), List->pnlTitle, List->pnlBottom})
    EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(List->Grid()->isVisible());

  // The refresh action runs the refresh; its errors go to the standard error display.
  List->actRefresh->trigger();
  EXPECT_EQ(List->Grid()->NodeCount(), 3);
  List->BeforeFill = [](TqelMemTable&) { throw Exception("Fehler beim Laden"); };
  List->actRefresh->trigger();
  EXPECT_EQ(Errors.Messages(), std::vector<std::string>{"Fehler beim Laden"});
  // A list without edit classes cannot edit.
  List->actEdit->trigger();
  ASSERT_EQ(Errors.Messages().size(), 2u);
  EXPECT_EQ(Errors.Messages()[1],
            "TqelFrmCommonList.ActionEdit(): es ist keine Klasse für das Bearbeitungsfenster "
            "eingetragen");
}

TEST_F(qelFCommonDataListTest, ReturnInTheFilterPanelRefreshes) {
  auto* edit = new QLineEdit(List->pnlFilter);
  auto* layout = new QHBoxLayout(List->pnlFilter);
  layout->addWidget(edit);
  List->pnlFilter->show();
  List->ActionRefresh();
  const int before = List->RefreshCount;

  edit->setFocus();
  EXPECT_TRUE(List->FilterPanelFocused());
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(List->RefreshCount, before + 1);
  QTest::keyClick(edit, Qt::Key_Enter);
  EXPECT_EQ(List->RefreshCount, before + 2);
  // Other keys reach the edit.
  QTest::keyClicks(edit, "ab");
  EXPECT_EQ(edit->text(), "ab");
  EXPECT_EQ(List->RefreshCount, before + 2);

  // Return elsewhere keeps its usual meaning.
  List->Grid()->setFocus();
  EXPECT_FALSE(List->FilterPanelFocused());
  QTest::keyClick(List->Grid(), Qt::Key_Return);
  EXPECT_EQ(List->RefreshCount, before + 2);
}

TEST_F(qelFCommonDataListTest, GridPopupMenuRefreshes) {
  List->ActionRefresh();
  const int before = List->RefreshCount;
  QWidget* viewport = List->Grid()->viewport();
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                          viewport->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(viewport, &event);
  ASSERT_TRUE(List->mnuPopGridMain->isVisible());
  QTest::keyClick(List->mnuPopGridMain, Qt::Key_A);
  EXPECT_EQ(List->RefreshCount, before + 1);
}

TEST(qelFCommonDataListDeleteTest, DeleteRemovesTheFocusedRowAndReloads) {
  auto list = TfrmCommon::Create<TDeletingList>();
  list->ActionRefresh();
  list->SetPKValue(Variant(2));
  // Declining the question deletes nothing.
  list->Answer = false;
  list->actDelete->trigger();
  EXPECT_EQ(list->Asked, 1);
  EXPECT_TRUE(list->Deleted.empty());
  EXPECT_EQ(list->Grid()->NodeCount(), 3);
  list->Answer = true;
  list->actDelete->trigger();
  EXPECT_EQ(list->Asked, 2);
  ASSERT_EQ(list->Deleted.size(), 1u);
  EXPECT_EQ(list->Deleted[0].AsInteger(), 2);
  ASSERT_EQ(list->Grid()->NodeCount(), 2);
  EXPECT_EQ(list->NodeKey(0)->AsInteger(), 1);
  EXPECT_EQ(list->NodeKey(1)->AsInteger(), 3);
  EXPECT_EQ(list->PKValue().AsInteger(), 1);  // the reload focuses the first row
  // Without a focused row there is nothing to ask about or delete.
  list->SetPKValue(Variant::Null());
  list->actDelete->trigger();
  EXPECT_EQ(list->Asked, 2);
  EXPECT_EQ(list->Deleted.size(), 1u);
  // ActionDisplay alone rebuilds the nodes from the table as it is.
  list->Ids = {9};
  list->ActionDisplay();
  EXPECT_EQ(list->Grid()->NodeCount(), 2);
}

// A date column shows its display format in the grid whatever the locale; one without a display
// format shows the locale's short format with a four-digit year.
TEST_F(qelFCommonDataListTest, DateCellsShowTheirDisplayFormatOrTheLocalesDateWithFourDigitYears) {
  struct TCase {
    QLocale Locale;
    const char* Day;
    const char* Stamp;
  };
  const TCase cases[] = {
      {QLocale(QLocale::German, QLocale::Germany), "06.05.2024", "06.05.2024 14:30:00"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "5/6/2024", "5/6/2024 14:30:00"},
  };
  for (const TCase& c : cases) {
    const std::string name = c.Locale.name().toStdString();
    TUserLocale locale(c.Locale);
    auto list = TfrmCommon::Create<TDatedList>();
    list->ActionRefresh();
    TqelVirtualTreeModel& model = list->Grid()->Model();
    auto cell = [&](int AColumn) {
      return model.data(model.index(0, AColumn), Qt::DisplayRole).toString().toStdString();
    };
    ASSERT_EQ(list->Grid()->NodeCount(), 1) << name;
    EXPECT_EQ(cell(1), "06.05.2024") << name;
    EXPECT_EQ(cell(2), c.Day) << name;
    EXPECT_EQ(cell(3), c.Stamp) << name;
  }
  EXPECT_TRUE(Errors.Messages().empty());
}

}  // namespace
