/*
 * Lists VAT rates, narrowed by a day and a VAT type token that the user types. The constructor
 * only builds the filter controls; FormCreate later chooses the data object and fills in today's
 * date. ApplyFilter then reads both edits as text and turns each non-empty one into a condition on
 * that data object, so the edits themselves hold the filter state.
 */
#include "showcase/FinvKatVATList.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "domain/invDOKVAT.h"
#include "platform/rtl/DateTime.h"

QEL_DEFINE_CLASS(TfrmInvVATList, TqelFrmCommonDOList, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmInvVATList>)

TfrmInvVATList::TfrmInvVATList(QWidget* AOwner) : TqelFrmCommonDOList(AOwner) {
  setWindowTitle(QStringLiteral("USt-Sätze"));
  auto* filter = new QHBoxLayout(pnlFilter);
  filter->setContentsMargins(ScaledDesignSize(*this, 16), 3, 3, 3);
  filter->setSpacing(ScaledDesignSize(*this, 6));
  Label3 = new QLabel(QStringLiteral("Sichtag:"), pnlFilter);
  edtFilterDueDate = new QLineEdit(pnlFilter);
  edtFilterDueDate->setObjectName(QStringLiteral("edtFilterDueDate"));
  edtFilterDueDate->setFixedWidth(ScaledDesignSize(*this, 121));
  Label3->setBuddy(edtFilterDueDate);
  Label4 = new QLabel(QStringLiteral("Steuersatz:"), pnlFilter);
  edtFilterTaxType = new QLineEdit(pnlFilter);
  edtFilterTaxType->setObjectName(QStringLiteral("edtFilterTaxType"));
  edtFilterTaxType->setFixedWidth(ScaledDesignSize(*this, 121));
  Label4->setBuddy(edtFilterTaxType);
  filter->addWidget(Label3);
  filter->addWidget(edtFilterDueDate);
  filter->addSpacing(ScaledDesignSize(*this, 17));
  filter->addWidget(Label4);
  filter->addWidget(edtFilterTaxType);
  // The stretch takes the leftover width, so both fixed-width edits stay at the left.
  filter->addStretch(1);
  setTabOrder(edtFilterDueDate, edtFilterTaxType);
  pnlFilter->setVisible(true);
  pnlTitle->setVisible(true);
}

void TfrmInvVATList::DefineColumns() {
  TqelFrmCommonDOList::DefineColumns();
  AddDataColumn("Vat_ID", 100);
  AddDataColumn("VatType_Token", 150);
  AddDataColumn("Vat_Valid_Beg", 150);
  AddDataColumn("Vat_Valid_End", 150);
  AddDataColumn("Vat_Value_", 100);
}

void TfrmInvVATList::FormCreate() {
  TqelFrmCommonDOList::FormCreate();
  // ApplyFilter casts FDOMain to this class without a check, so another class here needs that cast
  // changed too.
  CreateDataObject(*TinvDOKVAT::StaticClassInfo());
  edtFilterDueDate->setText(QString::fromStdString(DateToStr(Date())));
  edtFilterTaxType->clear();
}

void TfrmInvVATList::ApplyFilter() {
  TqelFrmCommonDOList::ApplyFilter();
  auto* vat = static_cast<TinvDOKVAT*>(FDOMain.get());
  const std::string dueDate = edtFilterDueDate->text().toStdString();
  if (!dueDate.empty()) {
    // Parsed before the null test, so unreadable text raises even without a data object, and the
    // tax type below is then not applied.
    const TDateTime date = StrToDateTime(dueDate);
    if (vat) vat->FilterAddDueDate(date);
  }
  const std::string taxType = edtFilterTaxType->text().toStdString();
  if (!taxType.empty() && vat) vat->FilterAdd("VatType_Token", Variant(taxType));
}
