#pragma once
// The edit form of a customer: name, city, e-mail and the region chosen by name.

#include "forms/qelFCommonDOEdit.h"

class QComboBox;
class QFormLayout;
class QLineEdit;

class TfrmCrmCustomerEdit : public TqelFrmCommonDOEdit {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TfrmCrmCustomerEdit(QWidget* AOwner = nullptr);

  QLineEdit* edtName = nullptr;
  QLineEdit* edtCity = nullptr;
  QLineEdit* edtEMail = nullptr;
  QComboBox* cboRegion = nullptr;

 protected:
  // Fills the regions before the row is shown.
  void PrepareStep2() override;

 private:
  QLineEdit* AddLineEdit(QFormLayout& ALayout, const QString& ALabel, const char* AFieldName);
};
