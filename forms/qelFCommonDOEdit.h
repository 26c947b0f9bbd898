#pragma once
// The data-object edit form: an edit form over one row of a data object of its own. Preparing
// it loads the row of its key (browse, edit) or starts a new row (new); showing and writing the
// row's fields is the descendants' part.

#include <memory>

#include "dataobject/qelDataObject.h"
#include "forms/qelFCommonEdit.h"

class TqelFrmCommonDOEdit : public TqelFrmCommonEdit {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TqelFrmCommonDOEdit(QWidget* AOwner = nullptr);
  ~TqelFrmCommonDOEdit() override;

  // The data source of the form: its data object (owned), or null until one was created.
  TqelDataObject* srcMain() const { return FDOMain.get(); }

 protected:
  // Frees a previous data object and creates one of ADOClass on the main connection (see
  // CreateMainDataObject).
  void CreateDataObject(const TqelDataObjectClass& ADOClass);
  // Loads the row: browse fetches the row of the key, edit fetches it and puts it into edit
  // state, new starts an empty row. Raises EqelDOFetchCountMismatch when the key does not load
  // exactly one row; nothing without a data object.
  void PrepareStep3() override;

  std::unique_ptr<TqelDataObject> FDOMain;
};
