#pragma once
/// \file
/// The data-object list: a data list whose rows come from a data object, created through the
/// process-wide data-object manager on the main connection. A refresh clears and applies the
/// filters and starts a load in the background: a worker thread refreshes the data object and
/// hands its rows over in parts, which the list moves into the memory table and the grid while
/// the window keeps answering. A load that takes a while shows a bar with the rows so far and
/// a button (or Esc in the grid) that stops it.

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "dataobject/qelDataObject.h"
#include "forms/qelFCommonDataList.h"

class QPushButton;
class QTimer;
class TqelAppServiceProviderDB;
class TqelDALConnection;
class TqelListLoader;

/// A data object of ADOClass made by the registered database provider's data-object manager on
/// its main connection; the caller owns it. Raises EqelException (raising object ARaiser, text
/// beginning with AOperation) when no database provider with a main connection is registered,
/// and the data object's creation failures.
std::unique_ptr<TqelDataObject> CreateMainDataObject(const void* ARaiser,
                                                     const std::string& AOperation,
                                                     const TqelDataObjectClass& ADOClass);

/// A list form over a data object: refreshing loads the data object's rows on a worker thread into
/// the memory table and the grid while the event loop runs; its filters are the data object's.
class TqelFrmCommonDOList : public TqelFrmCommonDataList {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TqelFrmCommonDOList(QWidget* AOwner = nullptr);
  /// The inherited destruction first (the grid stops painting from the table), then the data
  /// object.
  ~TqelFrmCommonDOList() override;

  /// The registered provider as the database variant, or null when there is none.
  TqelAppServiceProviderDB* ASP() const;
  /// The provider's main connection, or null.
  TqelDALConnection* Connection() const;
  /// The list's data object (owned by the form), or null until a descendant created it. While
  /// a load runs it belongs to the load's worker: stop the load before using it.
  TqelDataObject* DOMain() const { return FDOMain.get(); }

  bool IsLoading() const override { return FLoader != nullptr; }
  void WaitForLoad() override;
  void StopLoad() override;
  /// As inherited; during a load a key not arrived yet is focused when its row arrives (when the
  /// load ends without it, the focus stays as it is).
  void SetPKValue(const Variant& AValue) override;

  /// Loads the rows again in the background while the grid keeps showing the rows it has:
  /// each row that arrives replaces the row of its key in place (and only when its values
  /// differ), rows new to the list are put in at their place at the end, and rows the load did
  /// not bring leave the list then. The focus and the rows in view stay. Without rows loaded
  /// (or after the view's columns changed) it refreshes as ActionRefresh does.
  void RefreshKeepingRows();

  /// @{
  /// The bar shown while a load takes longer than a moment: rows so far and a stop button.
  QFrame* pnlLoading = nullptr;
  QLabel* lblLoading = nullptr;
  QPushButton* btnLoadStop = nullptr;
  /// @}

 protected:
  /// Frees a previous data object, creates one of ADOClass through the provider's data-object
  /// manager on the main connection and takes its key name as FPKName. Raises EqelException
  /// when no database provider with a main connection is registered, and the data object's
  /// creation failures (a missing definition file).
  void CreateDataObject(const TqelDataObjectClass& ADOClass);

  /// The inherited step, then the data object's filters are cleared.
  void ResetFilter() override;
  /// Rebuilds the memory table's columns from the data object's view and starts the load of its
  /// rows; they arrive while the event loop runs.
  void FillMemTable() override;
  /// The inherited controls; Esc in the grid stops a load.
  void CreateControls() override;
  /// Stops a running load before the form closes.
  void closeEvent(QCloseEvent* AEvent) override;
  /// The inherited step, then the data object deletes the row of PKValue; raises
  /// EqelDOFetchCountMismatch when that key does not load exactly one row.
  void DeleteCurrent() override;
  /// The inherited step; a data-object edit form without a data object gets one of the list's
  /// data-object class.
  void PrepareEditForm(TqelFrmCommonEdit* AEditForm) override;
  /// Loads the row of AKey (with the list's filters) into the table and the grid in place, or
  /// takes it out when it no longer comes, and focuses it without moving the rows in view;
  /// then, for raeWholeList, RefreshKeepingRows.
  void AfterRowWritten(const Variant& AKey) override;
  /// Takes the row of AKey out of the table and the grid and focuses its neighbour; then, for
  /// raeWholeList, RefreshKeepingRows.
  void AfterRowDeleted(const Variant& AKey) override;

  std::unique_ptr<TqelDataObject> FDOMain;  ///< the list's data object, or null

 private:
  /// Moves the parts that arrived into the table and the grid; ends the load when it is done.
  void TakeLoadedRows();
  /// Appends the rows of APart (which it leaves empty) to the table and their keys to
  /// FNewNodes.
  void AppendPart(TqelMemTable& APart);
  /// Hands FNewNodes to the grid (focusing a key that waited for its row).
  void FlushNewNodes();
  /// The load's end: the last parts, the final order and focus, LoadFinished, the error.
  void EndLoad();
  /// Starts the worker on FDOMain with its filters as they are.
  void StartLoad();

  /// @{
  /// The steps of RefreshKeepingRows (see there).
  void TakeKeptRows();
  bool MergePart(TqelMemTable& APart);
  void CollectGone();
  void PutArrivedRows();
  /// @}
  /// Whether ATable has the columns of FDatMain, by name and in order.
  bool SameColumns(const TqelMemTable& ATable) const;
  /// Whether the current row of ASource (columns as FDatMain's) differs from the table's
  /// current row.
  bool RowDiffers(const TDataSet& ASource) const;
  /// Writes the current row of ASource (columns as FDatMain's) into the table's current row,
  /// or into a new row with AAppend.
  void CopyRow(const TDataSet& ASource, TDataSet& ATarget, bool AAppend);
  /// Puts the current row of ASource into the table and the grid: in place when its key is
  /// there, else as a new row at its place in key order. True when something changed.
  bool PutRow(const TDataSet& ASource);
  /// Takes the row of AKey out of the table and the grid; its node before, or kNoNode.
  TqelNode RemoveRow(const Variant& AKey);
  /// The node of AKey, found through the table's index while the grid shows the table in key
  /// order; kNoNode when there is none.
  TqelNode NodeOfKey(const Variant& AKey);

  /// Declared after FDOMain: goes first, so the worker never outlives its data object.
  std::unique_ptr<TqelListLoader> FLoader;
  QTimer* FLoadTimer = nullptr;     ///< takes arrived rows while a load runs
  QTimer* FLoadBarTimer = nullptr;  ///< shows pnlLoading when a load takes a while
  QShortcut* FStopShortcut = nullptr;
  std::vector<int> FLoadColumns;  ///< table column i takes part column i
  Variant FPendingKey;            ///< a key to focus when its row arrives
  Variant FLastLoadedKey;
  std::atomic<bool> FWakePending{false};  ///< a wake-up from the loader waits in the event queue
  std::vector<Variant> FNewNodes;         ///< keys of rows in the table and not in the grid yet
  bool FLoadedOutOfOrder = false;  ///< rows came out of key order: nodes are sorted at the end
  int FWaiting = 0;                ///< nested WaitForLoad calls
  bool FKeepRows = false;          ///< the running load replaces the rows shown in place
  std::vector<bool> FSeen;         ///< per row of the table: the load brought its key
  std::unique_ptr<TqelMemTable> FArrived;  ///< rows of keys new to the list, put in at the end
  std::vector<Variant> FGone;              ///< keys the complete load did not bring
  bool FGoneKnown = false;                 ///< FGone is collected; its rows are leaving
  std::vector<Variant> FKeyLookup;         ///< one key for FindKey
  std::exception_ptr FWaitError;           ///< a load's failure for the waiting caller
};
