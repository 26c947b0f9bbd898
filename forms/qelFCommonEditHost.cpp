#include "forms/qelFCommonEditHost.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/qelActionButton.h"
#include "forms/qelErrorDisplay.h"
#include "forms/qelFCommonEdit.h"
#include "foundation/qelExceptions.h"
#include "foundation/qelVariant.h"

QEL_DEFINE_CLASS(TqelFrmCommonEditHost, TfrmCommon, TfrmCommonClass,
                 &TfrmCommon::Make<TqelFrmCommonEditHost>)

TqelFrmCommonEditHost::TqelFrmCommonEditHost(QWidget* AOwner) : TfrmCommon(AOwner) {
  setWindowTitle(QStringLiteral("qelFrmCommonEditHost"));
  resize(width(), ScaledDesignSize(*this, 395));
  actOK = AddAction("actOK", "OK");
  actCancel = AddAction("actCancel", "Abbruch");
  actCancel->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(actOK, &QAction::triggered, this, [this] { actOKExecute(); });
  connect(actCancel, &QAction::triggered, this, [this] { actCancelExecute(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnlEdit = new QWidget(this);
  layout->addWidget(pnlEdit, 1);
  pnlBottom = new QWidget(this);
  auto* buttons = new QHBoxLayout(pnlBottom);
  buttons->addStretch(1);
  btnOK = NewActionButton(*actOK, pnlBottom);
  // Return anywhere in the modal window (except where a control takes it, such as a text of
  // several lines) presses OK.
  btnOK->setDefault(true);
  btnCancel = NewActionButton(*actCancel, pnlBottom);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addWidget(pnlBottom);
}

void TqelFrmCommonEditHost::actOKExecute() {
  if (FFrmEdit) {
    try {
      if (!FFrmEdit->SaveChanges()) return;
    } catch (...) {
      ShowCurrentException();
      return;
    }
    // A new row's key, so that the list focuses it; browse and edit hand back the key they got.
    if (VarIsAssigned(FFrmEdit->PKValue())) FPKValue = FFrmEdit->PKValue();
  }
  SetModalResult(1);
}

void TqelFrmCommonEditHost::actCancelExecute() {
  if (FFrmEdit) RunGuarded([this] { FFrmEdit->DiscardChanges(); });
  SetModalResult(0);
}

void TqelFrmCommonEditHost::showEvent(QShowEvent* AEvent) {
  TfrmCommon::showEvent(AEvent);
  // The modal window is new at every show, so the focus is placed again each time.
  if (QWidget* first = FFrmEdit ? FFrmEdit->FirstEditControl() : nullptr) first->setFocus();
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
  // The window shows what is edited: the edit form's caption.
  setWindowTitle(FFrmEdit->windowTitle());
  // The edit form was made after the buttons, so Qt would visit the buttons first.
  QWidget* last = nullptr;
  for (QWidget* w = FFrmEdit->nextInFocusChain(); w != FFrmEdit; w = w->nextInFocusChain())
    if (FFrmEdit->isAncestorOf(w) && w->focusPolicy() & Qt::TabFocus) last = w;
  if (last) {
    QWidget::setTabOrder(last, btnOK);
    QWidget::setTabOrder(btnOK, btnCancel);
  }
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
  FAccepted = ShowModal() == 1;
}

void TqelFrmCommonEditHost::ActionEdit() {
  CheckFrmEdit();
  FFrmEdit->SetPKValue(FPKValue);
  FFrmEdit->StartEdit();
  FAccepted = ShowModal() == 1;
}

void TqelFrmCommonEditHost::ActionNew() {
  CheckFrmEdit();
  FFrmEdit->StartNew();
  FAccepted = ShowModal() == 1;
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
