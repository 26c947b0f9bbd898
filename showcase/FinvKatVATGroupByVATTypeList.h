#pragma once
/// \file
/// The VAT rates summarised per VAT type: one row per VAT type token, keyed by it.

#include "forms/qelFCommonDOList.h"

/// The list of VAT rates summarised per VAT type.
class TfrmInvVATGroupByVATTypeList : public TqelFrmCommonDOList {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TfrmInvVATGroupByVATTypeList(QWidget* AOwner = nullptr);

 protected:
  void DefineColumns() override;
  /// The inherited creation, then the data object TinvDOKVAT with its grouped view, keyed by the
  /// VAT type token.
  void FormCreate() override;
};
