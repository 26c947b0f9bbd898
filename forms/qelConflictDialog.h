#pragma once
// The window that tells the user another user changed the row being edited since it was loaded:
// one line per field both changed (the field, the other user's value, the value typed here) and
// the choice between loading the row again and going back to the edit window unchanged.

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

// One field in conflict, as texts the user reads.
struct TqelConflictRow {
  QString Field;
  QString Theirs;
  QString Mine;
};

class TqelConflictDialog : public QDialog {
  Q_OBJECT

 public:
  // The dialog lists ARows in their order; AParent is the window it belongs to.
  explicit TqelConflictDialog(const std::vector<TqelConflictRow>& ARows,
                              QWidget* AParent = nullptr);

  // Accepts the dialog: the row is to be loaded again.
  QPushButton* btnReload = nullptr;
  // Rejects the dialog (as does Esc): back to the edit window, nothing changed.
  QPushButton* btnCancel = nullptr;
  QLabel* lblMessage = nullptr;
  // Columns: field, the other user's value, the value typed here.
  QTableWidget* grdFields = nullptr;
};
