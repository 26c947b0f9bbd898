#pragma once
/// \file
/// The list form: a grid with a filter panel, a title bar and actions to refresh, edit, create
/// and delete rows. A refresh runs overridable steps in a fixed order; descendants decide where
/// the rows come from and what the grid's nodes hold.

#include <string>

#include "forms/qelFCommon.h"
#include "forms/qelFCommonEdit.h"
#include "forms/qelVirtualTreeview.h"
#include "platform/rtl/Variant.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QShortcut;

/// What a list loads again after the user wrote a row in its edit window or deleted one.
enum class TqelRefreshAfterEdit {
  raeWholeList,   ///< the written row at once, then every row in the background (the default)
  raeWrittenRow,  ///< only the written row (by its key); a deleted row just leaves the list
};

/// The list form: a filter panel, a title bar with the row count, the grid and the actions refresh,
/// edit, new and delete, which open the edit form of the list in an edit host. Refreshing runs the
/// loading steps in a fixed order under the wait cursor.
class TqelFrmCommonList : public TfrmCommon {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TqelFrmCommonList(QWidget* AOwner = nullptr);
  ~TqelFrmCommonList() override;

  /// @{
  /// The key of the focused row (Null when none); writing it focuses the row with that key.
  virtual Variant PKValue() = 0;
  virtual void SetPKValue(const Variant& AValue) = 0;
  /// @}

  /// Stops a running load, reloads the rows (ResetFilter, ApplyFilter, LoadData, AfterLoadData,
  /// ActionDisplay) and focuses the first row when no row is focused. Errors propagate; one raised
  /// before the display leaves the grid's nodes as they were.
  void ActionRefresh();
  /// Rebuilds the grid's nodes from the loaded rows (FillGrid).
  void ActionDisplay();
  /// Stops a running load, opens the edit host modally for the focused row (browse, edit) or a
  /// new row; after OK in edit or new mode AfterRowWritten shows and focuses the row of the key
  /// the host holds. Abbruch and browse wrote nothing: the list stays as it is. Raises
  /// EqelException when the list names no edit host or edit form class; the host is freed however
  /// it ends.
  void ActionEdit(TqelEditMode AEditMode);
  /// Stops a running load, deletes the focused row (DeleteCurrent), then AfterRowDeleted; no
  /// confirmation is asked.
  void ActionDelete();
  /// Whether the list names an edit host and an edit form class. Only then do double-click and
  /// Return on a row edit it, Insert adds a row and Delete deletes the focused row after asking,
  /// and the grid's pop-up menu offers these actions.
  bool CanEdit();

  /// Loading in the background (the data-object list loads so): while IsLoading the grid grows
  /// as rows arrive; LoadFinished is emitted when the rows are complete or the load was stopped.
  /// The base loads synchronously and never loads in the background.
  virtual bool IsLoading() const { return false; }
  /// Processes events until the running load ends; raises what failed in it. Returns at once
  /// when no load runs.
  virtual void WaitForLoad() {}
  /// Ends the running load: the rows so far stay and their count is final.
  virtual void StopLoad() {}

  /// @{
  /// What is loaded again after a row was written or deleted; raeWholeList by default.
  TqelRefreshAfterEdit RefreshAfterEdit() const { return FRefreshAfterEdit; }
  void SetRefreshAfterEdit(TqelRefreshAfterEdit AValue) { FRefreshAfterEdit = AValue; }
  /// @}

  /// The grid (owned by the form through pnlMain).
  TqelVirtualTreeview* Grid() const { return FgrdMain; }
  /// Whether the input focus is inside pnlFilter.
  bool FilterPanelFocused() const { return FFilterPanelFocused; }

  /// Design-time components, top to bottom; the panels are hidden until a descendant uses them.
  QWidget* pnlMainTop = nullptr;
  QFrame* pnlFilter = nullptr;           ///< filter edits; Return in it refreshes
  QWidget* pnlTitle = nullptr;           ///< the title band
  QFrame* pnlTitleBar = nullptr;         ///< the bar inside the title band
  QLabel* lblRecordCountInfo = nullptr;  ///< the row count
  QLabel* lblTitel = nullptr;            ///< the list's title
  QWidget* pnlMain = nullptr;            ///< holds the grid
  QWidget* pnlBottom = nullptr;          ///< the strip below the grid
  QAction* actRefresh = nullptr;         ///< "Aktualisieren": loads the rows again
  QAction* actEdit = nullptr;            ///< "Bearbeiten": opens the focused row in the edit form
  QAction* actNew = nullptr;             ///< "Neu anlegen": opens the edit form for a new row
  QAction* actDelete = nullptr;          ///< "Löschen": deletes the focused row after asking
  QMenu* mnuPopGridMain = nullptr;       ///< the grid's pop-up menu

 signals:
  /// Emitted when a load of the list's rows has ended, whether it succeeded, failed or was stopped.
  void LoadFinished();

 protected:
  /// The grid class to create; by default TqelVirtualTreeview.
  virtual const TqelVirtualTreeviewClass* GetGridClass();
  /// Adds the user's filter to the data source.
  virtual void ApplyFilter() {}
  /// Adds the grid's columns (AddColumn).
  virtual void DefineColumns() {}
  /// Loads the rows.
  virtual void LoadData() {}
  /// Creates the grid's nodes.
  virtual void FillGrid() {}
  /// Deletes the focused row in the data source.
  virtual void DeleteCurrent() {}
  /// Drops the filters of the previous load.
  virtual void ResetFilter() {}
  /// Runs after loading, before the display.
  virtual void AfterLoadData() {}
  /// After the edit window wrote the row of AKey: the base refreshes and focuses that row.
  virtual void AfterRowWritten(const Variant& AKey);
  /// After DeleteCurrent deleted the row of AKey: the base refreshes.
  virtual void AfterRowDeleted(const Variant& AKey);
  /// Adjusts the freshly created edit form.
  virtual void PrepareEditForm(TqelFrmCommonEdit* AEditForm);
  /// @{
  /// The classes of the edit host and of the edit form; none by default.
  virtual const TfrmCommonClass* GetEditHostClass();
  virtual const TfrmCommonClass* GetEditFormClass();
  /// @}

  /// Creates the grid and its columns.
  void CreateControls() override;

  /// Clears the grid's nodes and columns and defines the columns anew.
  void InitColumns();
  /// Focuses, selects and centres ANode; kNoNode clears the focus.
  void FocusNode(TqelNode ANode);
  /// Appends a header column with ACaption and AWidth (design-time pixels).
  TqelVirtualTreeColumn* AddColumn(const std::string& ACaption, int AWidth);

  /// Asks the user whether to delete the focused row; true for yes. The default shows a
  /// question box.
  virtual bool ConfirmDelete();

  /// @{
  /// Focus entering and leaving the filter panel.
  virtual void pnlFilterEnter();
  virtual void pnlFilterExit();
  /// @}
  /// The key handling that runs before the focused control sees the key: Return inside the
  /// filter panel runs actRefresh and is consumed; true when the key was handled.
  virtual bool DialogKey(int AKey);

  TqelVirtualTreeview* FgrdMain = nullptr;  ///< the grid (a child widget of pnlMain)
  bool FFilterPanelFocused = false;         ///< whether the focus is inside the filter panel
  /// What AfterRowWritten and AfterRowDeleted load again.
  TqelRefreshAfterEdit FRefreshAfterEdit = TqelRefreshAfterEdit::raeWholeList;

 private:
  void FocusChanged(QWidget* AOld, QWidget* ANow);
  /// @{
  /// The handlers of actEdit, actNew and actDelete: edit and delete act on the focused row
  /// only; delete asks first.
  void actEditExecute();
  void actNewExecute();
  void actDeleteExecute();
  /// @}
};
