#include "showcase/FinvKatVATGroupByVATTypeList.h"

#include "domain/invDOKVAT.h"

QEL_DEFINE_CLASS(TfrmInvVATGroupByVATTypeList, TqelFrmCommonDOList, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmInvVATGroupByVATTypeList>)

TfrmInvVATGroupByVATTypeList::TfrmInvVATGroupByVATTypeList(QWidget* AOwner)
    : TqelFrmCommonDOList(AOwner) {
  setWindowTitle(QStringLiteral("USt-Sätze GroupBy"));
}

void TfrmInvVATGroupByVATTypeList::DefineColumns() {
  TqelFrmCommonDOList::DefineColumns();
  AddDataColumn("VatType_Token", 150);
  AddDataColumn("VatType_Token_Count", 50);
  AddDataColumn("Vat_Value__Min", 150);
  AddDataColumn("Vat_Value__Max", 150);
  AddDataColumn("Vat_Value__Sum", 150);
  AddDataColumn("Vat_Value__Avg", 150);
}

void TfrmInvVATGroupByVATTypeList::FormCreate() {
  TqelFrmCommonDOList::FormCreate();
  CreateDataObject(*TinvDOKVAT::StaticClassInfo());
  static_cast<TinvDOKVAT*>(FDOMain.get())->AddViewGroupByVatType();
  // The grouped rows have no rate key: they are keyed, ordered and found by their token.
  FPKName = "VatType_Token";
}
