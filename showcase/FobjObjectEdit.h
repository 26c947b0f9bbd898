#pragma once
// The edit form of objects: type and VAT type chosen from their lookup tables by name, number,
// name and a description of several lines. The inventory's edit form adds the serial number.

#include "forms/qelFCommonDOEdit.h"

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;

class TfrmObjectEdit : public TqelFrmCommonDOEdit {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TfrmObjectEdit(QWidget* AOwner = nullptr);

  // The controls, top to bottom (edtSerialNumber only on the inventory's form).
  QComboBox* cboType = nullptr;
  QLineEdit* edtNumber = nullptr;
  QLineEdit* edtSerialNumber = nullptr;
  QLineEdit* edtName = nullptr;
  QComboBox* cboVATType = nullptr;
  QPlainTextEdit* memDescription = nullptr;

 protected:
  // AWithSerialNumber: the inventory's form, with the serial number below the number.
  TfrmObjectEdit(QWidget* AOwner, bool AWithSerialNumber);
  // Fills the two lookups before the row is shown.
  void PrepareStep2() override;

 private:
  QLineEdit* AddLineEdit(QFormLayout& ALayout, const char* ALabel, const char* AFieldName);
};
