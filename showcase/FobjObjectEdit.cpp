#include "showcase/FobjObjectEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "domain/invDOVATType.h"
#include "domain/objDOType.h"

QEL_DEFINE_CLASS(TfrmObjectEdit, TqelFrmCommonDOEdit, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmObjectEdit>)

TfrmObjectEdit::TfrmObjectEdit(QWidget* AOwner) : TfrmObjectEdit(AOwner, false) {}

TfrmObjectEdit::TfrmObjectEdit(QWidget* AOwner, bool AWithSerialNumber)
    : TqelFrmCommonDOEdit(AOwner) {
  setWindowTitle(QStringLiteral("Objekt"));
  auto* layout = new QFormLayout(this);
  layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  layout->setRowWrapPolicy(QFormLayout::DontWrapRows);
  layout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  // Rows and bindings in the same order, so that Tab walks from top to bottom.
  cboType = new QComboBox(this);
  layout->addRow(QStringLiteral("Objekt&typ:"), cboType);
  BindControl(cboType, "Obj_ID_Type");
  edtNumber = AddLineEdit(*layout, "&Nummer:", "Obj_Number");
  if (AWithSerialNumber)
    edtSerialNumber = AddLineEdit(*layout, "&Seriennummer:", "Inv_Number_Serial");
  edtName = AddLineEdit(*layout, "&Bezeichnung:", "Obj_Name");
  cboVATType = new QComboBox(this);
  layout->addRow(QStringLiteral("&USt-Typ:"), cboVATType);
  BindControl(cboVATType, "Obj_ID_VATType");
  memDescription = new QPlainTextEdit(this);
  // Tab leaves the description; Return starts a new line in it.
  memDescription->setTabChangesFocus(true);
  layout->addRow(QStringLiteral("B&eschreibung:"), memDescription);
  // The label sits at the top of the description, not at its middle.
  if (QWidget* label = layout->labelForField(memDescription))
    layout->setAlignment(label, Qt::AlignLeft | Qt::AlignTop);
  BindControl(memDescription, "Obj_Description");

  resize(ScaledDesignSize(*this, 460), sizeHint().height());
}

QLineEdit* TfrmObjectEdit::AddLineEdit(QFormLayout& ALayout, const char* ALabel,
                                       const char* AFieldName) {
  auto* edit = new QLineEdit(this);
  ALayout.addRow(QString::fromUtf8(ALabel), edit);
  BindControl(edit, AFieldName);
  return edit;
}

void TfrmObjectEdit::PrepareStep2() {
  TqelFrmCommonDOEdit::PrepareStep2();
  // Every object has a type; the VAT type may stay open.
  LoadLookup(*cboType, *TobjDOType::StaticClassInfo(), "ObjType_ID", "ObjType_Name", false);
  LoadLookup(*cboVATType, *TinvDOVATType::StaticClassInfo(), "VatType_ID", "VatType_Name", true);
}
