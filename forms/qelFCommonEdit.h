#pragma once
/// \file
/// The edit form: shows one row in a mode (browse, edit, new) and prepares itself in a fixed
/// order of overridable steps. An edit host embeds it and shows it modally.

#include "forms/qelFCommon.h"
#include "platform/rtl/Variant.h"

/// How a list opens its edit form.
enum class TqelEditMode { emBrowse = 0, emEdit = 1, emNew = 2 };

/// An edit form: shows the row of PKValue in a mode (browse, edit, new), embedded in an edit host
/// that calls SaveChanges or DiscardChanges when it closes.
class TqelFrmCommonEdit : public TfrmCommon {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TqelFrmCommonEdit(QWidget* AOwner = nullptr);

  /// @{
  /// Key of the row to show; the host writes it before the form starts.
  const Variant& PKValue() const { return FPKValue; }
  void SetPKValue(const Variant& AValue) { FPKValue = AValue; }
  /// @}
  /// Mode of the current start.
  TqelEditMode EditMode() const { return FEditMode; }

  /// @{
  /// Set the mode and prepare the form (PrepareForm); errors of the preparation propagate.
  void StartBrowse();
  void StartEdit();
  void StartNew();
  /// @}

  /// What the edit host's OK does before the host closes: write the form's changes. True lets
  /// the host close; false keeps it open without a word (the form has told the user already,
  /// for example of a row another user changed). An error keeps the host open as well (it shows
  /// the error), so the user can correct what was typed. The default writes nothing.
  virtual bool SaveChanges() { return true; }
  /// What the edit host's Cancel does before the host closes; the default does nothing.
  virtual void DiscardChanges() {}
  /// The control that has the focus when the host is shown; the default is none (Qt's first
  /// control in the tab order).
  virtual QWidget* FirstEditControl() { return nullptr; }

 protected:
  /// @{
  /// The preparation steps, each doing nothing by default. PrepareForm runs Step1, then
  /// Step2 to Step9; when one of those raises, PrepareFailed runs and the error propagates.
  virtual void PrepareStep3() {}
  virtual void PrepareStep6() {}
  virtual void PrepareStep1() {}
  virtual void PrepareStep9() {}
  virtual void PrepareFailed() {}
  virtual void PrepareStep2() {}
  virtual void PrepareStep4() {}
  virtual void PrepareStep5() {}
  virtual void PrepareStep7() {}
  virtual void PrepareStep8() {}
  /// @}

  /// Runs the preparation steps under the wait cursor.
  void PrepareForm();

  Variant FPKValue;                                 ///< the key of the row shown
  TqelEditMode FEditMode = TqelEditMode::emBrowse;  ///< the mode of the current start
};
