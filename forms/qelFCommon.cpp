/*
 * Carries a form from construction to display. The constructor sets only a title and a size;
 * AfterConstruction then runs the virtual steps, which would not reach a descendant's overrides
 * from a base constructor. DisplayInContainer moves the form into another widget's layout, and
 * ShowModal takes the same path with a temporary dialog before handing the form back to its former
 * owner.
 */
#include "forms/qelFCommon.h"

#include <QAction>
#include <QDialog>
#include <QFontMetrics>
#include <QVBoxLayout>

#include "app/qelAppServiceProvider.h"
#include "forms/qelErrorDisplay.h"

QEL_DEFINE_CLASS(TfrmCommon, TObject, TfrmCommonClass, &TfrmCommon::Make<TfrmCommon>)

TfrmCommon::TfrmCommon(QWidget* AOwner) : QWidget(AOwner, Qt::Window) {
  setWindowTitle(QStringLiteral("frmCommon"));
  resize(ScaledDesignSize(*this, 635), ScaledDesignSize(*this, 336));
}

TfrmCommon::~TfrmCommon() = default;

void TfrmCommon::AfterConstruction() {
  if (FConstructed) return;
  // Set before the steps run, so a nested call returns at once and a CreateControls that threw is
  // not repeated.
  FConstructed = true;
  CreateControls();
  // An error in the creation event is shown, and the form still exists.
  RunGuarded([this] { FormCreate(); });
}

void TfrmCommon::FormCreate() {
  InitForm();
}

void TfrmCommon::DisplayInContainer(QWidget* a_ctlParent) {
  // Qt::Widget replaces the window flag from the constructor, making the form a plain child.
  // setParent also hides it, hence the show call below.
  setParent(a_ctlParent, Qt::Widget);
  QLayout* layout = a_ctlParent->layout();
  if (!layout) {
    layout = new QVBoxLayout(a_ctlParent);  // owned by a_ctlParent
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  show();
  layout->addWidget(this);
}

TqelAppServiceProvider* TfrmCommon::ASP() const {
  return AppServiceProvider();
}

std::string TfrmCommon::Caption() const {
  return windowTitle().toStdString();
}

void TfrmCommon::SetCaption(const std::string& AValue) {
  setWindowTitle(QString::fromStdString(AValue));
}

std::string TfrmCommon::ShortCaption() const {
  return Caption();
}

QAction* TfrmCommon::AddAction(const char* AName, const std::string& ACaption,
                               const std::string& AHint) {
  auto* action = new QAction(QString::fromStdString(ACaption), this);  // owned by the form
  action->setObjectName(QString::fromLatin1(AName));
  if (!AHint.empty()) {
    action->setToolTip(QString::fromStdString(AHint));
    action->setStatusTip(action->toolTip());
  }
  addAction(action);
  FalMain.push_back(action);
  return action;
}

int TfrmCommon::ShowModal() {
  QWidget* owner = parentWidget();
  const Qt::WindowFlags flags = windowFlags();
  QDialog window(owner ? owner->window() : nullptr);
  window.setWindowTitle(windowTitle());
  window.resize(size());
  // The form goes back to its owner however the modal window ends, so it outlives the window.
  struct TRestore {
    TfrmCommon* Form;
    QWidget* Owner;
    Qt::WindowFlags Flags;
    // Runs before window is destroyed, because restore is declared after it; otherwise the dialog
    // would delete the form as its child.
    ~TRestore() {
      Form->FModalWindow = nullptr;
      Form->hide();
      Form->setParent(Owner, Flags);
    }
  } restore{this, owner, flags};
  FModalWindow = &window;
  DisplayInContainer(&window);
  return window.exec();
}

void TfrmCommon::SetModalResult(int AResult) {
  if (FModalWindow) FModalWindow->done(AResult);
}

// Scales by font height and rounds down: 336 design pixels at a font height of 16 give 336 * 16 /
// 13 = 413.
int ScaledDesignSize(const QWidget& AWidget, int ADesignPixels) {
  // An 8-point font is 13 pixels high at 96 dots per inch.
  return ADesignPixels * QFontMetrics(AWidget.font()).height() / 13;
}
