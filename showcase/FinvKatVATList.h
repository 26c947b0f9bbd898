#pragma once
// The VAT rates, filtered by a due date (the rates valid that day; today at start) and by a VAT
// type token typed into the filter panel. Return in either edit refreshes.

#include "forms/qelFCommonDOList.h"

class QLabel;
class QLineEdit;

class TfrmInvVATList : public TqelFrmCommonDOList {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TfrmInvVATList(QWidget* AOwner = nullptr);

  QLabel* Label3 = nullptr;  // "Sichtag:"
  QLineEdit* edtFilterDueDate = nullptr;
  QLabel* Label4 = nullptr;  // "Steuersatz:"
  QLineEdit* edtFilterTaxType = nullptr;

 protected:
  void DefineColumns() override;
  // The inherited creation, then the data object; the due date is today in the short date
  // format, the tax type empty.
  void FormCreate() override;
  // The inherited step, then the rates valid on the due date (when one is given; a text the
  // date parser refuses raises EConvertError) and of the VAT type token (when one is given).
  void ApplyFilter() override;
};
