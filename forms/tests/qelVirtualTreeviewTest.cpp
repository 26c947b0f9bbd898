#include "forms/qelVirtualTreeview.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QKeySequence>
#include <QScrollBar>
#include <QTest>

#include "forms/qelVirtualDataTreeview.h"
#include "forms/qelVirtualTreeModel.h"
#include "forms/tests/qelFormsTestSupport.h"
#include "platform/rtl/Exception.h"

namespace {

// A grid of ANodes nodes holding their own number, three columns, shown.
class qelVirtualTreeviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Grid.resize(400, 300);
    for (const char* caption : {"A", "B", "C"}) {
      TqelVirtualTreeColumn* column = Grid.AddColumn();
      column->SetText(caption);
      column->SetWidth(120);
    }
    Grid.OnGetText = [this](TqelNode ANode, int AColumn, std::string& AText) {
      ++Asked;
      AText = std::to_string(Grid.NodeData(ANode)->AsInteger()) + "/" + std::to_string(AColumn);
    };
    Grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Grid));
  }
  void Fill(int ANodes) {
    Grid.BeginUpdate();
    Grid.Clear();
    for (int i = 0; i < ANodes; ++i) Grid.AddChild(Variant(i));
    Grid.EndUpdate();
  }
  TqelVirtualTreeview Grid;
  int Asked = 0;
};

TEST_F(qelVirtualTreeviewTest, CellTextsAreAskedForOnlyWhenPainted) {
  Fill(100000);
  Asked = 0;
  Grid.viewport()->repaint();
  const int visibleRows = Grid.viewport()->height() / Grid.sizeHintForRow(0) + 2;
  EXPECT_GT(Asked, 0);
  // Tool tips and painting ask per visible cell; nothing is asked for the other rows.
  EXPECT_LE(Asked, 3 * visibleRows * 3);
  EXPECT_EQ(Grid.CellText(99999, 2), "99999/2");
}

TEST_F(qelVirtualTreeviewTest, LooksLikeAFlatList) {
  EXPECT_EQ(Grid.TreeIndent(), 0);
  EXPECT_FALSE(Grid.TreeLinesShown());
  EXPECT_TRUE(Grid.header()->isVisible());
  EXPECT_EQ(Grid.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(Grid.EmptyListMessage(), "Keine Daten geladen");
  Grid.SetTreeDisplay(true);
  EXPECT_EQ(Grid.TreeIndent(), Grid.DefaultTreeIndent());
  EXPECT_GT(Grid.DefaultTreeIndent(), 0);
  EXPECT_TRUE(Grid.TreeLinesShown());
  Grid.SetTreeDisplay(false);
  EXPECT_EQ(Grid.TreeIndent(), 0);
  // Columns: captions in the header, widths, positions.
  EXPECT_EQ(Grid.ColumnCount(), 3);
  EXPECT_EQ(Grid.Column(1)->Index(), 1);
  EXPECT_EQ(Grid.Column(0)->Width(), 120);
  EXPECT_EQ(Grid.Model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "C");
  Grid.ClearColumns();
  EXPECT_EQ(Grid.Model().columnCount(), 0);
}

TEST_F(qelVirtualTreeviewTest, FocusNodeCentresVerticallyAndKeepsTheHorizontalPosition) {
  Fill(1000);
  Grid.horizontalScrollBar()->setValue(Grid.horizontalScrollBar()->maximum());
  const int left = Grid.horizontalScrollBar()->value();
  Grid.FocusNode(500);
  EXPECT_EQ(Grid.FocusedNode(), 500);
  EXPECT_TRUE(Grid.Selected(500));
  EXPECT_FALSE(Grid.Selected(499));
  EXPECT_EQ(Grid.horizontalScrollBar()->value(), left);
  const QRect row = Grid.visualRect(Grid.Model().index(500, 0));
  const int centre = Grid.viewport()->height() / 2;
  EXPECT_LE(std::abs(row.center().y() - centre), row.height());
  Grid.FocusNode(kNoNode);
  EXPECT_EQ(Grid.FocusedNode(), kNoNode);
  EXPECT_FALSE(Grid.Selected(500));
}

// Keys move the focused row as in any list; whole rows stay selected.
TEST_F(qelVirtualTreeviewTest, KeysMoveTheFocusedRow) {
  Fill(1000);
  Grid.setFocus();
  Grid.FocusNode(10);
  const int page = Grid.viewport()->height() / Grid.RowHeight();
  const struct {
    Qt::Key Key;
    int Expected;
  } cases[] = {{Qt::Key_Down, 11},   {Qt::Key_Up, 10},   {Qt::Key_PageDown, 10 + page},
               {Qt::Key_PageUp, 10}, {Qt::Key_End, 999}, {Qt::Key_Down, 999},
               {Qt::Key_Home, 0},    {Qt::Key_Up, 0},    {Qt::Key_PageDown, page}};
  for (const auto& c : cases) {
    QTest::keyClick(&Grid, c.Key);
    EXPECT_EQ(Grid.FocusedNode(), c.Expected) << QKeySequence(c.Key).toString().toStdString();
    EXPECT_TRUE(Grid.Selected(c.Expected));
    // The focused row is in view.
    const QRect row = Grid.visualRect(Grid.Model().index(c.Expected, 0));
    EXPECT_TRUE(Grid.viewport()->rect().contains(row)) << c.Expected;
  }
}

// A click selects the row under the mouse; the row's rectangle and indexAt agree.
TEST_F(qelVirtualTreeviewTest, ClickSelectsTheRowUnderTheMouse) {
  Fill(1000);
  Grid.FocusNode(500);
  const QRect cell = Grid.visualRect(Grid.Model().index(503, 1));
  ASSERT_TRUE(cell.isValid());
  EXPECT_EQ(Grid.indexAt(cell.center()), Grid.Model().index(503, 1));
  QTest::mouseClick(Grid.viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(Grid.FocusedNode(), 503);
  EXPECT_TRUE(Grid.Selected(503));
  EXPECT_FALSE(Grid.Selected(500));
  // Below the last row there is no node.
  Grid.FocusNode(999);
  const QRect last = Grid.visualRect(Grid.Model().index(999, 0));
  EXPECT_FALSE(Grid.indexAt(last.bottomLeft() + QPoint(1, Grid.RowHeight())).isValid());
}

// Rows appended to a long list (as a load appends them) keep what the user looks at: the top
// row, the focused row, the selection; the scroll range grows with them.
TEST_F(qelVirtualTreeviewTest, AppendedRowsKeepTheViewAndTheFocus) {
  Fill(1000);
  Grid.FocusNode(600);
  const int top = Grid.verticalScrollBar()->value();
  const int maximum = Grid.verticalScrollBar()->maximum();
  std::vector<Variant> more;
  for (int i = 1000; i < 3000; ++i) more.emplace_back(i);
  Grid.AddChildren(std::move(more));
  EXPECT_EQ(Grid.NodeCount(), 3000);
  EXPECT_EQ(Grid.verticalScrollBar()->value(), top);
  EXPECT_EQ(Grid.verticalScrollBar()->maximum(), maximum + 2000);
  EXPECT_EQ(Grid.FocusedNode(), 600);
  EXPECT_TRUE(Grid.Selected(600));
  // The new rows are reached and painted.
  Grid.FocusNode(2999);
  Asked = 0;
  Grid.viewport()->repaint();
  EXPECT_GT(Asked, 0);
  EXPECT_EQ(Grid.CellText(2999, 0), "2999/0");
}

// A double click on a header divider fits the column to the widest text in view.
TEST_F(qelVirtualTreeviewTest, ResizeColumnToContentsFitsTheTextsInView) {
  Fill(10);
  Grid.OnGetText = [](TqelNode ANode, int, std::string& AText) {
    AText = ANode == 3 ? std::string(60, 'W') : "x";
  };
  Grid.ResizeColumnToContents(1);
  const int wide = Grid.Column(1)->Width();
  EXPECT_GT(wide, Grid.fontMetrics().horizontalAdvance(QString(60, 'W')));
  Grid.OnGetText = [](TqelNode, int, std::string& AText) { AText = "x"; };
  Grid.ResizeColumnToContents(1);
  EXPECT_LT(Grid.Column(1)->Width(), wide);
  EXPECT_GE(Grid.Column(1)->Width(), Grid.header()->sectionSizeHint(1));
}

TEST_F(qelVirtualTreeviewTest, FailingTextEventLeavesTheDefaultText) {
  Fill(3);
  Grid.SetDefaultText("-");
  Grid.OnGetText = [](TqelNode ANode, int, std::string& AText) {
    AText = "teilweise";
    if (ANode == 1) throw Exception("kaputt");
  };
  EXPECT_EQ(Grid.CellText(0, 0), "teilweise");
  EXPECT_EQ(Grid.CellText(1, 0), "-");
  EXPECT_EQ(Grid.NodeData(3), nullptr);
  EXPECT_EQ(Grid.NodeData(kNoNode), nullptr);
}

TEST(qelVirtualDataTreeviewTest, BindingErrorLeavesNoBindingToAFieldTheTableLost) {
  TqelVirtualDataTreeview grid;
  const char* names[] = {"ID", "Fehlt", "Price"};
  for (const char* name : names) {
    auto* column = static_cast<TqelVirtualDataColumn*>(grid.AddColumn());
    column->SetFieldName(name);
    column->SetText(name);
  }
  TqelMemTable table;
  FillSampleTable(table, {1, 2});
  // Price binds while the table still has it ...
  grid.DataColumn(1)->SetFieldName("Name");
  grid.BindDataset(&table);
  EXPECT_EQ(grid.DataColumn(2)->DBField(), table.FieldByName("Price"));
  EXPECT_EQ(grid.DataColumn(2)->Alignment(), Qt::AlignRight);
  // ... then the table is rebuilt without it and the second column fails to bind.
  table.Close();
  table.Fields().Clear();
  table.FieldDefs().Clear();
  table.FieldDefs().Add("ID", TFieldType::ftInteger);
  table.Open();
  grid.DataColumn(1)->SetFieldName("Fehlt");
  EXPECT_THROW(grid.BindDataset(&table), Exception);
  EXPECT_EQ(grid.DataColumn(0)->DBField(), table.FieldByName("ID"));
  EXPECT_EQ(grid.DataColumn(1)->DBField(), nullptr);
  EXPECT_EQ(grid.DataColumn(2)->DBField(), nullptr);
  EXPECT_EQ(grid.DataColumn(2)->DBFieldText(), "");
}

}  // namespace
