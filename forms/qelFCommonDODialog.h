#pragma once
/// \file
/// The data-object dialog: the general dialog with a data object of its own, for dialogs that
/// show or ask for values of data-object rows.

#include <memory>

#include "dataobject/qelDataObject.h"
#include "forms/qelFCommonDialog.h"

/// A dialog form with a data object of its own.
class TqelFrmCommonDODialog : public TfrmCommonDialog {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TqelFrmCommonDODialog(QWidget* AOwner = nullptr);
  ~TqelFrmCommonDODialog() override;

  /// The dialog's data object (owned), or null until one was created.
  TqelDataObject* DOMain() const { return FDOMain.get(); }

 protected:
  /// Frees a previous data object and creates one of ADOClass on the main connection (see
  /// CreateMainDataObject).
  void CreateDataObject(const TqelDataObjectClass& ADOClass);

  std::unique_ptr<TqelDataObject> FDOMain;  ///< the dialog's data object, or null
};
