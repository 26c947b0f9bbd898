#include "forms/qelFCommonDOEdit.h"

#include "forms/qelFCommonDOList.h"

QEL_DEFINE_CLASS(TqelFrmCommonDOEdit, TqelFrmCommonEdit, TfrmCommonClass,
                 &TfrmCommon::Make<TqelFrmCommonDOEdit>)

TqelFrmCommonDOEdit::TqelFrmCommonDOEdit(QWidget* AOwner) : TqelFrmCommonEdit(AOwner) {
  setWindowTitle(QStringLiteral("qelFrmCommonDOEdit"));
}

TqelFrmCommonDOEdit::~TqelFrmCommonDOEdit() = default;

void TqelFrmCommonDOEdit::CreateDataObject(const TqelDataObjectClass& ADOClass) {
  FDOMain.reset();
  FDOMain = CreateMainDataObject(this, "TqelFrmCommonDOEdit.CreateDataObject()", ADOClass);
}

void TqelFrmCommonDOEdit::PrepareStep3() {
  TqelFrmCommonEdit::PrepareStep3();
  if (!FDOMain) return;
  switch (FEditMode) {
    case TqelEditMode::emBrowse:
      FDOMain->Fetch(FPKValue, false);
      break;
    case TqelEditMode::emEdit:
      FDOMain->Fetch(FPKValue, false);
      FDOMain->Edit();
      break;
    case TqelEditMode::emNew:
      FDOMain->Insert();
      break;
  }
}
