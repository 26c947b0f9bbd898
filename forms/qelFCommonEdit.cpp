/*
 * Turns each Start call into a mode change followed by the same chain of steps. The mode is
 * written first so that a step can tell browse, edit and new apart, and it stays set when a step
 * fails.
 */
#include "forms/qelFCommonEdit.h"

#include "forms/qelWaitCursor.h"

QEL_DEFINE_CLASS(TqelFrmCommonEdit, TfrmCommon, TfrmCommonClass,
                 &TfrmCommon::Make<TqelFrmCommonEdit>)

TqelFrmCommonEdit::TqelFrmCommonEdit(QWidget* AOwner) : TfrmCommon(AOwner) {
  setWindowTitle(QStringLiteral("qelFrmCommonEdit"));
  resize(ScaledDesignSize(*this, 243), ScaledDesignSize(*this, 189));
}

void TqelFrmCommonEdit::StartBrowse() {
  FEditMode = TqelEditMode::emBrowse;
  PrepareForm();
}

void TqelFrmCommonEdit::StartEdit() {
  FEditMode = TqelEditMode::emEdit;
  PrepareForm();
}

void TqelFrmCommonEdit::StartNew() {
  FEditMode = TqelEditMode::emNew;
  PrepareForm();
}

void TqelFrmCommonEdit::PrepareForm() {
  TqelWaitCursor wait;
  PrepareStep1();
  // Step1 sets up what PrepareFailed would undo, so only the later steps are guarded.
  try {
    // If Step4 throws, Step5 to Step9 are skipped and PrepareFailed runs once; an exception
    // leaving PrepareFailed would replace the original one.
    PrepareStep2();
    PrepareStep3();
    PrepareStep4();
    PrepareStep5();
    PrepareStep6();
    PrepareStep7();
    PrepareStep8();
    PrepareStep9();
  } catch (...) {
    PrepareFailed();
    throw;
  }
}
