#pragma once
/// \file
/// The VAT rates, filtered by a due date (the rates valid that day; today at start) and by a VAT
/// type token typed into the filter panel. Return in either edit refreshes.

#include "forms/qelFCommonDOList.h"

class QLabel;
class QLineEdit;

/// The list of VAT rates with the due-date and VAT type filters.
class TfrmInvVATList : public TqelFrmCommonDOList {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TfrmInvVATList(QWidget* AOwner = nullptr);

  QLabel* Label3 = nullptr;  ///< "Sichtag:"
  QLineEdit* edtFilterDueDate =
      nullptr;               ///< the due date as typed (dd.mm.yyyy); empty for no date filter
  QLabel* Label4 = nullptr;  ///< "Steuersatz:"
  QLineEdit* edtFilterTaxType = nullptr;  ///< the VAT type token; empty for every type

 protected:
  void DefineColumns() override;
  /// The inherited creation, then the data object; the due date is today in the short date
  /// format, the tax type empty.
  void FormCreate() override;
  /// The inherited step, then the rates valid on the due date (when one is given; a text the
  /// date parser refuses raises EConvertError) and of the VAT type token (when one is given).
  void ApplyFilter() override;
};
