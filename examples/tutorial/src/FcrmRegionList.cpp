/*
 * Sets up a two-column list of regions and adds its own condition to the filters of the list base
 * class.
 */
#include "FcrmRegionList.h"

#include "crmDORegion.h"

QEL_DEFINE_CLASS(TfrmCrmRegionList, TqelFrmCommonDOList, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmCrmRegionList>)

TfrmCrmRegionList::TfrmCrmRegionList(QWidget* AOwner) : TqelFrmCommonDOList(AOwner) {
  setWindowTitle(QStringLiteral("Regions"));
}

void TfrmCrmRegionList::DefineColumns() {
  TqelFrmCommonDOList::DefineColumns();
  AddDataColumn("Region_ID", 100);
  AddDataColumn("Region_Name", 200);
}

void TfrmCrmRegionList::FormCreate() {
  TqelFrmCommonDOList::FormCreate();
  CreateDataObject(*TcrmDORegion::StaticClassInfo());
}

void TfrmCrmRegionList::ApplyFilter() {
  TqelFrmCommonDOList::ApplyFilter();
  // The cast is unchecked, so FormCreate must keep creating a TcrmDORegion for this list.
  static_cast<TcrmDORegion*>(DOMain())->FilterAddActive();
}
