#include "forms/qelVirtualTreeview.h"

#include <gtest/gtest.h>

#include <QHeaderView>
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
  EXPECT_EQ(Grid.indentation(), 0);
  EXPECT_FALSE(Grid.rootIsDecorated());
  EXPECT_TRUE(Grid.header()->isVisible());
  EXPECT_EQ(Grid.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(Grid.EmptyListMessage(), "Keine Daten geladen");
  Grid.SetTreeDisplay(true);
  EXPECT_EQ(Grid.indentation(), Grid.DefaultTreeIndent());
  EXPECT_GT(Grid.DefaultTreeIndent(), 0);
  EXPECT_TRUE(Grid.rootIsDecorated());
  Grid.SetTreeDisplay(false);
  EXPECT_EQ(Grid.indentation(), 0);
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
