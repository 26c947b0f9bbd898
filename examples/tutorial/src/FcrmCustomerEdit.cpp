#include "FcrmCustomerEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include "crmDORegion.h"

QEL_DEFINE_CLASS(TfrmCrmCustomerEdit, TqelFrmCommonDOEdit, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmCrmCustomerEdit>)

TfrmCrmCustomerEdit::TfrmCrmCustomerEdit(QWidget* AOwner) : TqelFrmCommonDOEdit(AOwner) {
  setWindowTitle(QStringLiteral("Customer"));
  auto* layout = new QFormLayout(this);
  // Rows and bindings in the same order, so that Tab walks from top to bottom.
  edtName = AddLineEdit(*layout, QStringLiteral("&Name:"), "Cust_Name");
  edtCity = AddLineEdit(*layout, QStringLiteral("&City:"), "Cust_City");
  edtEMail = AddLineEdit(*layout, QStringLiteral("&E-mail:"), "Cust_EMail");
  // The combo box shows region names and writes the chosen region's code.
  cboRegion = new QComboBox(this);
  layout->addRow(QStringLiteral("&Region:"), cboRegion);
  BindControl(cboRegion, "Cust_ID_Region");
  resize(ScaledDesignSize(*this, 400), sizeHint().height());
}

QLineEdit* TfrmCrmCustomerEdit::AddLineEdit(QFormLayout& ALayout, const QString& ALabel,
                                            const char* AFieldName) {
  auto* edit = new QLineEdit(this);
  ALayout.addRow(ALabel, edit);
  BindControl(edit, AFieldName);
  return edit;
}

void TfrmCrmCustomerEdit::PrepareStep2() {
  TqelFrmCommonDOEdit::PrepareStep2();
  // Every region, the inactive ones too: an old customer may still belong to one. Every
  // customer has a region, so there is no empty entry.
  LoadLookup(*cboRegion, *TcrmDORegion::StaticClassInfo(), "Region_ID", "Region_Name", false);
}
