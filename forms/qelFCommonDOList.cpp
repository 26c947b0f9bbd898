#include "forms/qelFCommonDOList.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <numeric>
#include <utility>

#include "appdb/qelAppServiceProviderDB.h"
#include "dataobject/qelDODefView.h"
#include "dataobject/qelDataObjectDefinition.h"
#include "dataobject/qelDataObjectManager.h"
#include "dataobject/qelMemTable.h"
#include "forms/qelErrorDisplay.h"
#include "forms/qelFCommonDOEdit.h"
#include "forms/qelListLoader.h"
#include "forms/qelWaitCursor.h"
#include "foundation/qelExceptions.h"
#include "foundation/qelVariant.h"
#include "platform/rtl/StringList.h"

// The GUI thread's share of a turn of the event loop for taking loaded rows.
constexpr std::chrono::milliseconds kLoadSlice{15};

std::unique_ptr<TqelDataObject> CreateMainDataObject(const void* ARaiser,
                                                     const std::string& AOperation,
                                                     const TqelDataObjectClass& ADOClass) {
  TqelAppServiceProviderDB* provider = AppServiceProviderDB();
  if (!provider || !provider->Connection())
    throw EqelException(
        ARaiser, AOperation + ": es ist kein Datenbank-Dienst mit Hauptverbindung registriert");
  return provider->DataObjectManager().CreateInstance(*provider->Connection(), ADOClass);
}

QEL_DEFINE_CLASS(TqelFrmCommonDOList, TqelFrmCommonDataList, TfrmCommonClass, nullptr)

TqelFrmCommonDOList::TqelFrmCommonDOList(QWidget* AOwner)
    : TqelFrmCommonDataList(AOwner), FKeyLookup(1) {
  pnlLoading = new QFrame(this);
  pnlLoading->setObjectName(QStringLiteral("pnlLoading"));
  auto* bar = new QHBoxLayout(pnlLoading);
  bar->setContentsMargins(5, 2, 5, 2);
  lblLoading = new QLabel(pnlLoading);
  bar->addWidget(lblLoading, 1);
  btnLoadStop = new QPushButton(QStringLiteral("Abbrechen"), pnlLoading);
  btnLoadStop->setObjectName(QStringLiteral("btnLoadStop"));
  bar->addWidget(btnLoadStop);
  pnlLoading->setVisible(false);
  // Beneath the grid, above the bottom panel.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  layout->insertWidget(layout->indexOf(pnlMain) + 1, pnlLoading);
  connect(btnLoadStop, &QPushButton::clicked, this, [this] { StopLoad(); });

  // Short enough that rows appear as they come, long enough that each turn finds a part.
  FLoadTimer = new QTimer(this);
  FLoadTimer->setInterval(10);
  connect(FLoadTimer, &QTimer::timeout, this, [this] { TakeLoadedRows(); });
  // A load that ends at once never shows the bar.
  FLoadBarTimer = new QTimer(this);
  FLoadBarTimer->setSingleShot(true);
  FLoadBarTimer->setInterval(300);
  connect(FLoadBarTimer, &QTimer::timeout, this, [this] {
    if (IsLoading()) pnlLoading->setVisible(true);
  });
}

// The grid reads only the memory table, whose fields are copies: the data object can go before
// the inherited destruction unbinds the grid. A load is stopped first: its worker uses the data
// object.
TqelFrmCommonDOList::~TqelFrmCommonDOList() {
  FLoader.reset();
}

void TqelFrmCommonDOList::CreateControls() {
  TqelFrmCommonDataList::CreateControls();
  // Enabled only while a load runs, so Esc keeps its meaning for the window otherwise.
  FStopShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), FgrdMain);
  FStopShortcut->setContext(Qt::WidgetShortcut);
  FStopShortcut->setEnabled(false);
  connect(FStopShortcut, &QShortcut::activated, this, [this] { StopLoad(); });
}

void TqelFrmCommonDOList::closeEvent(QCloseEvent* AEvent) {
  StopLoad();
  TqelFrmCommonDataList::closeEvent(AEvent);
}

TqelAppServiceProviderDB* TqelFrmCommonDOList::ASP() const {
  return AppServiceProviderDB();
}

TqelDALConnection* TqelFrmCommonDOList::Connection() const {
  TqelAppServiceProviderDB* provider = ASP();
  return provider ? provider->Connection() : nullptr;
}

void TqelFrmCommonDOList::CreateDataObject(const TqelDataObjectClass& ADOClass) {
  FDOMain.reset();
  FDOMain = CreateMainDataObject(this, "TqelFrmCommonDOList.CreateDataObject()", ADOClass);
  FPKName = FDOMain->PKName();
}

void TqelFrmCommonDOList::ResetFilter() {
  TqelFrmCommonDataList::ResetFilter();
  if (FDOMain) FDOMain->FilterClear();
}

void TqelFrmCommonDOList::FillMemTable() {
  TqelFrmCommonDataList::FillMemTable();
  if (!FDOMain) return;
  // The columns exist before the rows, so the grid binds to them now.
  FDatMain->Close();
  FDOMain->DODef().ActiveView()->CreateDatasetStructure(*FDatMain);
  FDatMain->Open();
  FLoadColumns.resize(static_cast<size_t>(FDatMain->FieldCount()));
  std::iota(FLoadColumns.begin(), FLoadColumns.end(), 0);
  FPendingKey = Variant::Null();
  FLastLoadedKey = Variant::Null();
  FNewNodes.clear();
  FLoadedOutOfOrder = false;
  FKeepRows = false;
  StartLoad();
}

void TqelFrmCommonDOList::StartLoad() {
  // The grid shows the table, not the data object: the rows move from the result into parts
  // and from there into the table, so a large result is held in memory once.
  // Each part wakes the GUI thread at once (one wake-up waiting at a time); the timer only
  // comes back for what a turn left over.
  FLoader = std::make_unique<TqelListLoader>(*FDOMain, [this] {
    if (FWakePending.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
          FWakePending = false;
          TakeLoadedRows();
        },
        Qt::QueuedConnection);
  });
  FLoadTimer->start();
  FLoadBarTimer->start();
  if (FStopShortcut) FStopShortcut->setEnabled(true);
  lblLoading->setText(QStringLiteral("Lädt …"));
}

void TqelFrmCommonDOList::TakeLoadedRows() {
  if (!FLoader) return;
  if (FKeepRows) return TakeKeptRows();
  // Read before taking: the parts taken after the worker finished are all there are.
  const bool finished = FLoader->Finished();
  // Parts are taken for a few milliseconds per turn of the event loop, so that a worker ahead
  // of the GUI thread never makes one long pause; the rest waits for the next turn.
  const auto until = std::chrono::steady_clock::now() + kLoadSlice;
  bool drained = false;
  while (std::chrono::steady_clock::now() < until) {
    std::unique_ptr<TqelMemTable> part = FLoader->TakePart();
    if (!part) {
      drained = true;
      break;
    }
    AppendPart(*part);
    // The first part alone makes the first screen, however many parts wait behind it.
    if (FgrdMain->NodeCount() == 0) {
      FlushNewNodes();
      // A handler of the grid's first rows may have stopped the load (or refreshed).
      if (!FLoader) return;
    }
  }
  FlushNewNodes();
  // A handler of the grid's new rows may have stopped the load (or refreshed) meanwhile.
  if (!FLoader) return;
  lblLoading->setText(
      QStringLiteral("Lädt … %1 Datensätze").arg(QLocale().toString(FDatMain->RecordCount())));
  if (finished && drained) EndLoad();
}

void TqelFrmCommonDOList::AppendPart(TqelMemTable& APart) {
  const TField* key = APart.FieldByName(FPKName);
  for (APart.First(); !APart.Eof(); APart.Next()) {
    FNewNodes.push_back(key->Value());
    if (VarIsAssigned(FLastLoadedKey) && CompareFieldValues(FNewNodes.back(), FLastLoadedKey) < 0)
      FLoadedOutOfOrder = true;
    FLastLoadedKey = FNewNodes.back();
  }
  // Into the table before the grid: a node's cells are looked up there when painted.
  APart.First();
  FDatMain->TakeRows(APart, FLoadColumns);
}

void TqelFrmCommonDOList::FlushNewNodes() {
  const size_t shown = static_cast<size_t>(FgrdMain->NodeCount());
  if (FNewNodes.empty()) return;
  std::vector<Variant> keys = std::exchange(FNewNodes, {});
  if (VarIsAssigned(FPendingKey)) {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (VarEquals(keys[i], FPendingKey)) {
        FPendingKey = Variant::Null();
        FgrdMain->AddChildren(std::move(keys));
        FocusNode(static_cast<TqelNode>(shown + i));
        return;
      }
    }
  }
  FgrdMain->AddChildren(std::move(keys));
  // The first rows are focused as a refresh focuses them.
  if (shown == 0 && FgrdMain->FocusedNode() == kNoNode) FocusNode(FgrdMain->FirstNode());
}

void TqelFrmCommonDOList::EndLoad() {
  FLoadTimer->stop();
  FLoadBarTimer->stop();
  pnlLoading->setVisible(false);
  if (FStopShortcut) FStopShortcut->setEnabled(false);
  std::unique_ptr<TqelListLoader> loader = std::move(FLoader);
  loader->Stop();
  const std::exception_ptr error = loader->Error();
  std::exception_ptr appendError;
  if (FKeepRows) {
    try {
      for (std::unique_ptr<TqelMemTable>& part : loader->TakeParts()) MergePart(*part);
      // Only a complete load tells which rows are gone; a stopped one leaves them.
      if (!FGoneKnown && loader->Complete()) CollectGone();
      PutArrivedRows();
      while (!FGone.empty()) {
        RemoveRow(FGone.back());
        FGone.pop_back();
      }
    } catch (...) {
      appendError = std::current_exception();
    }
    FKeepRows = false;
    FGoneKnown = false;
    FGone.clear();
    FArrived.reset();
    std::vector<bool>().swap(FSeen);
    FgrdMain->viewport()->update();
  } else {
    try {
      for (std::unique_ptr<TqelMemTable>& part : loader->TakeParts()) AppendPart(*part);
      FlushNewNodes();
      if (FLoadedOutOfOrder) {
        // The grid shows the rows in key order, as the table keeps them.
        const Variant focused = PKValue();
        ActionDisplay();
        TqelFrmCommonDataList::SetPKValue(focused);
      }
    } catch (...) {
      appendError = std::current_exception();
      // The rows that reached the table are shown.
      FlushNewNodes();
    }
  }
  FPendingKey = Variant::Null();
  emit LoadFinished();
  const std::exception_ptr failure = error ? error : appendError;
  if (!failure) return;
  if (FWaiting > 0)
    FWaitError = failure;
  else
    RunGuarded([&failure] { std::rethrow_exception(failure); });
}

void TqelFrmCommonDOList::WaitForLoad() {
  if (!FLoader) return;
  ++FWaiting;
  while (FLoader)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  --FWaiting;
  if (FWaitError) std::rethrow_exception(std::exchange(FWaitError, nullptr));
}

void TqelFrmCommonDOList::StopLoad() {
  if (!FLoader) return;
  FLoader->Stop();
  EndLoad();
}

void TqelFrmCommonDOList::SetPKValue(const Variant& AValue) {
  FPendingKey = Variant::Null();
  // Through the index where the nodes are the table's rows in key order: a key near the end
  // of a million rows is found at once.
  if (const TqelNode node = VarIsAssigned(AValue) ? NodeOfKey(AValue) : kNoNode; node != kNoNode)
    FocusNode(node);
  else
    TqelFrmCommonDataList::SetPKValue(AValue);
  if (FLoader && VarIsAssigned(AValue) && !VarEquals(PKValue(), AValue)) FPendingKey = AValue;
}

void TqelFrmCommonDOList::DeleteCurrent() {
  TqelFrmCommonDataList::DeleteCurrent();
  if (!FDOMain) return;
  FDOMain->Fetch(PKValue(), false);
  FDOMain->Delete();
}

void TqelFrmCommonDOList::PrepareEditForm(TqelFrmCommonEdit* AEditForm) {
  TqelFrmCommonDataList::PrepareEditForm(AEditForm);
  auto* doEdit = dynamic_cast<TqelFrmCommonDOEdit*>(AEditForm);
  if (!doEdit || !FDOMain) return;
  if (auto* cls = dynamic_cast<const TqelDataObjectClass*>(FDOMain->ClassType()))
    doEdit->UseDataObjectClass(*cls);
}

// --- keeping the rows shown -------------------------------------------------------------------

// The rows are replaced in place by key rather than loaded into a second table that is swapped
// in: the list's rows exist once however large it is, the rows in view never go blank, and the
// cost is one indexed lookup per arriving row (a row whose values are the same is not touched).
// While such a load runs the grid's nodes stay the table's rows in key order, one to one, so a
// row's position in the table is its node.

void TqelFrmCommonDOList::RefreshKeepingRows() {
  StopLoad();
  if (!FDOMain || !FDatMain->Active() || FgrdMain->NodeCount() != FDatMain->RecordCount()) {
    ActionRefresh();
    return;
  }
  auto arrived = std::make_unique<TqelMemTable>();
  FDOMain->DODef().ActiveView()->CreateDatasetStructure(*arrived);
  arrived->Open();
  if (!SameColumns(*arrived)) {
    ActionRefresh();
    return;
  }
  ResetFilter();
  ApplyFilter();
  FKeepRows = true;
  FArrived = std::move(arrived);
  FSeen.assign(static_cast<size_t>(FDatMain->RecordCount()), false);
  FGone.clear();
  FGoneKnown = false;
  StartLoad();
}

void TqelFrmCommonDOList::TakeKeptRows() {
  const bool finished = FLoader->Finished();
  const auto until = std::chrono::steady_clock::now() + kLoadSlice;
  bool drained = false;
  bool changed = false;
  while (std::chrono::steady_clock::now() < until) {
    std::unique_ptr<TqelMemTable> part = FLoader->TakePart();
    if (!part) {
      drained = true;
      break;
    }
    changed = MergePart(*part) || changed;
  }
  if (finished && drained && !FGoneKnown) {
    if (FLoader->Complete()) CollectGone();
    FGoneKnown = true;
    PutArrivedRows();
  }
  // Rows other users deleted leave a few at a time: each costs a move of the table's rows.
  while (!FGone.empty() && std::chrono::steady_clock::now() < until) {
    RemoveRow(FGone.back());
    FGone.pop_back();
  }
  if (changed) FgrdMain->viewport()->update();
  if (FGoneKnown && FGone.empty()) EndLoad();
}

bool TqelFrmCommonDOList::MergePart(TqelMemTable& APart) {
  if (!SameColumns(APart)) return false;
  const TField* key = APart.FieldByName(FPKName);
  bool changed = false;
  for (APart.First(); !APart.Eof(); APart.Next()) {
    FKeyLookup[0] = key->Value();
    if (!FDatMain->FindKey(FKeyLookup)) {
      CopyRow(APart, *FArrived, true);
      continue;
    }
    const size_t row = static_cast<size_t>(FDatMain->RecNo() - 1);
    if (row < FSeen.size()) FSeen[row] = true;
    if (RowDiffers(APart)) {
      CopyRow(APart, *FDatMain, false);
      changed = true;
    }
  }
  return changed;
}

void TqelFrmCommonDOList::CollectGone() {
  FGoneKnown = true;
  for (size_t i = 0; i < FSeen.size(); ++i)
    if (!FSeen[i])
      if (const Variant* key = NodeKey(static_cast<TqelNode>(i))) FGone.push_back(*key);
}

void TqelFrmCommonDOList::PutArrivedRows() {
  if (!FArrived || FArrived->RecordCount() == 0) return;
  // A few new rows go in one by one at their place; many at once are appended together (the
  // table sorts once) and the grid is filled again, keeping the focused and the top row.
  constexpr int kOneByOne = 256;
  if (FArrived->RecordCount() <= kOneByOne) {
    for (FArrived->First(); !FArrived->Eof(); FArrived->Next()) PutRow(*FArrived);
  } else {
    const Variant focused = PKValue();
    const TqelNode topNode = FgrdMain->TopNode();
    const Variant top = topNode == kNoNode ? Variant::Null() : *NodeKey(topNode);
    FArrived->First();
    FDatMain->AppendRows(*FArrived, FLoadColumns);
    ActionDisplay();
    if (VarIsAssigned(top)) FgrdMain->SetTopNode(NodeOfKey(top));
    if (VarIsAssigned(focused)) FgrdMain->FocusNode(NodeOfKey(focused), false);
  }
  FArrived->EmptyTable();
}

bool TqelFrmCommonDOList::SameColumns(const TqelMemTable& ATable) const {
  if (ATable.FieldCount() != FDatMain->FieldCount()) return false;
  for (int i = 0; i < ATable.FieldCount(); ++i)
    if (!SameText(ATable.Fields()[i]->FieldName(), FDatMain->Fields()[i]->FieldName()))
      return false;
  return true;
}

bool TqelFrmCommonDOList::RowDiffers(const TDataSet& ASource) const {
  for (int i = 0; i < ASource.FieldCount(); ++i) {
    const Variant& a = ASource.Fields()[i]->Value();
    const Variant& b = FDatMain->Fields()[i]->Value();
    if (a.IsNull() != b.IsNull() || a.IsEmpty() != b.IsEmpty() || CompareFieldValues(a, b) != 0)
      return true;
  }
  return false;
}

void TqelFrmCommonDOList::CopyRow(const TDataSet& ASource, TDataSet& ATarget, bool AAppend) {
  if (AAppend)
    ATarget.Append();
  else
    ATarget.Edit();
  try {
    for (int i = 0; i < ASource.FieldCount(); ++i)
      ATarget.Fields()[i]->SetAsVariant(ASource.Fields()[i]->Value());
    ATarget.Post();
  } catch (...) {
    ATarget.Cancel();
    throw;
  }
}

bool TqelFrmCommonDOList::PutRow(const TDataSet& ASource) {
  const Variant key = ASource.FieldByName(FPKName)->Value();
  FKeyLookup[0] = key;
  if (FDatMain->FindKey(FKeyLookup)) {
    if (!RowDiffers(ASource)) return false;
    CopyRow(ASource, *FDatMain, false);
    FgrdMain->viewport()->update();
    return true;
  }
  CopyRow(ASource, *FDatMain, true);
  FKeyLookup[0] = key;
  if (!FDatMain->FindKey(FKeyLookup)) return true;
  FgrdMain->InsertChild(FDatMain->RecNo() - 1, key);
  return true;
}

TqelNode TqelFrmCommonDOList::RemoveRow(const Variant& AKey) {
  const TqelNode node = NodeOfKey(AKey);
  FKeyLookup[0] = AKey;
  if (FDatMain->FindKey(FKeyLookup)) FDatMain->Delete();
  if (node != kNoNode) FgrdMain->RemoveChild(node);
  return node;
}

TqelNode TqelFrmCommonDOList::NodeOfKey(const Variant& AKey) {
  // During a load that appends, the nodes follow the view's order, not the table's.
  if ((FLoader && !FKeepRows) || !FDatMain->Active() || !VarIsAssigned(AKey)) return kNoNode;
  FKeyLookup[0] = AKey;
  if (!FDatMain->FindKey(FKeyLookup)) return kNoNode;
  const TqelNode node = FDatMain->RecNo() - 1;
  const Variant* key = NodeKey(node);
  return key && VarEquals(*key, AKey) ? node : kNoNode;
}

void TqelFrmCommonDOList::AfterRowWritten(const Variant& AKey) {
  if (!FDOMain || !FDatMain->Active() || !VarIsAssigned(AKey) ||
      FgrdMain->NodeCount() != FDatMain->RecordCount()) {
    TqelFrmCommonDataList::AfterRowWritten(AKey);
    return;
  }
  {
    TqelWaitCursor wait;
    // The written row as the list would load it: its key and the list's filters, so a row
    // that no longer passes them leaves the list.
    ResetFilter();
    ApplyFilter();
    FDOMain->FilterAdd(FPKName, AKey);
    FDOMain->Refresh();
    TqelMemTable row;
    FDOMain->DataMoveToDataset(row);
    if (!SameColumns(row)) {
      TqelFrmCommonDataList::AfterRowWritten(AKey);
      return;
    }
    if (row.RecordCount() > 0) {
      row.First();
      PutRow(row);
      FgrdMain->FocusNode(NodeOfKey(AKey), false);
    } else {
      const TqelNode node = RemoveRow(AKey);
      if (node != kNoNode) FgrdMain->FocusNode(std::min(node, FgrdMain->NodeCount() - 1), false);
    }
  }
  if (FRefreshAfterEdit == TqelRefreshAfterEdit::raeWholeList) RefreshKeepingRows();
}

void TqelFrmCommonDOList::AfterRowDeleted(const Variant& AKey) {
  if (!FDOMain || !FDatMain->Active() || FgrdMain->NodeCount() != FDatMain->RecordCount()) {
    TqelFrmCommonDataList::AfterRowDeleted(AKey);
    return;
  }
  const TqelNode node = RemoveRow(AKey);
  // The row that took its place, or the one before when it was the last.
  if (node != kNoNode) FgrdMain->FocusNode(std::min(node, FgrdMain->NodeCount() - 1), false);
  if (FRefreshAfterEdit == TqelRefreshAfterEdit::raeWholeList) RefreshKeepingRows();
}
