#pragma once
// The data-object list: a data list whose rows come from a data object, created through the
// process-wide data-object manager on the main connection. A refresh clears and applies the
// filters, refreshes the data object and copies its rows into the memory table.

#include <memory>
#include <string>

#include "dataobject/qelDataObject.h"
#include "forms/qelFCommonDataList.h"

class TqelAppServiceProviderDB;
class TqelDALConnection;

// A data object of ADOClass made by the registered database provider's data-object manager on
// its main connection; the caller owns it. Raises EqelException (raising object ARaiser, text
// beginning with AOperation) when no database provider with a main connection is registered,
// and the data object's creation failures.
std::unique_ptr<TqelDataObject> CreateMainDataObject(const void* ARaiser,
                                                     const std::string& AOperation,
                                                     const TqelDataObjectClass& ADOClass);

class TqelFrmCommonDOList : public TqelFrmCommonDataList {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TqelFrmCommonDOList(QWidget* AOwner = nullptr);
  // The inherited destruction first (the grid stops painting from the table), then the data
  // object.
  ~TqelFrmCommonDOList() override;

  // The registered provider as the database variant, or null when there is none.
  TqelAppServiceProviderDB* ASP() const;
  // The provider's main connection, or null.
  TqelDALConnection* Connection() const;
  // The list's data object (owned by the form), or null until a descendant created it.
  TqelDataObject* DOMain() const { return FDOMain.get(); }

 protected:
  // Frees a previous data object, creates one of ADOClass through the provider's data-object
  // manager on the main connection and takes its key name as FPKName. Raises EqelException
  // when no database provider with a main connection is registered, and the data object's
  // creation failures (a missing definition file).
  void CreateDataObject(const TqelDataObjectClass& ADOClass);

  // The inherited step, then the data object's filters are cleared.
  void ResetFilter() override;
  // Refreshes the data object and copies its rows into the memory table.
  void FillMemTable() override;
  // The inherited step, then the data object deletes the row of PKValue; raises
  // EqelDOFetchCountMismatch when that key does not load exactly one row.
  void DeleteCurrent() override;
  // The inherited step; a data-object edit form without a data object gets one of the list's
  // data-object class.
  void PrepareEditForm(TqelFrmCommonEdit* AEditForm) override;

  std::unique_ptr<TqelDataObject> FDOMain;
};
