#pragma once
/// \file
/// The tabbed container: a common form that hosts other common forms, one per page. It keeps a
/// record per hosted form, refreshes a list form whenever the user brings its page to the front,
/// and lets the user move and close pages from the pages' pop-up menu.

#include <QPointer>
#include <memory>
#include <vector>

#include "forms/qelFCommon.h"

class QAction;
class QMenu;
class QTabWidget;

/// One hosted form and the page that holds it; owns neither. When the page is closed both are
/// freed and the record reads null for both, so no lookup can hand them out again.
class TqelContainerForm {
 public:
  /// The record of a_Form on the page a_Container.
  TqelContainerForm(TfrmCommon* a_Form, QWidget* a_Container)
      : FForm(a_Form), FContainer(a_Container) {}

  /// @{
  /// The hosted form; null once its page was closed.
  TfrmCommon* Form() const { return FForm.data(); }
  void SetForm(TfrmCommon* AValue) { FForm = AValue; }
  /// @}
  /// @{
  /// The page that holds the form; null once it was closed.
  QWidget* Container() const { return FContainer.data(); }
  void SetContainer(QWidget* AValue) { FContainer = AValue; }
  /// @}

 private:
  QPointer<TfrmCommon> FForm;
  QPointer<QWidget> FContainer;
};

/// The tabbed container: hosts forms as pages that can be closed and moved, and refreshes a page's
/// form when the page is activated.
class TfrmCommonContainer : public TfrmCommon {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TfrmCommonContainer(QWidget* AOwner = nullptr);
  ~TfrmCommonContainer() override;

  /// Creates a form of AFormClass on a new last page, registers it and captions the page with
  /// the form's ShortCaption; with a_bActivateForm the page is shown and activated. Returns the
  /// form (owned by the container). Errors of the form's constructor propagate (the new page
  /// stays, empty); errors of its creation event are shown and the form is added all the same.
  TfrmCommon* AddForm(const TfrmCommonClass& AFormClass, bool a_bActivateForm);
  /// @{
  /// Bring the page of AForm (or the page AContainer) to the front and activate it, if the
  /// current page may be left; nothing for a form or page the container does not host.
  void ActivateForm(TfrmCommon* AForm);
  void ActivateContainer(QWidget* AContainer);
  /// @}

  /// @{
  /// The record of a hosted form or page, first match in the order of adding; null when none
  /// (always for a closed page's form or page).
  TqelContainerForm* FindByForm(const TfrmCommon* AForm) const;
  TqelContainerForm* FindByContainer(const QWidget* AContainer) const;
  /// @}
  /// The records, in the order the forms were added.
  const std::vector<std::unique_ptr<TqelContainerForm>>& FormList() const { return FFormList; }

  QWidget* pnlTop = nullptr;            ///< empty strip above the pages, hidden
  QTabWidget* pgcMain = nullptr;        ///< the pages, one per hosted form
  QMenu* mnuPopPages = nullptr;         ///< the pages' pop-up menu (move left, move right, close)
  QAction* actPageMoveLeft = nullptr;   ///< "&Links"
  QAction* actPageMoveRight = nullptr;  ///< "&Rechts"
  QAction* actPageClose = nullptr;      ///< "&Schließen"

 protected:
  /// Runs after a record was shown and focused: a list form reloads (ActionRefresh), then
  /// FormActivated. Errors propagate.
  virtual void ContainerFormActivated(TqelContainerForm* AContainerForm);
  /// Runs when AddForm has registered a new form; does nothing.
  virtual void FormAdded(TfrmCommon* AForm);
  /// The last step of ContainerFormActivated; does nothing.
  virtual void FormActivated(TfrmCommon* AForm);
  /// Whether the page of AForm may be left; every form may.
  virtual bool CanLeaveForm(TfrmCommon* AForm);

  /// Shows the record's page without asking the current one, focuses its form and runs
  /// ContainerFormActivated; false for no record.
  bool ShowContainerForm(TqelContainerForm* AContainerForm);

  /// @{
  /// The page actions.
  void actPageMoveLeftExecute();
  void actPageMoveRightExecute();
  void actPageCloseExecute();
  /// @}

 private:
  void ActivateRecord(TqelContainerForm* ARecord);
  /// The page control's current page changed; only the user's changes are handled: first
  /// pgcMainChanging about the page left (a refusal brings it back), then pgcMainChange.
  void pgcMainCurrentChanged(int AIndex);
  /// Whether the page in front (FShownPage) may be left: its record exists and CanLeaveForm
  /// agrees.
  void pgcMainChanging(bool& AllowChange);
  /// Shows the record of the new current page.
  void pgcMainChange();

  std::vector<std::unique_ptr<TqelContainerForm>> FFormList;
  /// Program steps that show, add, move or remove pages count this up: the page control's
  /// change signal then is not the user's.
  int FProgramPageChange = 0;
  QPointer<QWidget> FShownPage;  ///< the page that was in front before the latest change
};
