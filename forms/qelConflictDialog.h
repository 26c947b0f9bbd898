#pragma once
/// \file
/// The window that tells the user another user changed the row being edited since it was loaded:
/// one line per field both changed (the field, the other user's value, the value typed here) and
/// the choice between loading the row again and going back to the edit window unchanged.

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

/// One field in conflict, as texts the user reads.
struct TqelConflictRow {
  QString Field;   ///< the field's caption
  QString Theirs;  ///< the value the database holds now, as shown
  QString Mine;    ///< the value typed here, as shown
};

/// Tells the user that another user changed or deleted the row being saved, lists the fields that
/// differ and offers to load the row again or to go back to the edit window.
class TqelConflictDialog : public QDialog {
  Q_OBJECT

 public:
  /// The dialog lists ARows in their order; AParent is the window it belongs to.
  explicit TqelConflictDialog(const std::vector<TqelConflictRow>& ARows,
                              QWidget* AParent = nullptr);

  /// Accepts the dialog: the row is to be loaded again.
  QPushButton* btnReload = nullptr;
  /// Rejects the dialog (as does Esc): back to the edit window, nothing changed.
  QPushButton* btnCancel = nullptr;
  /// The message above the table of fields.
  QLabel* lblMessage = nullptr;
  /// Columns: field, the other user's value, the value typed here.
  QTableWidget* grdFields = nullptr;
};
