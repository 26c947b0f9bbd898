/*
 * Checks how TfrmCommon is created, captioned, embedded and shown modally, partly through two
 * small subclasses. Create finishes construction before the creation event runs, and the tests
 * then use the form as a window, as a child filling its parent or inside a temporary modal window.
 * Where a form has an owner, the owner is declared first, so the form goes before it and is not
 * deleted twice.
 */
#include "forms/qelFCommon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "app/qelAppServiceProvider.h"
#include "forms/tests/qelFormsTestSupport.h"

namespace {

// A form that records when its creation event ran, relative to its own constructor.
class TProbeForm : public TfrmCommon {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TProbeForm(QWidget* AOwner) : TfrmCommon(AOwner) {
    SetCaption("Probe");
    ConstructorDone = true;
  }
  bool ConstructorDone = false;
  int InitCount = 0;
  bool ConstructedBeforeInit = false;
  QAction* Extra = nullptr;

 protected:
  void CreateControls() override {
    TfrmCommon::CreateControls();
    Extra = AddAction("actExtra", "&Extra", "Ein Hinweis");
  }
  void InitForm() override {
    ++InitCount;
    // Extra stays null until CreateControls has run, so true here proves that both the constructor
    // body and the making of the controls came first.
    ConstructedBeforeInit = ConstructorDone && Extra != nullptr;
  }
};
QEL_DEFINE_CLASS(TProbeForm, TfrmCommon, TfrmCommonClass, &TfrmCommon::Make<TProbeForm>)

// A form with a short caption of its own.
class TShortForm : public TfrmCommon {
 public:
  using TfrmCommon::TfrmCommon;
  std::string ShortCaption() const override { return "Kurz"; }
};

TEST(qelFCommonTest, CreationEventRunsOnceAfterTheConstructors) {
  std::unique_ptr<TfrmCommon> form = TProbeForm::StaticClassInfo()->Create(nullptr);
  auto* probe = static_cast<TProbeForm*>(form.get());
  EXPECT_EQ(probe->InitCount, 1);
  EXPECT_TRUE(probe->ConstructedBeforeInit);
  probe->AfterConstruction();
  EXPECT_EQ(probe->InitCount, 1);
  EXPECT_EQ(probe->ClassName(), "TProbeForm");
  EXPECT_TRUE(probe->ClassType()->InheritsFrom(TfrmCommon::StaticClassInfo()));
  // Its action is in alMain and works in the form's window.
  ASSERT_EQ(probe->alMain().size(), 1u);
  EXPECT_EQ(probe->alMain()[0], probe->Extra);
  EXPECT_TRUE(probe->actions().contains(probe->Extra));
  EXPECT_EQ(probe->Extra->toolTip(), "Ein Hinweis");
}

TEST(qelFCommonTest, CaptionAndShortCaption) {
  auto plain = TfrmCommon::Create<TfrmCommon>();
  EXPECT_EQ(plain->Caption(), "frmCommon");
  plain->SetCaption("Übersicht");
  EXPECT_EQ(plain->ShortCaption(), "Übersicht");
  auto shortForm = TfrmCommon::Create<TShortForm>();
  shortForm->SetCaption("Ein langer Titel");
  EXPECT_EQ(shortForm->ShortCaption(), "Kurz");
}

TEST(qelFCommonTest, DisplayInContainerEmbedsTheFormFillingItsParent) {
  QWidget parent;
  parent.resize(300, 200);
  // A child's isVisible() is true only while its ancestors are shown too, so the parent must be
  // shown first.
  parent.show();
  auto form = TfrmCommon::Create<TProbeForm>(&parent);
  EXPECT_TRUE(form->isWindow());  // owned by parent, but a window of its own until embedded
  form->DisplayInContainer(&parent);
  // Applies the layout now, not on a later turn of the event loop, so the geometry can be compared
  // at once: the form must sit at 0, 0 and measure 300 x 200.
  parent.layout()->activate();
  EXPECT_FALSE(form->isWindow());
  EXPECT_EQ(form->parentWidget(), &parent);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->geometry(), parent.rect());
  parent.resize(400, 250);
  parent.layout()->activate();
  EXPECT_EQ(form->geometry(), parent.rect());
}

TEST(qelFCommonTest, ASPIsTheRegisteredProvider) {
  auto form = TfrmCommon::Create<TfrmCommon>();
  // The form exists before the provider changes, so this also shows that ASP() follows the
  // registration and keeps nothing from construction.
  RegisterAppServiceProvider(nullptr);
  EXPECT_EQ(form->ASP(), nullptr);
  RegisterAppServiceProvider(std::make_unique<TqelAppServiceProvider>());
  EXPECT_EQ(form->ASP(), AppServiceProvider());
  EXPECT_NE(form->ASP(), nullptr);
  RegisterAppServiceProvider(nullptr);
}

TEST(qelFCommonTest, ShowModalReturnsTheResultAndGivesTheFormBack) {
  QWidget owner;
  auto form = TfrmCommon::Create<TProbeForm>(&owner);
  form->resize(320, 180);
  QPointer<QWidget> shownIn;
  bool wasShown = false;
  // ShowModal blocks, so the checks are queued beforehand and run in its event loop;
  // SetModalResult(7) is what lets it return.
  QTimer::singleShot(0, [&] {
    shownIn = QApplication::activeModalWidget();
    // Kept apart from shownIn, which is null at the end both when the window was destroyed and
    // when none ever appeared.
    wasShown = shownIn != nullptr;
    EXPECT_EQ(form->ModalWindow(), shownIn.data());
    EXPECT_TRUE(form->isVisible());
    form->SetModalResult(7);
  });
  EXPECT_EQ(form->ShowModal(), 7);
  EXPECT_TRUE(wasShown);
  EXPECT_TRUE(shownIn.isNull());  // the modal window is gone, the form lives on
  EXPECT_EQ(form->ModalWindow(), nullptr);
  EXPECT_EQ(form->parentWidget(), &owner);
  EXPECT_TRUE(form->isWindow());
  EXPECT_FALSE(form->isVisible());
  // Without a modal window a result does nothing.
  form->SetModalResult(1);
}

}  // namespace
