#pragma once
/// \file
/// Paints the grid's cells. The style's own item painting lays every text out several times
/// (size, eliding, drawing) over its whole length. A grid row is one line: the cell's
/// background and focus are painted by the style, and a text of printable Latin-1 characters
/// is measured from the characters' advances, elided and drawn as one run of glyphs; other
/// texts are cut to what can show, elided once and drawn once.

#include <QFont>
#include <QList>
#include <QPointF>
#include <QStyledItemDelegate>
#include <memory>

/// The delegate that paints the grid's cells (see the file comment).
class TqelVirtualTreeDelegate : public QStyledItemDelegate {
 public:
  /// A delegate owned by AParent.
  explicit TqelVirtualTreeDelegate(QObject* AParent);
  ~TqelVirtualTreeDelegate() override;

  /// Paints the cell AIndex: the style's background and focus, then the text on one line, elided.
  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
             const QModelIndex& AIndex) const override;

  /// The leading part of AText that covers AWidth pixels in AFont for certain, so eliding it
  /// shows what eliding AText shows. Only printable Latin-1 characters count towards the
  /// width, each at the font's narrowest advance among them: a text of other scripts is kept
  /// whole.
  QString VisiblePart(const QString& AText, const QFont& AFont, int AWidth) const;
  /// The glyphs and their positions of AText elided on the right to AWidth pixels in AFont, and
  /// the width they cover; false (nothing to draw this way) unless every character is a
  /// printable Latin-1 character the font has.
  bool ElideLatin1(const QString& AText, const QFont& AFont, int AWidth, QList<quint32>& AGlyphs,
                   QList<QPointF>& APositions, qreal& ATextWidth) const;

 private:
  struct TLatin1Font;
  /// @{
  /// The glyph table of AFont, made on first use and again when the font changes.
  const TLatin1Font& Latin1Font(const QFont& AFont) const;
  mutable std::unique_ptr<TLatin1Font> FFont;
  mutable QFont FFontOf;
  /// @}
  /// @{
  /// Reused between cells so painting allocates nothing per cell.
  mutable QList<quint32> FGlyphs;
  mutable QList<QPointF> FPositions;
  /// @}
};
