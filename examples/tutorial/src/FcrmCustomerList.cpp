/*
 * Sets up a customer list by overriding steps of the list base class: which data object supplies
 * the rows, which fields become columns, and which host and form classes are used for editing. The
 * two edit getters return class references only; no edit window is created here.
 */
#include "FcrmCustomerList.h"

#include "FcrmCustomerEdit.h"
#include "crmDOCustomer.h"
#include "forms/qelFCommonEditHost.h"

QEL_DEFINE_CLASS(TfrmCrmCustomerList, TqelFrmCommonDOList, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmCrmCustomerList>)

TfrmCrmCustomerList::TfrmCrmCustomerList(QWidget* AOwner) : TqelFrmCommonDOList(AOwner) {
  // The caption of the container's page.
  setWindowTitle(QStringLiteral("Customers"));
}

void TfrmCrmCustomerList::DefineColumns() {
  TqelFrmCommonDOList::DefineColumns();
  // Column headers are the fields' captions from the definition file.
  AddDataColumn("Cust_ID", 50);
  AddDataColumn("Cust_Name", 220);
  AddDataColumn("Cust_City", 140);
  // Shows the region's name, while the edit form binds the region's code, Cust_ID_Region.
  AddDataColumn("Region_Name", 120);
  AddDataColumn("Cust_EMail", 240);
}

void TfrmCrmCustomerList::FormCreate() {
  TqelFrmCommonDOList::FormCreate();
  CreateDataObject(*TcrmDOCustomer::StaticClassInfo());
}

const TfrmCommonClass* TfrmCrmCustomerList::GetEditHostClass() {
  return TqelFrmCommonEditHost::StaticClassInfo();
}

const TfrmCommonClass* TfrmCrmCustomerList::GetEditFormClass() {
  return TfrmCrmCustomerEdit::StaticClassInfo();
}
