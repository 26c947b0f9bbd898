#pragma once
/// \file
/// The edit form of objects: type and VAT type chosen from their lookup tables by name, number,
/// name and a description of several lines. The inventory's edit form adds the serial number.

#include "forms/qelFCommonDOEdit.h"

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;

/// The edit form of objects (see the file comment).
class TfrmObjectEdit : public TqelFrmCommonDOEdit {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TfrmObjectEdit(QWidget* AOwner = nullptr);

  // The controls, top to bottom (edtSerialNumber only on the inventory's form).
  QComboBox* cboType = nullptr;              ///< the object type, chosen by name
  QLineEdit* edtNumber = nullptr;            ///< the object's number
  QLineEdit* edtSerialNumber = nullptr;      ///< the serial number; null on the object's form
  QLineEdit* edtName = nullptr;              ///< the object's name
  QComboBox* cboVATType = nullptr;           ///< the VAT type, chosen by name
  QPlainTextEdit* memDescription = nullptr;  ///< the description, several lines

 protected:
  /// AWithSerialNumber: the inventory's form, with the serial number below the number.
  TfrmObjectEdit(QWidget* AOwner, bool AWithSerialNumber);
  /// Fills the two lookups before the row is shown.
  void PrepareStep2() override;

 private:
  QLineEdit* AddLineEdit(QFormLayout& ALayout, const char* ALabel, const char* AFieldName);
};
