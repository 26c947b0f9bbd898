/*
 * Sets up the object list by naming its columns, its data object and its editing classes. Creation
 * runs the inherited step first and then adds the data object, while the edit host and form are
 * given only as class descriptors.
 */
#include "showcase/FobjObjectList.h"

#include <QFrame>

#include "domain/objDOBase.h"
#include "forms/qelFCommonEditHost.h"
#include "showcase/FobjObjectEdit.h"

QEL_DEFINE_CLASS(TfrmObjectList, TqelFrmCommonDOList, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmObjectList>)

TfrmObjectList::TfrmObjectList(QWidget* AOwner) : TqelFrmCommonDOList(AOwner) {
  setWindowTitle(QStringLiteral("frmObjectList"));
  // The title bar's own caption; its panel stays hidden, and the bar's labels cover it anyway.
  pnlTitleBar->setAccessibleName(QStringLiteral("Artikel"));
}

void TfrmObjectList::DefineColumns() {
  TqelFrmCommonDOList::DefineColumns();
  // The key can be read here, but the edit form binds no control to it.
  AddDataColumn("Obj_ID", 50);
  AddDataColumn("ObjType_Name", 100);
  AddDataColumn("Obj_Number", 150);
  AddDataColumn("Obj_Name", 250);
  AddDataColumn("Obj_Description", 250);
  AddDataColumn("Vat_Token", 150);
}

void TfrmObjectList::FormCreate() {
  TqelFrmCommonDOList::FormCreate();
  CreateDataObject(*TobjDOBase::StaticClassInfo());
}

const TfrmCommonClass* TfrmObjectList::GetEditHostClass() {
  return TqelFrmCommonEditHost::StaticClassInfo();
}

const TfrmCommonClass* TfrmObjectList::GetEditFormClass() {
  // Built through its public constructor, this form leaves edtSerialNumber null.
  return TfrmObjectEdit::StaticClassInfo();
}
