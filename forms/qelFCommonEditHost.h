#pragma once
/// \file
/// The edit host: the modal window in which a list edits one row. It embeds an edit form,
/// supplies the OK and Cancel actions and carries the key of the row.

#include "forms/qelFCommon.h"
#include "platform/rtl/Variant.h"

class QAction;
class QPushButton;
class TqelFrmCommonEdit;

/// The modal window around an edit form: embeds it, starts it in a mode and closes on OK (when the
/// form saved its changes) or Abbruch.
class TqelFrmCommonEditHost : public TfrmCommon {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TqelFrmCommonEditHost(QWidget* AOwner = nullptr);

  /// Creates the edit form of AFrmEditClass (owned by the host), sizes the host for it, embeds
  /// it into GetEditParent, puts its controls before the buttons in the tab order, takes its
  /// caption as the host's and returns it. Raises EqelException when the host has an edit form
  /// already or AFrmEditClass is null or no edit form class.
  TqelFrmCommonEdit* SetFrmEditClass(const TfrmCommonClass* AFrmEditClass);
  /// The embedded edit form, or null.
  TqelFrmCommonEdit* FrmEdit() const { return FFrmEdit; }

  /// @{
  /// The key the host works on: the list writes it before the host starts and reads it after
  /// the host has closed.
  const Variant& PKValue() const { return FPKValue; }
  void SetPKValue(const Variant& AValue) { FPKValue = AValue; }
  /// @}

  /// @{
  /// Start the edit form in a mode and show the host modally; they return when it has closed.
  /// Browse and edit hand the host's key to the edit form first, new does not. Raise
  /// EqelException without an edit form; errors of the edit form's preparation propagate before
  /// anything is shown.
  void ActionBrowse();
  void ActionEdit();
  void ActionNew();
  /// @}
  /// Whether the host was last closed with OK (the edit form saved); false after Abbruch.
  bool Accepted() const { return FAccepted; }

  /// "OK" (also Return, through the default button): the edit form saves its changes
  /// (SaveChanges); then the host takes the edit form's key when it has one (the key of a new
  /// row) and closes as accepted. When saving fails the error goes to the standard error display
  /// and the host stays open with everything typed; when the edit form declines to close (it
  /// asked the user about a conflict) the host stays open as well.
  QAction* actOK = nullptr;
  /// "Abbruch", Esc: the edit form discards its changes (DiscardChanges); the host closes as
  /// cancelled and keeps its key.
  QAction* actCancel = nullptr;
  /// The button of actOK, the default button.
  QPushButton* btnOK = nullptr;
  /// The button of actCancel.
  QPushButton* btnCancel = nullptr;

 protected:
  /// The widget that receives the edit form: by default the area above the buttons.
  virtual QWidget* GetEditParent();
  /// @{
  /// The size the host takes for its edit form: by default the edit form's size, plus the
  /// buttons' strip in height.
  virtual int GetEditClientWidth();
  virtual int GetEditClientHeight();
  /// @}

  QWidget* pnlEdit = nullptr;             ///< the area that holds the edit form
  QWidget* pnlBottom = nullptr;           ///< the strip of the buttons
  TqelFrmCommonEdit* FFrmEdit = nullptr;  ///< owned by the host (Qt parent)
  Variant FPKValue;                       ///< the key the host works on
  bool FAccepted = false;                 ///< closed with OK last time

 protected:
  /// @{
  /// The handlers of actOK and actCancel.
  virtual void actOKExecute();
  virtual void actCancelExecute();
  void showEvent(QShowEvent* AEvent) override;
  /// @}

 private:
  void CheckFrmEdit() const;
};
