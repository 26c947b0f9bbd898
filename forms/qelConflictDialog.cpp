/*
 * Builds the whole conflict window in its constructor: a warning icon and two texts on top, a
 * read-only table with one row per conflict in the middle, two buttons below. The dialog only
 * shows the texts it is given and reports the choice as accepted or rejected; loading the row
 * again is left to the caller. The texts are copied into table items, so the vector need not
 * outlive the constructor.
 */
#include "forms/qelConflictDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/qelExceptions.h"

namespace {

// The flags leave out Qt::ItemIsEditable, so a cell can be selected but not changed. The table
// takes ownership of the item in setItem.
QTableWidgetItem* Cell(const QString& AText) {
  auto* item = new QTableWidgetItem(AText);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setToolTip(AText);  // a long text or one of several lines shows whole when hovered
  return item;
}

}  // namespace

TqelConflictDialog::TqelConflictDialog(const std::vector<TqelConflictRow>& ARows, QWidget* AParent)
    : QDialog(AParent) {
  setWindowTitle(QStringLiteral("Datensatz geändert"));
  setObjectName(QStringLiteral("qelConflictDialog"));

  auto* icon = new QLabel(this);
  // The style decides the icon size, so the picture matches the one in a message box.
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size));
  icon->setAlignment(Qt::AlignTop);
  lblMessage = new QLabel(QString::fromUtf8(EqelDOUpdateConflict::kChangedText) + '.', this);
  QFont bold = lblMessage->font();
  bold.setBold(true);
  lblMessage->setFont(bold);
  lblMessage->setWordWrap(true);
  auto* hint = new QLabel(
      QStringLiteral("„Neu laden“ übernimmt die Werte des anderen Benutzers in die Felder, die "
                     "Sie nicht geändert haben; Ihre Eingaben bleiben erhalten und werden erst "
                     "mit OK gespeichert. „Abbrechen“ kehrt unverändert zum Bearbeiten zurück."),
      this);
  hint->setWordWrap(true);
  auto* texts = new QVBoxLayout;
  texts->addWidget(lblMessage);
  texts->addWidget(hint);
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  // Stretch 1 gives the spare width to the texts; the icon keeps its own.
  top->addLayout(texts, 1);

  grdFields = new QTableWidget(static_cast<int>(ARows.size()), 3, this);
  grdFields->setHorizontalHeaderLabels({QStringLiteral("Feld"),
                                        QStringLiteral("Wert des anderen Benutzers"),
                                        QStringLiteral("Ihre Eingabe")});
  grdFields->verticalHeader()->hide();
  grdFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdFields->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdFields->setWordWrap(true);
  for (int row = 0; row < static_cast<int>(ARows.size()); ++row) {
    const TqelConflictRow& conflict = ARows[static_cast<size_t>(row)];
    grdFields->setItem(row, 0, Cell(conflict.Field));
    grdFields->setItem(row, 1, Cell(conflict.Theirs));
    grdFields->setItem(row, 2, Cell(conflict.Mine));
  }
  QHeaderView* header = grdFields->horizontalHeader();
  // The caption column is as wide as its contents need, and the two value columns share the rest
  // equally.
  header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(1, QHeaderView::Stretch);
  header->setSectionResizeMode(2, QHeaderView::Stretch);
  // Wrapped texts take the height the final column widths need.
  connect(header, &QHeaderView::sectionResized, grdFields, &QTableView::resizeRowsToContents);
  grdFields->resizeRowsToContents();

  auto* buttons = new QDialogButtonBox(this);
  btnReload = buttons->addButton(QStringLiteral("&Neu laden"), QDialogButtonBox::AcceptRole);
  btnCancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  // Loading again loses nothing typed, so it is what Return chooses.
  btnReload->setDefault(true);
  btnReload->setFocus();
  // The roles given to the buttons decide which of these two signals a click raises.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grdFields, 1);
  layout->addWidget(buttons);
  // The width is 90 average characters, so it grows with the font: at 7 pixels a character it is
  // 630 pixels.
  resize(fontMetrics().averageCharWidth() * 90, sizeHint().height());
}
