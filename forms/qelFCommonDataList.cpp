/*
 * Carries rows from the memory table to the grid on loading and looks them up again on painting.
 * LoadData sets the key order and has FillMemTable supply the rows, FillGrid copies just their
 * keys into nodes, and AfterLoadData binds the columns. A painted cell goes from its node's key to
 * the table row and on to the bound column's text. FillGrid and painting both move the table's
 * current row, so neither may rely on finding it where it was.
 */
#include "forms/qelFCommonDataList.h"

#include "dataobject/qelMemTable.h"
#include "forms/qelVirtualDataTreeview.h"
#include "forms/qelWaitCursor.h"
#include "foundation/qelVariant.h"

QEL_DEFINE_CLASS(TqelFrmCommonDataList, TqelFrmCommonList, TfrmCommonClass, nullptr)

TqelFrmCommonDataList::TqelFrmCommonDataList(QWidget* AOwner)
    : TqelFrmCommonList(AOwner), FDatMain(std::make_unique<TqelMemTable>()), FKeyBuffer(1) {}

TqelFrmCommonDataList::~TqelFrmCommonDataList() {
  // The grid outlives this destructor (Qt frees children later) and must not paint from a
  // table that is gone.
  if (FgrdMain) {
    // The handler holds this, and FDatMain is destroyed only after this body has run, so both
    // links are cut while the table still exists.
    FgrdMain->OnGetText = nullptr;
    DataGrid()->BindDataset(nullptr);
  }
}

void TqelFrmCommonDataList::CreateControls() {
  TqelFrmCommonList::CreateControls();
  FgrdMain->OnGetText = [this](TqelNode ANode, int AColumn, std::string& ACellText) {
    GridGetText(ANode, AColumn, ACellText);
  };
}

const TqelVirtualTreeviewClass* TqelFrmCommonDataList::GetGridClass() {
  return TqelVirtualDataTreeview::StaticClassInfo();
}

// The unchecked cast holds because GetGridClass names the data grid; an override must return that
// class or a descendant.
TqelVirtualDataTreeview* TqelFrmCommonDataList::DataGrid() const {
  return static_cast<TqelVirtualDataTreeview*>(FgrdMain);
}

TqelVirtualTreeColumn* TqelFrmCommonDataList::AddDataColumn(const std::string& AFieldName,
                                                            int AWidth) {
  TqelVirtualTreeColumn* column = AddColumn(AFieldName, AWidth);
  static_cast<TqelVirtualDataColumn*>(column)->SetFieldName(AFieldName);
  return column;
}

void TqelFrmCommonDataList::LoadData() {
  TqelFrmCommonList::LoadData();
  // GridGetText's FindKey searches this index, so FPKName must be set before the first load.
  FDatMain->SetIndexFieldNames(FPKName);
  try {
    FillMemTable();
  } catch (...) {
    // The table may have been rebuilt with new field objects before the failure.
    DataGrid()->DropStaleBindings(FDatMain.get());
    throw;
  }
}

void TqelFrmCommonDataList::FillGrid() {
  TqelFrmCommonList::FillGrid();
  if (!FDatMain->Active()) return;
  TField* key = FDatMain->FieldByName(FPKName);
  for (FDatMain->First(); !FDatMain->Eof(); FDatMain->Next()) FgrdMain->AddChild(key->Value());
}

void TqelFrmCommonDataList::AfterLoadData() {
  TqelFrmCommonList::AfterLoadData();
  DataGrid()->BindDataset(FDatMain.get());
}

const Variant* TqelFrmCommonDataList::NodeKey(TqelNode ANode) const {
  return FgrdMain->NodeData(ANode);
}

void TqelFrmCommonDataList::GridGetText(TqelNode ANode, int AColumn, std::string& ACellText) {
  const Variant* key = NodeKey(ANode);
  if (!key || !FDatMain->Active() || !VarIsAssigned(*key)) return;
  // A key without a row in the table leaves ACellText as the caller passed it.
  FKeyBuffer[0] = *key;
  // A cell is read, not edited: it shows the display text, so a column's display format
  // (dates as well as numbers) decides its look.
  if (FDatMain->FindKey(FKeyBuffer))
    ACellText = DataGrid()->DataColumn(AColumn)->DBFieldDisplayText();
}

Variant TqelFrmCommonDataList::PKValue() {
  const Variant* key = NodeKey(FgrdMain->FocusedNode());
  return key ? *key : Variant::Null();
}

void TqelFrmCommonDataList::SetPKValue(const Variant& AValue) {
  TqelWaitCursor wait;
  if (!VarIsAssigned(AValue)) {
    FocusNode(kNoNode);
    return;
  }
  // Nodes are compared one by one: with keys 10, 20, 20 the value 20 stops at node 1.
  for (TqelNode node = 0; node < FgrdMain->NodeCount(); ++node) {
    if (VarEquals(*NodeKey(node), AValue)) {
      FocusNode(node);
      return;
    }
  }
}
