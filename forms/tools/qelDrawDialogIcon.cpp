// Draws the dialog form's icon, a sheet of paper with a blue check mark, as a 48x48 PNG.
// Usage: qelDrawDialogIcon <file.png>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
    return 2;
  }
  QImage icon(48, 48, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);

  // The sheet, with its top right corner folded over.
  QPainterPath sheet;
  sheet.moveTo(8.5, 3.5);
  sheet.lineTo(30.5, 3.5);
  sheet.lineTo(39.5, 12.5);
  sheet.lineTo(39.5, 44.5);
  sheet.lineTo(8.5, 44.5);
  sheet.closeSubpath();
  QLinearGradient paper(8, 3, 40, 45);
  paper.setColorAt(0, QColor(255, 255, 255));
  paper.setColorAt(1, QColor(226, 230, 236));
  p.setPen(QPen(QColor(120, 128, 140), 1));
  p.setBrush(paper);
  p.drawPath(sheet);
  QPainterPath fold;
  fold.moveTo(30.5, 3.5);
  fold.lineTo(30.5, 12.5);
  fold.lineTo(39.5, 12.5);
  p.setBrush(QColor(205, 211, 220));
  p.drawPath(fold);

  // Lines of text on the sheet.
  p.setPen(QPen(QColor(170, 178, 190), 1.5));
  for (int y = 17; y <= 39; y += 5) p.drawLine(QPointF(13, y), QPointF(34, y));

  // The check mark, drawn over the lower left of the sheet.
  QPainterPath check;
  check.moveTo(14, 29);
  check.lineTo(22, 38);
  check.lineTo(40, 17);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(check);
  p.setPen(QPen(QColor(22, 92, 204), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(check);
  p.end();
  return icon.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
