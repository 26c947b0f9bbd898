/*
 * Builds a list window in two stages and drives its refresh, edit and delete cycles through
 * virtual steps that descendants fill in. The constructor lays out panels, actions and the filter
 * panel's Return shortcuts; CreateControls then adds the grid, its columns and, for an editable
 * list, the keys and menu entries. Keys, double-clicks and menu entries go through the actions,
 * whose handlers run under RunGuarded. Refreshing, editing and deleting first stop a running load.
 * An accepted edit or a deletion ends by default in another refresh, which rebuilds the nodes, so
 * rows are carried across it by key and not by node.
 */
#include "forms/qelFCommonList.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QVBoxLayout>

#include "forms/qelErrorDisplay.h"
#include "forms/qelFCommonEditHost.h"
#include "forms/qelWaitCursor.h"
#include "foundation/qelExceptions.h"
#include "foundation/qelVariant.h"

QEL_DEFINE_CLASS(TqelFrmCommonList, TfrmCommon, TfrmCommonClass, nullptr)

namespace {

// With AStretch 0 a panel gets no share of spare height while a stretched one exists; the calls
// append to the layout, so their order is the order on screen.
QWidget* NewPanel(QWidget* AParent, QBoxLayout* ALayout, int AStretch = 0) {
  auto* panel = new QFrame(AParent);  // owned by AParent
  ALayout->addWidget(panel, AStretch);
  return panel;
}

// AFactor is relative to the widget's own font: with an 11 point font, 16.0 / 11.0 gives 16
// points. A font sized in pixels reports a point size of -1; it keeps its size and only the weight
// is set.
QFont ScaledFont(const QWidget& AWidget, double AFactor, bool ABold) {
  QFont font = AWidget.font();
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * AFactor);
  font.setBold(ABold);
  return font;
}

}  // namespace

// The grid is not created here: a virtual call in a constructor does not reach descendants, so
// GetGridClass and DefineColumns would run in their base versions.
TqelFrmCommonList::TqelFrmCommonList(QWidget* AOwner) : TfrmCommon(AOwner) {
  setWindowTitle(QStringLiteral("qelFrmCommonList"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  pnlMainTop = NewPanel(this, layout);
  pnlMainTop->setVisible(false);

  // The cast holds because NewPanel creates a QFrame, although it returns a QWidget pointer.
  pnlFilter = static_cast<QFrame*>(NewPanel(this, layout));
  pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
  // A child widget does not paint its palette's Window colour unless it fills its background
  // itself.
  pnlFilter->setAutoFillBackground(true);
  QPalette filter = pnlFilter->palette();
  filter.setColor(QPalette::Window, QColor(218, 211, 249));
  pnlFilter->setPalette(filter);
  pnlFilter->setContentsMargins(3, 3, 3, 3);
  pnlFilter->setVisible(false);

  pnlTitle = NewPanel(this, layout);
  auto* title = new QVBoxLayout(pnlTitle);
  title->setContentsMargins(3, 3, 3, 3);
  pnlTitleBar = new QFrame(pnlTitle);
  pnlTitleBar->setAutoFillBackground(true);
  QPalette bar = pnlTitleBar->palette();
  bar.setColor(QPalette::Window, QColor(0x00, 0x66, 0xCC));
  bar.setColor(QPalette::WindowText, QColor(0xFF, 0xFB, 0xF0));  // cream
  pnlTitleBar->setPalette(bar);
  auto* titleBar = new QHBoxLayout(pnlTitleBar);
  titleBar->setContentsMargins(5, 2, 5, 2);
  lblTitel = new QLabel(QStringLiteral("Titel"), pnlTitleBar);
  lblTitel->setFont(ScaledFont(*this, 16.0 / 11.0, true));
  lblTitel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  titleBar->addWidget(lblTitel, 1);
  lblRecordCountInfo = new QLabel(QStringLiteral("Anzahl Datensätze: $RecordCount"), pnlTitleBar);
  lblRecordCountInfo->setFont(ScaledFont(*this, 13.0 / 11.0, false));
  lblRecordCountInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  titleBar->addWidget(lblRecordCountInfo);
  title->addWidget(pnlTitleBar);
  pnlTitle->setVisible(false);

  // The only panel with a stretch factor, so the grid takes the height the other panels leave.
  pnlMain = NewPanel(this, layout, 1);
  auto* main = new QVBoxLayout(pnlMain);
  main->setContentsMargins(0, 0, 0, 0);

  pnlBottom = NewPanel(this, layout);
  pnlBottom->setVisible(false);

  actRefresh = AddAction("actRefresh", "&Aktualisieren", "Anzeige aktualisieren");
  actEdit = AddAction("actEdit", "Bearbeiten",
                      "Öffnet den ausgewählten Datensatz in einem Bearbeitungsfenster");
  actNew = AddAction("actNew", "Neu anlegen",
                     "Öffnet das Bearbeitungsfenster um einen neuen Datensatz anzulegen");
  actDelete = AddAction("actDelete", "Löschen", "Den ausgewählten Datensatz löschen");
  // Qt's event loop cannot carry errors: the handlers show them, as every event handler does.
  connect(actRefresh, &QAction::triggered, this,
          [this] { RunGuarded([this] { ActionRefresh(); }); });
  connect(actEdit, &QAction::triggered, this, [this] { RunGuarded([this] { actEditExecute(); }); });
  connect(actNew, &QAction::triggered, this, [this] { RunGuarded([this] { actNewExecute(); }); });
  connect(actDelete, &QAction::triggered, this,
          [this] { RunGuarded([this] { actDeleteExecute(); }); });

  mnuPopGridMain = new QMenu(this);
  mnuPopGridMain->addAction(actRefresh);

  // Return is taken before the focused filter edit sees it, while the focus is in the panel.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(key, pnlFilter);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { DialogKey(Qt::Key_Return); });
  }
  // The signal reports focus changes of the whole application; FocusChanged reduces them to
  // entering and leaving pnlFilter.
  connect(qApp, &QApplication::focusChanged, this, &TqelFrmCommonList::FocusChanged);
}

// The widget base class deletes the children after this destructor has run, while Qt drops
// connections by itself only later, in the QObject destructor.
TqelFrmCommonList::~TqelFrmCommonList() {
  // Freeing the children moves the focus; that must not reach this half-destroyed form.
  qApp->disconnect(this);
}

void TqelFrmCommonList::CreateControls() {
  TfrmCommon::CreateControls();
  std::unique_ptr<TqelVirtualTreeview> grid = GetGridClass()->Create(pnlMain);
  FgrdMain = grid.release();  // owned by pnlMain
  pnlMain->layout()->addWidget(FgrdMain);
  FgrdMain->SetEmptyListMessage("Keine Daten geladen");
  FgrdMain->SetGridLines(true, true);
  FgrdMain->SetTreeDisplay(false);
  FgrdMain->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scroll area the requested position is in viewport coordinates, hence the mapping through
  // viewport() and not through the grid.
  connect(FgrdMain, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
    mnuPopGridMain->popup(FgrdMain->viewport()->mapToGlobal(APos));
  });
  // Focusing the form focuses its grid.
  setFocusProxy(FgrdMain);
  // Needs FgrdMain, so it comes after the grid is created.
  InitColumns();
  if (CanEdit()) {
    // The keys people expect of an editable list, while the grid has the focus.
    const std::pair<QKeySequence, QAction*> keys[] = {{QKeySequence(Qt::Key_Return), actEdit},
                                                      {QKeySequence(Qt::Key_Enter), actEdit},
                                                      {QKeySequence(Qt::Key_Insert), actNew},
                                                      {QKeySequence(Qt::Key_Delete), actDelete}};
    for (const auto& [key, action] : keys) {
      auto* shortcut = new QShortcut(key, FgrdMain);
      // Active only while the grid itself has the focus, so Return or Delete pressed in a child of
      // the grid or in the filter panel does not edit or delete a row.
      shortcut->setContext(Qt::WidgetShortcut);
      // Triggering the action instead of calling its handler keeps a disabled action inert and
      // errors inside RunGuarded.
      connect(shortcut, &QShortcut::activated, action, &QAction::trigger);
    }
    connect(FgrdMain, &QAbstractItemView::doubleClicked, actEdit, &QAction::trigger);
    mnuPopGridMain->addSeparator();
    mnuPopGridMain->addAction(actNew);
    mnuPopGridMain->addAction(actEdit);
    mnuPopGridMain->addAction(actDelete);
  }
}

// Checks only that both classes are named; whether the host class really is an edit host is
// checked in ActionEdit.
bool TqelFrmCommonList::CanEdit() {
  return GetEditHostClass() && GetEditFormClass();
}

// No is the default button, so a Return pressed by habit deletes nothing.
bool TqelFrmCommonList::ConfirmDelete() {
  return QMessageBox::question(
             this, windowTitle(), QStringLiteral("Den ausgewählten Datensatz löschen?"),
             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TqelFrmCommonList::actEditExecute() {
  if (VarIsAssigned(PKValue())) ActionEdit(TqelEditMode::emEdit);
}

// Unlike edit and delete this needs no focused row, so it also works on an empty list.
void TqelFrmCommonList::actNewExecute() {
  ActionEdit(TqelEditMode::emNew);
}

void TqelFrmCommonList::actDeleteExecute() {
  // Deleting cannot be undone: the user confirms it first.
  if (VarIsAssigned(PKValue()) && ConfirmDelete()) ActionDelete();
}

const TqelVirtualTreeviewClass* TqelFrmCommonList::GetGridClass() {
  return TqelVirtualTreeview::StaticClassInfo();
}

void TqelFrmCommonList::PrepareEditForm(TqelFrmCommonEdit*) {}

const TfrmCommonClass* TqelFrmCommonList::GetEditHostClass() {
  return nullptr;
}

const TfrmCommonClass* TqelFrmCommonList::GetEditFormClass() {
  return nullptr;
}

// Leaves the grid without nodes; the rows come back with the next ActionDisplay.
void TqelFrmCommonList::InitColumns() {
  FgrdMain->Clear();
  FgrdMain->ClearColumns();
  DefineColumns();
}

void TqelFrmCommonList::FocusNode(TqelNode ANode) {
  FgrdMain->FocusNode(ANode);
}

TqelVirtualTreeColumn* TqelFrmCommonList::AddColumn(const std::string& ACaption, int AWidth) {
  TqelVirtualTreeColumn* column = FgrdMain->AddColumn();
  column->SetText(ACaption);
  column->SetWidth(ScaledDesignSize(*this, AWidth));
  return column;
}

// The running load is stopped before the filters change. The filter steps must precede LoadData,
// and the focus is checked last because ActionDisplay replaces the nodes.
void TqelFrmCommonList::ActionRefresh() {
  StopLoad();
  TqelWaitCursor wait;
  ResetFilter();
  ApplyFilter();
  LoadData();
  AfterLoadData();
  ActionDisplay();
  if (FgrdMain->FocusedNode() == kNoNode) FocusNode(FgrdMain->FirstNode());
}

void TqelFrmCommonList::ActionDisplay() {
  TqelWaitCursor wait;
  // Ends the update block on leaving the function, also when FillGrid throws; otherwise the grid
  // would stay in its update state.
  struct TUpdate {
    TqelVirtualTreeview* Grid;
    ~TUpdate() { Grid->EndUpdate(); }
  } update{FgrdMain};
  FgrdMain->BeginUpdate();
  FgrdMain->Clear();
  FillGrid();
}

void TqelFrmCommonList::ActionEdit(TqelEditMode AEditMode) {
  StopLoad();
  const TfrmCommonClass* hostClass = GetEditHostClass();
  // This check is what makes the static_cast to the edit host below valid.
  if (!hostClass || !hostClass->InheritsFrom(TqelFrmCommonEditHost::StaticClassInfo()))
    throw EqelException(this,
                        "TqelFrmCommonList.ActionEdit(): es ist keine Klasse für das "
                        "Bearbeitungsfenster eingetragen");
  // The host is freed when this scope ends, also when a step fails.
  std::unique_ptr<TfrmCommon> form = hostClass->Create(this);
  auto* host = static_cast<TqelFrmCommonEditHost*>(form.get());
  TqelFrmCommonEdit* editForm = host->SetFrmEditClass(GetEditFormClass());
  // The key must be set before the host starts, because browse and edit pass it on to the edit
  // form at that moment.
  host->SetPKValue(PKValue());
  PrepareEditForm(editForm);
  // Each call returns only once the window has closed, so Accepted and PKValue read afterwards
  // hold the final result.
  switch (AEditMode) {
    case TqelEditMode::emBrowse:
      host->ActionBrowse();
      break;
    case TqelEditMode::emEdit:
      host->ActionEdit();
      break;
    case TqelEditMode::emNew:
      host->ActionNew();
      break;
  }
  // Abbruch and browse wrote nothing, so there is nothing new to show; others' changes show
  // at the next edit or refresh.
  if (AEditMode == TqelEditMode::emBrowse || !host->Accepted()) return;
  // The key is read from the host, not from the list: with row 5 focused and a new row saved under
  // key 9, the host holds 9 and that row gets the focus.
  AfterRowWritten(host->PKValue());
}

// The key is read first, since PKValue follows the focused row and that row is gone after
// DeleteCurrent. If DeleteCurrent throws, AfterRowDeleted does not run.
void TqelFrmCommonList::ActionDelete() {
  StopLoad();
  const Variant key = PKValue();
  DeleteCurrent();
  AfterRowDeleted(key);
}

// The key is set after the refresh, which builds new nodes and may focus the first row.
void TqelFrmCommonList::AfterRowWritten(const Variant& AKey) {
  ActionRefresh();
  SetPKValue(AKey);
}

void TqelFrmCommonList::AfterRowDeleted(const Variant&) {
  ActionRefresh();
}

void TqelFrmCommonList::pnlFilterEnter() {
  FFilterPanelFocused = true;
}

void TqelFrmCommonList::pnlFilterExit() {
  FFilterPanelFocused = false;
}

// Both Return shortcuts of the filter panel arrive here as Key_Return. False leaves the key
// unhandled.
bool TqelFrmCommonList::DialogKey(int AKey) {
  if ((AKey == Qt::Key_Return || AKey == Qt::Key_Enter) && FFilterPanelFocused) {
    actRefresh->trigger();
    return true;
  }
  return false;
}

// ANow is null when the application loses the focus, which counts as leaving. Comparing with the
// flag means that moving between two edits inside the panel calls neither handler.
void TqelFrmCommonList::FocusChanged(QWidget*, QWidget* ANow) {
  const bool inside = ANow && pnlFilter->isAncestorOf(ANow);
  if (inside && !FFilterPanelFocused)
    pnlFilterEnter();
  else if (!inside && FFilterPanelFocused)
    pnlFilterExit();
}
