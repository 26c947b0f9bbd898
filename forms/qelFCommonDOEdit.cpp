#include "forms/qelFCommonDOEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "dataobject/qelDODefTable.h"
#include "dataobject/qelDataObjectDefinition.h"
#include "dataobject/qelDataObjectField.h"
#include "forms/qelFCommonDOList.h"
#include "forms/qelTextWidth.h"
#include "foundation/qelExceptions.h"
#include "foundation/qelVariant.h"
#include "platform/rtl/StringList.h"

QEL_DEFINE_CLASS(TqelFrmCommonDOEdit, TqelFrmCommonEdit, TfrmCommonClass,
                 &TfrmCommon::Make<TqelFrmCommonDOEdit>)

namespace {

// The kinds of control a field can be bound to, and how each shows and gives its value. Texts
// travel as UTF-8 unchanged; an empty text is Null.

Variant TextValue(const QString& AText) {
  return AText.isEmpty() ? Variant::Null() : Variant(AText.toStdString());
}

QString ValueText(const Variant& AValue) {
  return QString::fromStdString(VarToStrDefault(AValue, std::string()));
}

Variant ControlValue(QWidget* AControl) {
  if (auto* edit = qobject_cast<QLineEdit*>(AControl)) return TextValue(edit->text());
  if (auto* memo = qobject_cast<QPlainTextEdit*>(AControl)) return TextValue(memo->toPlainText());
  auto* combo = static_cast<QComboBox*>(AControl);
  const QVariant data = combo->currentIndex() < 0 ? QVariant() : combo->currentData();
  return data.isValid() ? Variant(data.toString().toStdString()) : Variant::Null();
}

void ShowValue(QWidget* AControl, const Variant& AValue) {
  if (auto* edit = qobject_cast<QLineEdit*>(AControl)) return edit->setText(ValueText(AValue));
  if (auto* memo = qobject_cast<QPlainTextEdit*>(AControl))
    return memo->setPlainText(ValueText(AValue));
  auto* combo = static_cast<QComboBox*>(AControl);
  const bool assigned = VarIsAssigned(AValue);
  const QString text = ValueText(AValue);
  for (int i = 0; i < combo->count(); ++i) {
    const QVariant data = combo->itemData(i);
    if (assigned ? data.isValid() && data.toString() == text : !data.isValid())
      return combo->setCurrentIndex(i);
  }
  // A value the lookup does not offer is shown as it is, so that it stays when nothing is
  // chosen instead.
  if (assigned) {
    combo->addItem(text, text);
    return combo->setCurrentIndex(combo->count() - 1);
  }
  combo->setCurrentIndex(-1);
}

// Keeps the control within its field's width, counted in characters as the database counts
// it (forms/qelTextWidth.h). Only a line edit has a limit: a text of several lines that is too
// long is refused by the database, which is told while the window stays open with the text,
// and a combo box's value is the data of an entry, which the user does not type.
void LimitWidth(QWidget* AControl, int AWidth) {
  if (auto* edit = qobject_cast<QLineEdit*>(AControl)) TqelTextWidthValidator::Limit(*edit, AWidth);
}

void SetReadOnly(QWidget* AControl, bool AReadOnly) {
  if (auto* edit = qobject_cast<QLineEdit*>(AControl)) return edit->setReadOnly(AReadOnly);
  if (auto* memo = qobject_cast<QPlainTextEdit*>(AControl)) return memo->setReadOnly(AReadOnly);
  AControl->setEnabled(!AReadOnly);  // a combo box has no read-only state
}

bool IsReadOnly(QWidget* AControl) {
  if (auto* edit = qobject_cast<QLineEdit*>(AControl)) return edit->isReadOnly();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(AControl)) return memo->isReadOnly();
  return !AControl->isEnabled();
}

// Two control values are the same when both are Null or both are the same text.
bool SameValue(const Variant& A, const Variant& B) {
  const bool a = VarIsAssigned(A), b = VarIsAssigned(B);
  return a == b && (!a || A.AsString() == B.AsString());
}

// How the user reads a value: a combo box's entry text for a value it offers, Null as
// "(leer)", anything else as its text.
QString DisplayText(const QWidget* AControl, const Variant& AValue) {
  if (!VarIsAssigned(AValue)) return QStringLiteral("(leer)");
  const QString text = ValueText(AValue);
  if (const auto* combo = qobject_cast<const QComboBox*>(AControl)) {
    for (int i = 0; i < combo->count(); ++i) {
      const QVariant data = combo->itemData(i);
      if (data.isValid() && data.toString() == text) return combo->itemText(i);
    }
  }
  return text;
}

}  // namespace

TqelFrmCommonDOEdit::TqelFrmCommonDOEdit(QWidget* AOwner) : TqelFrmCommonEdit(AOwner) {
  setWindowTitle(QStringLiteral("qelFrmCommonDOEdit"));
}

TqelFrmCommonDOEdit::~TqelFrmCommonDOEdit() = default;

void TqelFrmCommonDOEdit::CreateDataObject(const TqelDataObjectClass& ADOClass) {
  FDOMain.reset();
  FDOMain = CreateMainDataObject(this, "TqelFrmCommonDOEdit.CreateDataObject()", ADOClass);
}

void TqelFrmCommonDOEdit::UseDataObjectClass(const TqelDataObjectClass& ADOClass) {
  if (!FDOMain) CreateDataObject(ADOClass);
}

void TqelFrmCommonDOEdit::BindControl(QWidget* AControl, const std::string& AFieldName) {
  if (!qobject_cast<QLineEdit*>(AControl) && !qobject_cast<QPlainTextEdit*>(AControl) &&
      !qobject_cast<QComboBox*>(AControl))
    throw EqelException(this, "TqelFrmCommonDOEdit.BindControl(): das Feld \"" + AFieldName +
                                  "\" lässt sich an dieses Steuerelement nicht binden");
  if (ControlOf(AFieldName))
    throw EqelException(this, "TqelFrmCommonDOEdit.BindControl(): das Feld \"" + AFieldName +
                                  "\" ist bereits an ein Steuerelement gebunden");
  if (!FBindings.empty()) QWidget::setTabOrder(FBindings.back().Control, AControl);
  FBindings.push_back({AControl, AFieldName, Variant::Null()});
}

QWidget* TqelFrmCommonDOEdit::ControlOf(const std::string& AFieldName) const {
  for (const TBinding& binding : FBindings)
    if (SameText(binding.FieldName, AFieldName)) return binding.Control;
  return nullptr;
}

void TqelFrmCommonDOEdit::LoadLookup(QComboBox& ACombo, const TqelDataObjectClass& ADOClass,
                                     const std::string& AKeyField, const std::string& ADisplayField,
                                     bool AWithEmpty) {
  std::unique_ptr<TqelDataObject> lookup =
      CreateMainDataObject(this, "TqelFrmCommonDOEdit.LoadLookup()", ADOClass);
  lookup->Refresh();
  ACombo.clear();
  if (AWithEmpty) ACombo.addItem(QString());
  for (bool row = lookup->First(); row; row = lookup->Next()) {
    const Variant key = lookup->FieldByName(AKeyField).Value();
    ACombo.addItem(ValueText(lookup->FieldByName(ADisplayField).Value()), ValueText(key));
  }
}

bool TqelFrmCommonDOEdit::IsKeyField(const std::string& AFieldName) const {
  return FDOMain && SameText(AFieldName, FDOMain->PKName());
}

void TqelFrmCommonDOEdit::PrepareStep1() {
  TqelFrmCommonEdit::PrepareStep1();
  // Without a data object the form could show nothing and would lose what the user types.
  if (!FDOMain)
    throw EqelException(this,
                        "TqelFrmCommonDOEdit.PrepareForm(): das Bearbeitungsformular hat kein "
                        "Datenobjekt");
}

void TqelFrmCommonDOEdit::PrepareStep3() {
  TqelFrmCommonEdit::PrepareStep3();
  switch (FEditMode) {
    case TqelEditMode::emBrowse:
      FDOMain->Fetch(FPKValue, false);
      break;
    case TqelEditMode::emEdit:
      FDOMain->Fetch(FPKValue, false);
      FDOMain->Edit();
      break;
    case TqelEditMode::emNew:
      FDOMain->Insert();
      break;
  }
}

void TqelFrmCommonDOEdit::PrepareStep4() {
  TqelFrmCommonEdit::PrepareStep4();
  for (TBinding& binding : FBindings) {
    const TqelDODefTableField* def = FDOMain->DODef().FieldByAlias(binding.FieldName);
    if (def && def->DataType() == dodtString && def->Width() > 0)
      LimitWidth(binding.Control, def->Width());
    ShowValue(binding.Control, FDOMain->FieldByName(binding.FieldName).Value());
    binding.Shown = ControlValue(binding.Control);
    binding.Written = false;
  }
}

void TqelFrmCommonDOEdit::PrepareStep5() {
  TqelFrmCommonEdit::PrepareStep5();
  for (const TBinding& binding : FBindings)
    SetReadOnly(binding.Control,
                FEditMode == TqelEditMode::emBrowse || IsKeyField(binding.FieldName));
}

QWidget* TqelFrmCommonDOEdit::FirstEditControl() {
  for (const TBinding& binding : FBindings)
    if (!IsReadOnly(binding.Control) && binding.Control->focusPolicy() != Qt::NoFocus)
      return binding.Control;
  return FBindings.empty() ? nullptr : FBindings.front().Control;
}

TqelDataObjectState TqelFrmCommonDOEdit::EditingState() const {
  return FEditMode == TqelEditMode::emNew ? dosInsert : dosEdit;
}

void TqelFrmCommonDOEdit::RestartRow() {
  if (FEditMode == TqelEditMode::emNew) {
    FDOMain->Insert();
  } else {
    FDOMain->Fetch(FPKValue, false);
    FDOMain->Edit();
  }
}

bool TqelFrmCommonDOEdit::SaveChanges() {
  if (!TqelFrmCommonEdit::SaveChanges()) return false;
  if (FEditMode == TqelEditMode::emBrowse || !FDOMain) return true;
  // Only a data object that left its edit state lost what it held; starting over otherwise
  // would make the database's current values the loaded ones and so hide another user's
  // change from the update check.
  if (FDOMain->State() != EditingState() || FStaleRow) {
    RestartRow();
    // Loading the row again made the database's current values the loaded ones: a change
    // another user made meanwhile to a field written here must be told now, since the update
    // check can no longer see it.
    const std::vector<TqelConflictRow> changed = ChangedSinceShown();
    FStaleRow = !changed.empty();
    if (FStaleRow) {
      if (AskConflict(changed)) AdoptLoadedRow();
      return false;
    }
  }
  for (TBinding& binding : FBindings) {
    if (IsKeyField(binding.FieldName)) continue;
    const Variant value = ControlValue(binding.Control);
    // A control written before is written again, also when set back to the value shown, so
    // that the field does not keep the value of the earlier attempt.
    if (binding.Written || !SameValue(value, binding.Shown)) {
      FDOMain->FieldByName(binding.FieldName).SetValue(value);
      binding.Written = true;
    }
  }
  bool posted = false;
  try {
    posted = FDOMain->Post();
  } catch (const EqelDOUpdateConflict& e) {
    // A deleted row has nothing to load again: the error tells the user.
    if (e.Deleted() || FDOMain->State() != dosEdit) throw;
    if (AskConflict(ConflictRows(e))) ReloadRow();
    return false;
  }
  if (FEditMode == TqelEditMode::emNew && posted) FPKValue = FDOMain->PKValue();
  return true;
}

bool TqelFrmCommonDOEdit::AskConflict(const std::vector<TqelConflictRow>& ARows) {
  TqelConflictDialog dialog(ARows, window());
  return dialog.exec() == QDialog::Accepted;
}

std::vector<TqelConflictRow> TqelFrmCommonDOEdit::ConflictRows(
    const EqelDOUpdateConflict& AConflict) const {
  std::vector<const TqelDOConflictField*> shown;
  for (const TqelDOConflictField& field : AConflict.Fields())
    if (!SameValue(field.Mine, field.Loaded)) shown.push_back(&field);
  // A conflict always has a field written here; should none be known, all are told.
  if (shown.empty())
    for (const TqelDOConflictField& field : AConflict.Fields()) shown.push_back(&field);
  std::vector<TqelConflictRow> rows;
  for (const TqelDOConflictField* field : shown) {
    QWidget* control = ControlOf(field->FieldName);
    QString label = control ? LabelText(control) : QString();
    if (label.isEmpty()) label = QString::fromStdString(field->FieldName);
    const QString mine = DisplayText(control, control ? ControlValue(control) : field->Mine);
    rows.push_back({label, DisplayText(control, field->Theirs), mine});
  }
  return rows;
}

bool TqelFrmCommonDOEdit::WillWrite(const TBinding& ABinding) const {
  return !IsKeyField(ABinding.FieldName) &&
         (ABinding.Written || !SameValue(ControlValue(ABinding.Control), ABinding.Shown));
}

Variant TqelFrmCommonDOEdit::LoadedControlValue(const TBinding& ABinding) const {
  // The field's value as its control gives it back: a text, or Null for an empty one.
  return TextValue(ValueText(FDOMain->FieldByName(ABinding.FieldName).Value()));
}

std::vector<TqelConflictRow> TqelFrmCommonDOEdit::ChangedSinceShown() const {
  std::vector<TqelConflictRow> rows;
  if (FEditMode != TqelEditMode::emEdit || !FDOMain->UpdateCheck()) return rows;
  for (const TBinding& binding : FBindings) {
    if (!WillWrite(binding)) continue;
    const Variant loaded = LoadedControlValue(binding);
    if (SameValue(loaded, binding.Shown)) continue;
    QString label = LabelText(binding.Control);
    if (label.isEmpty()) label = QString::fromStdString(binding.FieldName);
    rows.push_back({label, DisplayText(binding.Control, loaded),
                    DisplayText(binding.Control, ControlValue(binding.Control))});
  }
  return rows;
}

void TqelFrmCommonDOEdit::AdoptLoadedRow() {
  FStaleRow = false;
  for (TBinding& binding : FBindings) {
    const Variant loaded = LoadedControlValue(binding);
    // What the user typed stays in the control and is written by the next OK.
    if (!WillWrite(binding))
      ShowValue(binding.Control, FDOMain->FieldByName(binding.FieldName).Value());
    binding.Shown = loaded;
  }
}

void TqelFrmCommonDOEdit::ReloadRow() {
  FDOMain->EditReload();
  for (TBinding& binding : FBindings) {
    // What the user typed stays in the control and is written by the next OK.
    if (binding.Written) continue;
    ShowValue(binding.Control, FDOMain->FieldByName(binding.FieldName).Value());
    binding.Shown = ControlValue(binding.Control);
  }
}

QString TqelFrmCommonDOEdit::LabelText(QWidget* AControl) {
  const QLabel* label = nullptr;
  if (const QWidget* parent = AControl->parentWidget()) {
    for (const QLabel* candidate : parent->findChildren<const QLabel*>())
      if (candidate->buddy() == AControl) label = candidate;
    if (auto* form = qobject_cast<QFormLayout*>(parent->layout()); form && !label)
      label = qobject_cast<const QLabel*>(form->labelForField(AControl));
  }
  if (!label) return QString();
  // "&Bezeichnung:" names the field "Bezeichnung"; "&&" is a literal ampersand.
  const QString text = label->text();
  QString plain;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  plain = plain.trimmed();
  if (plain.endsWith(u':')) plain.chop(1);
  return plain.trimmed();
}
