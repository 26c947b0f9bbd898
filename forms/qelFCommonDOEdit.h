#pragma once
/// \file
/// The data-object edit form: an edit form over one row of a data object of its own. Preparing
/// it loads the row of its key (browse, edit) or starts a new row (new) and shows the row's
/// fields in the controls bound to them by field name; OK of the edit host writes the changed
/// controls back and posts the row.

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "dataobject/qelDataObject.h"
#include "forms/qelConflictDialog.h"
#include "forms/qelFCommonEdit.h"

class EqelDOUpdateConflict;
class QComboBox;

/// An edit form over a data object: its controls show the fields of the row with the host's key and
/// write back what the user typed, asking about rows another user changed meanwhile.
class TqelFrmCommonDOEdit : public TqelFrmCommonEdit {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TqelFrmCommonDOEdit(QWidget* AOwner = nullptr);
  ~TqelFrmCommonDOEdit() override;

  /// The data source of the form: its data object (owned), or null until one was created.
  TqelDataObject* srcMain() const { return FDOMain.get(); }
  /// Creates a data object of ADOClass on the main connection unless the form has one (a list
  /// hands over its own class this way). Raises what CreateDataObject raises.
  void UseDataObjectClass(const TqelDataObjectClass& ADOClass);

  /// Binds AControl (a QLineEdit, QPlainTextEdit or QComboBox whose item data are the values)
  /// to the field AFieldName of the data object; the tab order follows the order of binding.
  /// An empty text and a combo box without a chosen entry (or with an entry without data)
  /// stand for Null. Raises EqelException for another kind of control or a second binding of
  /// the field.
  void BindControl(QWidget* AControl, const std::string& AFieldName);
  /// The control bound to AFieldName (letter case ignored), or null.
  QWidget* ControlOf(const std::string& AFieldName) const;

  /// Writes every control whose value differs from the one shown (or that it wrote before)
  /// into its field and posts the row; after a new row was written, PKValue is its key. In
  /// browse mode it writes nothing. A failed post that took the data object out of its edit
  /// state (a database error) makes the next call start the row over and write all changes
  /// again; one that kept it (a conflict) lets the next call go on from it, so the loaded
  /// values stay those the user saw. When another user changed the row meanwhile it asks the
  /// user (AskConflict), loads the row again if so chosen (ReloadRow) and returns false: the
  /// window stays open. Raises what the data object raises (database errors, a deleted row).
  bool SaveChanges() override;
  /// The first bound control that accepts the focus (in browse mode the first bound one).
  QWidget* FirstEditControl() override;

 protected:
  /// Frees a previous data object and creates one of ADOClass on the main connection (see
  /// CreateMainDataObject).
  void CreateDataObject(const TqelDataObjectClass& ADOClass);
  /// Fills ACombo with one entry per row of a data object of ADOClass (in its view's order):
  /// the text is the field ADisplayField, the item data the field AKeyField. With AWithEmpty an
  /// entry without data (Null) comes first. Raises what creating and refreshing raise.
  void LoadLookup(QComboBox& ACombo, const TqelDataObjectClass& ADOClass,
                  const std::string& AKeyField, const std::string& ADisplayField, bool AWithEmpty);

  /// Raises EqelException when the form has no data object.
  void PrepareStep1() override;
  /// Loads the row: browse fetches the row of the key, edit fetches it and puts it into edit
  /// state, new starts an empty row. Raises EqelDOFetchCountMismatch when the key does not load
  /// exactly one row.
  void PrepareStep3() override;
  /// Shows the fields in their controls and remembers what was shown. A line edit of a string
  /// field is kept within the field's width, counted in characters as the database counts it
  /// (TqelTextWidthValidator): a longer value is cut after the width, never inside a character,
  /// and an edit that would make the text longer is refused.
  void PrepareStep4() override;
  /// Browse mode makes every control read-only; the key field's control is read-only always,
  /// since the key is never written.
  void PrepareStep5() override;

  /// Shows ARows, the fields another user changed that were changed here too, and returns true
  /// when the user chooses to load the row again. The default asks with a modal
  /// TqelConflictDialog over the form's window.
  virtual bool AskConflict(const std::vector<TqelConflictRow>& ARows);
  /// The rows AskConflict shows for AConflict: each field the other user changed that was
  /// typed here too (every field of the conflict when none was), named by the label of its
  /// control, its values as the controls show them.
  std::vector<TqelConflictRow> ConflictRows(const EqelDOUpdateConflict& AConflict) const;
  /// Loads the edited row again as the database holds it now (EditReload): the controls the
  /// user did not change show the other user's values, the typed ones keep theirs and are
  /// written by the next OK. Raises what EditReload raises (a row deleted meanwhile).
  void ReloadRow();

  std::unique_ptr<TqelDataObject> FDOMain;  ///< the form's data object, or null

 private:
  struct TBinding {
    QWidget* Control;
    std::string FieldName;
    Variant Shown;         ///< the control's value right after the field was shown
    bool Written = false;  ///< written into its field by an attempt since the row was shown
  };
  bool IsKeyField(const std::string& AFieldName) const;
  /// Whether the next post writes the control's value into its field.
  bool WillWrite(const TBinding& ABinding) const;
  /// The value the data object loaded for the binding's field, as its control would give it.
  Variant LoadedControlValue(const TBinding& ABinding) const;
  /// After the row was loaded again: the fields to be written whose loaded value is no longer
  /// the one shown at the start (another user changed them), as rows of the conflict window.
  /// Empty unless editing with the update check on.
  std::vector<TqelConflictRow> ChangedSinceShown() const;
  /// Makes the row loaded again the one shown: untouched controls show its values, typed ones
  /// stay, and every control's shown value is the loaded one.
  void AdoptLoadedRow();
  /// The data object's state while the form's row is being written: dosInsert or dosEdit.
  TqelDataObjectState EditingState() const;
  /// Starts the row over after a failed post: a new row again, or the row of the key again.
  void RestartRow();
  /// The text of the label that names AControl (its buddy label or its label in a form
  /// layout), without mnemonic and colon; empty when it has none.
  static QString LabelText(QWidget* AControl);

  std::vector<TBinding> FBindings;
  /// The row was loaded again and differs from what was shown; until the user chose to load it
  /// again, each OK asks anew.
  bool FStaleRow = false;
};
