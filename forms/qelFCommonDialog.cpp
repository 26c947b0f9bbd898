/*
 * Builds the whole dialog in the constructor as one vertical stack: the band, a content panel that
 * takes the spare height, and the button strip. The two actions are made first because the buttons
 * are created from them, and each action ends the dialog through SetModalResult. A descendant's
 * constructor therefore finds pnlMain ready to fill; the band shows its labels' control names
 * until the two setters replace them.
 */
#include "forms/qelFCommonDialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/qelActionButton.h"

QEL_DEFINE_CLASS(TfrmCommonDialog, TfrmCommon, TfrmCommonClass, &TfrmCommon::Make<TfrmCommonDialog>)

// The resources of a static library are registered by hand, once. (Outside any namespace: the
// macro declares the registration function where it is used.)
static void InitFormsResources() {
  // The initializer of a local static runs on the first call only, so later dialogs skip the
  // registration.
  static const bool done = [] {
    Q_INIT_RESOURCE(qelForms);
    return true;
  }();
  (void)done;
}

namespace {

// A bigger font for the title band: 13 pixels where the form's text has 11.
QFont BandFont(const QWidget& AWidget, bool ABold) {
  QFont font = AWidget.font();
  // A font sized in pixels reports a point size of -1 and keeps its size here. Otherwise 8.25
  // points become 8.25 * 13 / 11 = 9.75.
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 13.0 / 11.0);
  font.setBold(ABold);
  return font;
}

}  // namespace

TfrmCommonDialog::TfrmCommonDialog(QWidget* AOwner) : TfrmCommon(AOwner) {
  // Has to come before the icon is loaded below: a path that is not registered yet gives a null
  // pixmap and an empty picture.
  InitFormsResources();
  setWindowTitle(QStringLiteral("frmCommonDialog"));
  resize(ScaledDesignSize(*this, 501), ScaledDesignSize(*this, 276));
  actOK = AddAction("actOK", "OK");
  actCancel = AddAction("actCancel", "Abbruch");
  actCancel->setShortcut(QKeySequence(Qt::Key_Escape));
  // The result is 1 for acceptance and 0 for cancelling; Esc takes the same path as the cancel
  // button, through actCancel.
  connect(actOK, &QAction::triggered, this, [this] { SetModalResult(1); });
  connect(actCancel, &QAction::triggered, this, [this] { SetModalResult(0); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  pnlTop = new QWidget(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  // A child widget does not fill its own background by default, so without this the white set
  // below would not show.
  pnlTop->setAutoFillBackground(true);
  QPalette band = pnlTop->palette();
  band.setColor(QPalette::Window, Qt::white);
  band.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));  // navy
  pnlTop->setPalette(band);
  auto* top = new QHBoxLayout(pnlTop);
  top->setContentsMargins(8, 6, 8, 6);
  top->setSpacing(9);
  imgMain = new QLabel(pnlTop);
  imgMain->setFixedSize(52, 52);
  imgMain->setAlignment(Qt::AlignCenter);
  imgMain->setPixmap(QPixmap(QStringLiteral(":/qel/forms/qelDialogIcon.png")));
  top->addWidget(imgMain, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(4);
  lblDialogTitle = new QLabel(QStringLiteral("lblDialogTitle"), pnlTop);
  lblDialogTitle->setFont(BandFont(*this, true));
  texts->addWidget(lblDialogTitle);
  lblDialogDescription = new QLabel(QStringLiteral("lblDialogDescription"), pnlTop);
  lblDialogDescription->setFont(BandFont(*this, false));
  lblDialogDescription->setWordWrap(true);
  lblDialogDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  texts->addWidget(lblDialogDescription, 1);
  top->addLayout(texts, 1);
  layout->addWidget(pnlTop);

  pnlMain = new QWidget(this);
  layout->addWidget(pnlMain, 1);

  pnlBottom = new QWidget(this);
  auto* bottom = new QHBoxLayout(pnlBottom);
  bottom->setContentsMargins(0, 4, 7, 4);
  // The stretch takes up the free width and so pushes the buttons to the right.
  bottom->addStretch(1);
  pnlBottomButton = new QWidget(pnlBottom);
  auto* buttons = new QHBoxLayout(pnlBottomButton);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(6);
  btnOK = NewActionButton(*actOK, pnlBottomButton);
  btnCancel = NewActionButton(*actCancel, pnlBottomButton);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  bottom->addWidget(pnlBottomButton);
  layout->addWidget(pnlBottom);
  setTabOrder(btnOK, btnCancel);
}

void TfrmCommonDialog::SetDialogTitle(const std::string& AValue) {
  lblDialogTitle->setText(QString::fromStdString(AValue));
}

void TfrmCommonDialog::SetDialogDescription(const std::string& AValue) {
  lblDialogDescription->setText(QString::fromStdString(AValue));
}
