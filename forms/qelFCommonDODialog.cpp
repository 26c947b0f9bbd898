/*
 * Gives a dialog its own data object, which stays null until CreateDataObject runs.
 */
#include "forms/qelFCommonDODialog.h"

#include "forms/qelFCommonDOList.h"

QEL_DEFINE_CLASS(TqelFrmCommonDODialog, TfrmCommonDialog, TfrmCommonClass,
                 &TfrmCommon::Make<TqelFrmCommonDODialog>)

TqelFrmCommonDODialog::TqelFrmCommonDODialog(QWidget* AOwner) : TfrmCommonDialog(AOwner) {
  setWindowTitle(QStringLiteral("qelFrmCommonDODialog"));
}

TqelFrmCommonDODialog::~TqelFrmCommonDODialog() = default;

void TqelFrmCommonDODialog::CreateDataObject(const TqelDataObjectClass& ADOClass) {
  // Freed before the new one is created, so if CreateMainDataObject throws, as without a main
  // connection, DOMain() returns null.
  FDOMain.reset();
  FDOMain = CreateMainDataObject(this, "TqelFrmCommonDODialog.CreateDataObject()", ADOClass);
}
