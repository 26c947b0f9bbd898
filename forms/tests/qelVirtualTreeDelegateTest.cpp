#include "forms/qelVirtualTreeDelegate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QRawFont>
#include <QTest>

#include "forms/qelVirtualTreeColumn.h"
#include "forms/qelVirtualTreeview.h"
#include "forms/tests/qelFormsTestSupport.h"

namespace {

struct TElideCase {
  const char* Name;
  QString Text;
  int Width;
  bool GlyphRun;  // whether the text is drawn as a run of glyphs
};

void PrintTo(const TElideCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class qelVirtualTreeDelegateElide : public ::testing::TestWithParam<TElideCase> {};

// Cutting a text to its visible part changes nothing of what eliding shows.
TEST_P(qelVirtualTreeDelegateElide, TheVisiblePartElidesAsTheWholeText) {
  const TElideCase& c = GetParam();
  const TqelVirtualTreeDelegate delegate(nullptr);
  const QFont font = QApplication::font();
  const QFontMetrics metrics(font);
  const QString part = delegate.VisiblePart(c.Text, font, c.Width);
  EXPECT_TRUE(c.Text.startsWith(part));
  EXPECT_EQ(metrics.elidedText(part, Qt::ElideRight, c.Width),
            metrics.elidedText(c.Text, Qt::ElideRight, c.Width));
}

// Texts whose shown part is printable Latin-1 characters are elided from their advances: the
// run fits the width, keeps the text's beginning and ends in an ellipsis exactly when the text
// is too wide. Characters beyond the shown part do not matter.
TEST_P(qelVirtualTreeDelegateElide, Latin1TextsFitTheWidthAsAGlyphRun) {
  const TElideCase& c = GetParam();
  const TqelVirtualTreeDelegate delegate(nullptr);
  const QFont font = QApplication::font();
  QList<quint32> glyphs;
  QList<QPointF> positions;
  qreal width = 0;
  ASSERT_EQ(delegate.ElideLatin1(c.Text, font, c.Width, glyphs, positions, width), c.GlyphRun);
  if (!c.GlyphRun) return;
  ASSERT_EQ(glyphs.size(), positions.size());
  EXPECT_LE(width, c.Width);
  const QRawFont raw = QRawFont::fromFont(font);
  const QList<quint32> textGlyphs = raw.glyphIndexesForString(c.Text);
  const QList<quint32> ellipsis = raw.glyphIndexesForString(QString(QChar(0x2026)));
  const bool elided = QFontMetricsF(font).horizontalAdvance(c.Text) > c.Width + 1;
  if (elided) {
    ASSERT_FALSE(glyphs.isEmpty());
    EXPECT_EQ(glyphs.back(), ellipsis.front());
    EXPECT_EQ(glyphs.mid(0, glyphs.size() - 1), textGlyphs.mid(0, glyphs.size() - 1));
  } else {
    EXPECT_EQ(glyphs, textGlyphs);
  }
  for (qsizetype i = 1; i < positions.size(); ++i)
    EXPECT_GT(positions[i].x(), positions[i - 1].x());
}

const QString kLong = QString::fromUtf8(
    "Müller & Söhne Großhandel: Bürobedarf, Papier, Ordner und Zubehör für die ganze Firma "
    "in Köln, Düsseldorf und Umgebung – Lieferung frei Haus ab 50 €");

INSTANTIATE_TEST_SUITE_P(
    Texts, qelVirtualTreeDelegateElide,
    ::testing::Values(
        TElideCase{"ShortLatin1", QString::fromUtf8("Äpfel 12,50"), 200, true},
        TElideCase{"LongLatin1WithOtherCharactersBeyondTheCut", kLong, 120, true},
        TElideCase{"NarrowCharacters", QString(300, QLatin1Char('i')), 90, true},
        TElideCase{"WideCharacters", QString(300, QLatin1Char('W')), 90, true},
        TElideCase{"EuroSignInTheShownPart", QString::fromUtf8("€ 50, ") + kLong, 150, false},
        TElideCase{"CombiningMarks", QString::fromUtf8("e\u0301").repeated(200), 100, false},
        TElideCase{"Greek", QString::fromUtf8("Αλφάβητο ").repeated(40), 160, false},
        TElideCase{"LineBreak", QString::fromUtf8("erste Zeile\nzweite Zeile ").repeated(10), 150,
                   false}),
    [](const ::testing::TestParamInfo<TElideCase>& AInfo) { return AInfo.param.Name; });

// A long text stays inside its cell: nothing is painted over the next column, also when the
// text is right-aligned, and a short text in a right-aligned column ends at the cell's right.
TEST(qelVirtualTreeDelegateTest, CellTextsStayInsideTheirCells) {
  TqelVirtualTreeview grid;
  grid.resize(400, 200);
  for (int i = 0; i < 3; ++i) grid.AddColumn()->SetWidth(100);
  grid.Column(1)->SetAlignment(Qt::AlignRight);
  // Row 0: a long text in column 0 only; row 1: "1" in columns 0 and 1.
  grid.OnGetText = [](TqelNode ANode, int AColumn, std::string& AText) {
    if (ANode == 0 && AColumn == 0) AText = std::string(200, 'W');
    if (ANode == 1 && AColumn < 2) AText = "1";
  };
  grid.SetGridLines(false, false);
  grid.AddChild(Variant(0));
  grid.AddChild(Variant(1));
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  const QImage image = grid.viewport()->grab().toImage();
  const int rowHeight = grid.sizeHintForRow(0);
  const QColor background = image.pixelColor(350, rowHeight + rowHeight / 2);
  auto darkIn = [&](int AX0, int AX1, int AY0, int AY1) {
    int dark = 0;
    for (int y = AY0; y < AY1; ++y)
      for (int x = AX0; x < AX1; ++x)
        if (image.pixelColor(x, y).lightness() < background.lightness() - 80) ++dark;
    return dark;
  };
  EXPECT_GT(darkIn(0, 100, 0, rowHeight), 0);
  EXPECT_EQ(darkIn(100, 300, 0, rowHeight), 0);  // nothing beyond its column
  // The right-aligned "1" sits in the right half of its column.
  EXPECT_EQ(darkIn(100, 150, rowHeight, 2 * rowHeight), 0);
  EXPECT_GT(darkIn(150, 200, rowHeight, 2 * rowHeight), 0);
}

}  // namespace
