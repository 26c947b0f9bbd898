#pragma once
// The customers: one row per customer with its region; double-click or Return edits a row,
// Insert adds one, Delete deletes one after asking.

#include "forms/qelFCommonDOList.h"

class TfrmCrmCustomerList : public TqelFrmCommonDOList {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TfrmCrmCustomerList(QWidget* AOwner = nullptr);

 protected:
  void DefineColumns() override;
  // The inherited creation, then the data object TcrmDOCustomer.
  void FormCreate() override;
  // Rows are edited in TfrmCrmCustomerEdit, hosted by the library's edit window.
  const TfrmCommonClass* GetEditHostClass() override;
  const TfrmCommonClass* GetEditFormClass() override;
};
