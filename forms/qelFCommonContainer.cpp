/*
 * Hosts forms on the pages of a tab widget and keeps a record per form that links it to its page.
 * A page change by the user is reported only after the tab has switched, so it is checked
 * afterwards and undone when CanLeaveForm refuses. Changes made by the code itself are marked by a
 * counter, and the handler then just notes the page now shown. Activation by code or by the user
 * goes through ShowContainerForm, which sets the focus and refreshes a list.
 */
#include "forms/qelFCommonContainer.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "forms/qelErrorDisplay.h"
#include "forms/qelFCommonList.h"

QEL_DEFINE_CLASS(TfrmCommonContainer, TfrmCommon, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmCommonContainer>)

namespace {

// Marks the page changes that a program step causes while it lives.
class TProgramPageChange {
 public:
  // A counter rather than a flag, so that marks can nest: AddForm holds it at 1 while
  // ShowContainerForm raises it to 2, and the end of the inner mark leaves the outer one in force.
  explicit TProgramPageChange(int& ACounter) : FCounter(&ACounter) { ++*FCounter; }
  ~TProgramPageChange() { --*FCounter; }
  TProgramPageChange(const TProgramPageChange&) = delete;
  TProgramPageChange& operator=(const TProgramPageChange&) = delete;

 private:
  int* FCounter;
};

}  // namespace

TfrmCommonContainer::TfrmCommonContainer(QWidget* AOwner) : TfrmCommon(AOwner) {
  setWindowTitle(QStringLiteral("frmCommonContainer"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnlTop = new QWidget(this);
  pnlTop->setVisible(false);
  layout->addWidget(pnlTop);
  pgcMain = new QTabWidget(this);
  pgcMain->setObjectName(QStringLiteral("pgcMain"));
  layout->addWidget(pgcMain, 1);

  // The page actions belong to the container, not to alMain.
  actPageMoveLeft = new QAction(QStringLiteral("&Links"), this);
  actPageMoveRight = new QAction(QStringLiteral("&Rechts"), this);
  actPageClose = new QAction(QStringLiteral("&Schließen"), this);
  connect(actPageMoveLeft, &QAction::triggered, this,
          [this] { RunGuarded([this] { actPageMoveLeftExecute(); }); });
  connect(actPageMoveRight, &QAction::triggered, this,
          [this] { RunGuarded([this] { actPageMoveRightExecute(); }); });
  connect(actPageClose, &QAction::triggered, this,
          [this] { RunGuarded([this] { actPageCloseExecute(); }); });
  mnuPopPages = new QMenu(this);
  mnuPopPages->addAction(actPageMoveLeft);
  mnuPopPages->addAction(actPageMoveRight);
  mnuPopPages->addSeparator();
  mnuPopPages->addAction(actPageClose);
  pgcMain->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pgcMain, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& APos) { mnuPopPages->popup(pgcMain->mapToGlobal(APos)); });

  connect(pgcMain, &QTabWidget::currentChanged, this, &TfrmCommonContainer::pgcMainCurrentChanged);
}

TfrmCommonContainer::~TfrmCommonContainer() {
  // Pages and forms go with pgcMain after this object is gone: no signal may reach it then.
  pgcMain->disconnect(this);
  FFormList.clear();
}

TfrmCommon* TfrmCommonContainer::AddForm(const TfrmCommonClass& AFormClass, bool a_bActivateForm) {
  // The first tab added to an empty tab widget becomes current by itself. The mark keeps that from
  // being treated as a change by the user, and the handler records the page in FShownPage.
  TProgramPageChange programChange(FProgramPageChange);
  QWidget* page = new QWidget();  // owned by pgcMain from the next line on
  pgcMain->addTab(page, QString());
  std::unique_ptr<TfrmCommon> created = AFormClass.Create(this);
  TfrmCommon* form = created.get();
  // created still holds the form here, so an exception while embedding frees it.
  form->DisplayInContainer(page);
  created.release();  // a child of its page from now on
  // The record must exist before FormAdded runs, so that an override can already find the form
  // with FindByForm.
  FFormList.push_back(std::make_unique<TqelContainerForm>(form, page));
  TqelContainerForm* record = FFormList.back().get();
  FormAdded(form);
  pgcMain->setTabText(pgcMain->indexOf(page), QString::fromStdString(form->ShortCaption()));
  if (a_bActivateForm) ShowContainerForm(record);
  return form;
}

TqelContainerForm* TfrmCommonContainer::FindByForm(const TfrmCommon* AForm) const {
  if (!AForm) return nullptr;
  for (const auto& record : FFormList)
    if (record->Form() == AForm) return record.get();
  return nullptr;
}

TqelContainerForm* TfrmCommonContainer::FindByContainer(const QWidget* AContainer) const {
  if (!AContainer) return nullptr;
  for (const auto& record : FFormList)
    if (record->Container() == AContainer) return record.get();
  return nullptr;
}

bool TfrmCommonContainer::CanLeaveForm(TfrmCommon*) {
  return true;
}

void TfrmCommonContainer::ActivateForm(TfrmCommon* AForm) {
  ActivateRecord(FindByForm(AForm));
}

void TfrmCommonContainer::ActivateContainer(QWidget* AContainer) {
  ActivateRecord(FindByContainer(AContainer));
}

// Does nothing for a form without a record, or when the current page has none. CanLeaveForm is
// asked even when the target is already in front.
void TfrmCommonContainer::ActivateRecord(TqelContainerForm* ARecord) {
  if (!ARecord) return;
  TqelContainerForm* current = FindByContainer(pgcMain->currentWidget());
  if (current && CanLeaveForm(current->Form())) ShowContainerForm(ARecord);
}

bool TfrmCommonContainer::ShowContainerForm(TqelContainerForm* AContainerForm) {
  if (!AContainerForm || !AContainerForm->Form()) return false;
  if (pgcMain->currentWidget() != AContainerForm->Container()) {
    TProgramPageChange programChange(FProgramPageChange);
    pgcMain->setCurrentWidget(AContainerForm->Container());
  }
  AContainerForm->Form()->setFocus(Qt::OtherFocusReason);
  ContainerFormActivated(AContainerForm);
  return true;
}

void TfrmCommonContainer::ContainerFormActivated(TqelContainerForm* AContainerForm) {
  // Each activation refreshes a list, which is how a page added in the background gets its rows
  // once it is shown.
  if (auto* list = dynamic_cast<TqelFrmCommonList*>(AContainerForm->Form())) list->ActionRefresh();
  FormActivated(AContainerForm->Form());
}

void TfrmCommonContainer::FormAdded(TfrmCommon*) {}

void TfrmCommonContainer::FormActivated(TfrmCommon*) {}

void TfrmCommonContainer::pgcMainCurrentChanged(int) {
  if (FProgramPageChange > 0) {
    FShownPage = pgcMain->currentWidget();
    return;
  }
  bool allowChange = false;
  pgcMainChanging(allowChange);
  if (!allowChange) {
    // Switching back raises currentChanged once more; the mark makes that nested call return early
    // instead of asking again.
    TProgramPageChange programChange(FProgramPageChange);
    pgcMain->setCurrentWidget(FShownPage);
    return;
  }
  FShownPage = pgcMain->currentWidget();
  RunGuarded([this] { pgcMainChange(); });
}

void TfrmCommonContainer::pgcMainChanging(bool& AllowChange) {
  // pgcMain is already on the new page, so the page being left has to come from FShownPage.
  // Without a record for it the change is refused.
  TqelContainerForm* leaving = FindByContainer(FShownPage);
  AllowChange = leaving && CanLeaveForm(leaving->Form());
}

void TfrmCommonContainer::pgcMainChange() {
  ShowContainerForm(FindByContainer(pgcMain->currentWidget()));
}

void TfrmCommonContainer::actPageMoveLeftExecute() {
  const int index = pgcMain->currentIndex();
  if (index <= 0) return;
  TProgramPageChange programChange(FProgramPageChange);
  // Moving the tab in the tab bar makes QTabWidget move the page along with it, and the moved page
  // stays current.
  pgcMain->tabBar()->moveTab(index, index - 1);
}

void TfrmCommonContainer::actPageMoveRightExecute() {
  const int index = pgcMain->currentIndex();
  // With 3 pages the last index is 2, which cannot move further; index 1 moves to 2.
  if (index < 0 || index >= pgcMain->count() - 1) return;
  TProgramPageChange programChange(FProgramPageChange);
  pgcMain->tabBar()->moveTab(index, index + 1);
}

void TfrmCommonContainer::actPageCloseExecute() {
  const int index = pgcMain->currentIndex();
  if (index < 0) return;
  TProgramPageChange programChange(FProgramPageChange);
  // Taken back from the page control and freed here; its form goes with it.
  std::unique_ptr<QWidget> page(pgcMain->widget(index));
  // removeTab takes the page out without deleting it. The unique_ptr then frees it while
  // programChange is still in force, as locals are destroyed in reverse order.
  pgcMain->removeTab(index);
}
