/*
 * Sets up the inventory list through overrides: the columns, the data object behind them and the
 * two classes used for editing. No edit window is built here; the getters only hand back class
 * descriptors.
 */
#include "showcase/FobjInventoryList.h"

#include "domain/objDOInventory.h"
#include "forms/qelFCommonEditHost.h"
#include "showcase/FobjInventoryEdit.h"

QEL_DEFINE_CLASS(TfrmInventoryList, TqelFrmCommonDOList, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmInventoryList>)

TfrmInventoryList::TfrmInventoryList(QWidget* AOwner) : TqelFrmCommonDOList(AOwner) {
  setWindowTitle(QStringLiteral("Inventar"));
}

void TfrmInventoryList::DefineColumns() {
  TqelFrmCommonDOList::DefineColumns();
  AddDataColumn("ObjType_Name", 100);
  AddDataColumn("Obj_Number", 150);
  AddDataColumn("Obj_Name", 250);
  // TfrmObjectEdit binds its serial number edit to the same field name, so a rename has to reach
  // both.
  AddDataColumn("Inv_Number_Serial", 150);
  AddDataColumn("Obj_Description", 250);
}

void TfrmInventoryList::FormCreate() {
  TqelFrmCommonDOList::FormCreate();
  CreateDataObject(*TobjDOInventory::StaticClassInfo());
}

const TfrmCommonClass* TfrmInventoryList::GetEditHostClass() {
  return TqelFrmCommonEditHost::StaticClassInfo();
}

const TfrmCommonClass* TfrmInventoryList::GetEditFormClass() {
  return TfrmInventoryEdit::StaticClassInfo();
}
