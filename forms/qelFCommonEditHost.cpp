#include "forms/qelFCommonEditHost.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/qelActionButton.h"
#include "forms/qelFCommonEdit.h"
#include "foundation/qelExceptions.h"

QEL_DEFINE_CLASS(TqelFrmCommonEditHost, TfrmCommon, TfrmCommonClass,
                 &TfrmCommon::Make<TqelFrmCommonEditHost>)

TqelFrmCommonEditHost::TqelFrmCommonEditHost(QWidget* AOwner) : TfrmCommon(AOwner) {
  setWindowTitle(QStringLiteral("qelFrmCommonEditHost"));
  resize(width(), ScaledDesignSize(*this, 395));
  actOK = AddAction("actOK", "OK");
  actCancel = AddAction("actCancel", "Abbruch");
  connect(actOK, &QAction::triggered, this, [this] { SetModalResult(1); });
  connect(actCancel, &QAction::triggered, this, [this] { SetModalResult(0); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnlEdit = new QWidget(this);
  layout->addWidget(pnlEdit, 1);
  pnlBottom = new QWidget(this);
  auto* buttons = new QHBoxLayout(pnlBottom);
  buttons->addStretch(1);
  buttons->addWidget(NewActionButton(*actOK, pnlBottom));
  buttons->addWidget(NewActionButton(*actCancel, pnlBottom));
  layout->addWidget(pnlBottom);
}

TqelFrmCommonEdit* TqelFrmCommonEditHost::SetFrmEditClass(const TfrmCommonClass* AFrmEditClass) {
  if (FFrmEdit)
    throw EqelException(this,
                        "EditHost.SetFrmEditClass(): es gibt bereits ein Bearbeitungsfenster, "
                        "die Klasse kann nicht zugewiesen werden");
  if (!AFrmEditClass || !AFrmEditClass->InheritsFrom(TqelFrmCommonEdit::StaticClassInfo()))
    throw EqelException(this,
                        "EditHost.SetFrmEditClass(): die Klasse für das Bearbeitungsformular "
                        "muss eine Ableitung von TqelFrmCommonEdit sein");
  std::unique_ptr<TfrmCommon> form = AFrmEditClass->Create(this);
  FFrmEdit = static_cast<TqelFrmCommonEdit*>(form.get());
  resize(GetEditClientWidth(), GetEditClientHeight());
  FFrmEdit->DisplayInContainer(GetEditParent());
  form.release();  // now a child of the edit parent, freed with the host
  return FFrmEdit;
}

void TqelFrmCommonEditHost::CheckFrmEdit() const {
  if (!FFrmEdit)
    throw EqelException(this,
                        "EditHost.ActionEdit(): die Klasse für das Bearbeitungsformular wurde "
                        "nicht eingetragen");
}

void TqelFrmCommonEditHost::ActionBrowse() {
  CheckFrmEdit();
  FFrmEdit->SetPKValue(FPKValue);
  FFrmEdit->StartBrowse();
  ShowModal();
}

void TqelFrmCommonEditHost::ActionEdit() {
  CheckFrmEdit();
  FFrmEdit->SetPKValue(FPKValue);
  FFrmEdit->StartEdit();
  ShowModal();
}

void TqelFrmCommonEditHost::ActionNew() {
  CheckFrmEdit();
  FFrmEdit->StartNew();
  ShowModal();
}

QWidget* TqelFrmCommonEditHost::GetEditParent() {
  return pnlEdit;
}

int TqelFrmCommonEditHost::GetEditClientWidth() {
  return FFrmEdit->width();
}

int TqelFrmCommonEditHost::GetEditClientHeight() {
  return FFrmEdit->height() + pnlBottom->sizeHint().height();
}
