#include "forms/qelFCommonDOList.h"

#include "appdb/qelAppServiceProviderDB.h"
#include "dataobject/qelDataObjectManager.h"
#include "forms/qelFCommonDOEdit.h"
#include "foundation/qelExceptions.h"

std::unique_ptr<TqelDataObject> CreateMainDataObject(const void* ARaiser,
                                                     const std::string& AOperation,
                                                     const TqelDataObjectClass& ADOClass) {
  TqelAppServiceProviderDB* provider = AppServiceProviderDB();
  if (!provider || !provider->Connection())
    throw EqelException(
        ARaiser, AOperation + ": es ist kein Datenbank-Dienst mit Hauptverbindung registriert");
  return provider->DataObjectManager().CreateInstance(*provider->Connection(), ADOClass);
}

QEL_DEFINE_CLASS(TqelFrmCommonDOList, TqelFrmCommonDataList, TfrmCommonClass, nullptr)

TqelFrmCommonDOList::TqelFrmCommonDOList(QWidget* AOwner) : TqelFrmCommonDataList(AOwner) {}

// The grid reads only the memory table, whose fields are copies: the data object can go before
// the inherited destruction unbinds the grid.
TqelFrmCommonDOList::~TqelFrmCommonDOList() = default;

TqelAppServiceProviderDB* TqelFrmCommonDOList::ASP() const {
  return AppServiceProviderDB();
}

TqelDALConnection* TqelFrmCommonDOList::Connection() const {
  TqelAppServiceProviderDB* provider = ASP();
  return provider ? provider->Connection() : nullptr;
}

void TqelFrmCommonDOList::CreateDataObject(const TqelDataObjectClass& ADOClass) {
  FDOMain.reset();
  FDOMain = CreateMainDataObject(this, "TqelFrmCommonDOList.CreateDataObject()", ADOClass);
  FPKName = FDOMain->PKName();
}

void TqelFrmCommonDOList::ResetFilter() {
  TqelFrmCommonDataList::ResetFilter();
  if (FDOMain) FDOMain->FilterClear();
}

void TqelFrmCommonDOList::FillMemTable() {
  TqelFrmCommonDataList::FillMemTable();
  if (!FDOMain) return;
  FDOMain->Refresh();
  // The grid shows the table, not the data object: moving the rows keeps a large result in
  // memory once.
  FDOMain->DataMoveToDataset(*FDatMain);
}

void TqelFrmCommonDOList::DeleteCurrent() {
  TqelFrmCommonDataList::DeleteCurrent();
  if (!FDOMain) return;
  FDOMain->Fetch(PKValue(), false);
  FDOMain->Delete();
}

void TqelFrmCommonDOList::PrepareEditForm(TqelFrmCommonEdit* AEditForm) {
  TqelFrmCommonDataList::PrepareEditForm(AEditForm);
  auto* doEdit = dynamic_cast<TqelFrmCommonDOEdit*>(AEditForm);
  if (!doEdit || !FDOMain) return;
  if (auto* cls = dynamic_cast<const TqelDataObjectClass*>(FDOMain->ClassType()))
    doEdit->UseDataObjectClass(*cls);
}
