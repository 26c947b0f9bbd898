#include "showcase/FinvKatVATGroupByVATTypeList.h"

#include "domain/invDOKVAT.h"
#include "forms/qelVirtualTreeColumn.h"

QEL_DEFINE_CLASS(TfrmInvVATGroupByVATTypeList, TqelFrmCommonDOList, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmInvVATGroupByVATTypeList>)

TfrmInvVATGroupByVATTypeList::TfrmInvVATGroupByVATTypeList(QWidget* AOwner)
    : TqelFrmCommonDOList(AOwner) {
  setWindowTitle(QStringLiteral("USt-Sätze GroupBy"));
}

void TfrmInvVATGroupByVATTypeList::DefineColumns() {
  TqelFrmCommonDOList::DefineColumns();
  // The run-time view's aggregates carry their table field's label ("USt-Typ", "Steuersatz %")
  // alone, which would caption five columns alike; captions set here survive the binding.
  AddDataColumn("VatType_Token", 150);
  AddDataColumn("VatType_Token_Count", 50)->SetText("Anzahl");
  AddDataColumn("Vat_Value__Min", 150)->SetText("Steuersatz min.");
  AddDataColumn("Vat_Value__Max", 150)->SetText("Steuersatz max.");
  AddDataColumn("Vat_Value__Sum", 150)->SetText("Steuersatz Summe");
  AddDataColumn("Vat_Value__Avg", 150)->SetText("Steuersatz Mittel");
}

void TfrmInvVATGroupByVATTypeList::FormCreate() {
  TqelFrmCommonDOList::FormCreate();
  CreateDataObject(*TinvDOKVAT::StaticClassInfo());
  static_cast<TinvDOKVAT*>(FDOMain.get())->AddViewGroupByVatType();
  // The grouped rows have no rate key: they are keyed, ordered and found by their token.
  FPKName = "VatType_Token";
}
