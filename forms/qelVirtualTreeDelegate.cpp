#include "forms/qelVirtualTreeDelegate.h"

#include <QApplication>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <array>

namespace {

constexpr char16_t kEllipsis = 0x2026;

bool IsPrintableLatin1(char16_t AChar) {
  return (AChar >= 0x20 && AChar <= 0x7E) || (AChar >= 0xA0 && AChar <= 0xFF);
}

}  // namespace

// The glyphs and advances of the printable Latin-1 characters and of the ellipsis in one font.
// Most grid texts consist of these only: they are then measured by summing advances and drawn
// as a run of glyphs, without shaping the text. Characters the font lacks have glyph 0.
struct TqelVirtualTreeDelegate::TLatin1Font {
  QRawFont Raw;
  std::array<quint32, 256> Glyph{};
  std::array<qreal, 256> Advance{};
  quint32 EllipsisGlyph = 0;
  qreal Ellipsis = 0;
  qreal Narrowest = 1;  // of the printable characters other than the spaces
  qreal Ascent = 0;
  qreal Height = 0;
};

TqelVirtualTreeDelegate::TqelVirtualTreeDelegate(QObject* AParent) : QStyledItemDelegate(AParent) {}

TqelVirtualTreeDelegate::~TqelVirtualTreeDelegate() = default;

const TqelVirtualTreeDelegate::TLatin1Font& TqelVirtualTreeDelegate::Latin1Font(
    const QFont& AFont) const {
  if (FFont && AFont == FFontOf) return *FFont;
  auto font = std::make_unique<TLatin1Font>();
  font->Raw = QRawFont::fromFont(AFont);
  QString chars;
  for (char16_t c = 0x20; c <= 0xFF; ++c) chars.append(QChar(IsPrintableLatin1(c) ? c : u' '));
  chars.append(QChar(kEllipsis));
  const QList<quint32> glyphs = font->Raw.glyphIndexesForString(chars);
  const QList<QPointF> advances = font->Raw.advancesForGlyphIndexes(glyphs);
  qreal narrowest = 1e9;
  if (glyphs.size() == chars.size() && advances.size() == chars.size()) {
    for (char16_t c = 0x20; c <= 0xFF; ++c) {
      if (!IsPrintableLatin1(c)) continue;
      font->Glyph[c] = glyphs[c - 0x20];
      font->Advance[c] = advances[c - 0x20].x();
      if (c != 0x20 && c != 0xA0) narrowest = std::min(narrowest, font->Advance[c]);
    }
    font->EllipsisGlyph = glyphs.back();
    font->Ellipsis = advances.back().x();
  }
  const QFontMetricsF metrics(AFont);
  font->Narrowest = std::max<qreal>(narrowest < 1e9 ? narrowest : 1, 1);
  font->Ascent = metrics.ascent();
  font->Height = metrics.height();
  FFontOf = AFont;
  FFont = std::move(font);
  return *FFont;
}

QString TqelVirtualTreeDelegate::VisiblePart(const QString& AText, const QFont& AFont,
                                             int AWidth) const {
  // Kerning may pull neighbours together: a quarter more characters and a few spare.
  const qsizetype needed = static_cast<qsizetype>(AWidth / Latin1Font(AFont).Narrowest * 5 / 4) + 4;
  if (AText.size() <= needed) return AText;
  qsizetype counted = 0;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i].unicode();
    if (c != 0x20 && c != 0xA0 && IsPrintableLatin1(c) && ++counted > needed) return AText.left(i);
  }
  return AText;
}

bool TqelVirtualTreeDelegate::ElideLatin1(const QString& AText, const QFont& AFont, int AWidth,
                                          QList<quint32>& AGlyphs, QList<QPointF>& APositions,
                                          qreal& ATextWidth) const {
  const TLatin1Font& font = Latin1Font(AFont);
  AGlyphs.clear();
  APositions.clear();
  if (!font.EllipsisGlyph) return false;
  qreal x = 0;
  qsizetype fits = -1;  // characters that fit beside an ellipsis
  qreal fitsWidth = 0;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i].unicode();
    if (!IsPrintableLatin1(c) || !font.Glyph[c]) return false;
    if (fits < 0 && x + font.Advance[c] + font.Ellipsis > AWidth) {
      fits = i;
      fitsWidth = x;
    }
    AGlyphs.append(font.Glyph[c]);
    APositions.append(QPointF(x, 0));
    x += font.Advance[c];
    if (x > AWidth) {
      // Too wide: what fits beside the ellipsis; the rest is not shown, so not looked at.
      AGlyphs.resize(fits);
      APositions.resize(fits);
      AGlyphs.append(font.EllipsisGlyph);
      APositions.append(QPointF(fitsWidth, 0));
      ATextWidth = fitsWidth + font.Ellipsis;
      return true;
    }
  }
  ATextWidth = x;
  return true;
}

void TqelVirtualTreeDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
                                    const QModelIndex& AIndex) const {
  QStyleOptionViewItem option = AOption;
  initStyleOption(&option, AIndex);
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const QString text = option.text;
  option.text.clear();
  // Background, selection and focus as the style draws them, without the text.
  style->drawControl(QStyle::CE_ItemViewItem, &option, APainter, widget);
  if (text.isEmpty()) return;

  const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect area = textRect.adjusted(margin, 0, -margin, 0);
  if (area.width() <= 0) return;

  const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                             : QPalette::Inactive;
  const bool selected = option.state & QStyle::State_Selected;
  const QPen pen(
      option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  qreal width = 0;
  if (ElideLatin1(text, option.font, area.width(), FGlyphs, FPositions, width)) {
    // The width is known: place the run and draw it.
    const TLatin1Font& font = *FFont;  // made by ElideLatin1 for this font
    const Qt::Alignment horizontal = QStyle::visualAlignment(
        option.direction, option.displayAlignment & Qt::AlignHorizontal_Mask);
    qreal x = area.left();
    if (horizontal & Qt::AlignRight)
      x = area.right() + 1 - width;
    else if (horizontal & Qt::AlignHCenter)
      x = area.left() + (area.width() - width) / 2;
    const qreal y = area.top() + (area.height() - font.Height) / 2 + font.Ascent;
    QGlyphRun run;
    run.setRawFont(font.Raw);
    run.setGlyphIndexes(FGlyphs);
    run.setPositions(FPositions);
    const QPen previous = APainter->pen();
    APainter->setPen(pen);
    APainter->drawGlyphRun(QPointF(x, y), run);
    APainter->setPen(previous);
    return;
  }
  QString line = VisiblePart(text, option.font, area.width());
  // One line per row: a break shows as a line separator, as the style shows it.
  line.replace(QLatin1Char('\n'), QChar::LineSeparator);
  APainter->save();
  APainter->setFont(option.font);
  APainter->setPen(pen);
  APainter->drawText(area, static_cast<int>(option.displayAlignment) | Qt::TextSingleLine,
                     option.fontMetrics.elidedText(line, option.textElideMode, area.width()));
  APainter->restore();
}
