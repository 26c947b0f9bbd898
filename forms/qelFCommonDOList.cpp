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
#include "foundation/qelExceptions.h"
#include "foundation/qelVariant.h"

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

TqelFrmCommonDOList::TqelFrmCommonDOList(QWidget* AOwner) : TqelFrmCommonDataList(AOwner) {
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
