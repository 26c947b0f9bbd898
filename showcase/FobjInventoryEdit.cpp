/*
 * Reuses the object edit form with its serial number row switched on and retitles it.
 */
#include "showcase/FobjInventoryEdit.h"

QEL_DEFINE_CLASS(TfrmInventoryEdit, TfrmObjectEdit, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmInventoryEdit>)

TfrmInventoryEdit::TfrmInventoryEdit(QWidget* AOwner) : TfrmObjectEdit(AOwner, true) {
  setWindowTitle(QStringLiteral("Inventarobjekt"));
}
