#include "forms/qelFCommonContainer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "forms/tests/qelFormsTestSupport.h"
#include "platform/rtl/Exception.h"

namespace {

// A plain hosted form that counts its creation event.
class TPlainForm : public TfrmCommon {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TPlainForm(QWidget* AOwner) : TfrmCommon(AOwner) { SetCaption("Einfach"); }
  int InitCount = 0;

 protected:
  void InitForm() override { ++InitCount; }
};
QEL_DEFINE_CLASS(TPlainForm, TfrmCommon, TfrmCommonClass, &TfrmCommon::Make<TPlainForm>)

// A form whose creation event fails.
class TFailingCreateForm : public TfrmCommon {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TFailingCreateForm(QWidget* AOwner) : TfrmCommon(AOwner) { SetCaption("Kaputt"); }

 protected:
  void FormCreate() override {
    TfrmCommon::FormCreate();
    throw Exception("Erstellen fehlgeschlagen");
  }
};
QEL_DEFINE_CLASS(TFailingCreateForm, TfrmCommon, TfrmCommonClass,
                 &TfrmCommon::Make<TFailingCreateForm>)

// A form whose constructor fails.
class TFailingConstructorForm : public TfrmCommon {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TFailingConstructorForm(QWidget* AOwner) : TfrmCommon(AOwner) {
    throw Exception("Konstruktor fehlgeschlagen");
  }
};
QEL_DEFINE_CLASS(TFailingConstructorForm, TfrmCommon, TfrmCommonClass,
                 &TfrmCommon::Make<TFailingConstructorForm>)

// The container with its internal steps opened for the tests.
class TTestContainer : public TfrmCommonContainer {
 public:
  using TfrmCommonContainer::ShowContainerForm;
  using TfrmCommonContainer::TfrmCommonContainer;
  std::vector<TfrmCommon*> Activated;

 protected:
  void FormActivated(TfrmCommon* AForm) override { Activated.push_back(AForm); }
};

class qelFCommonContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Container = TfrmCommon::Create<TTestContainer>();
    Container->resize(640, 400);
    Container->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Container.get()));
  }
  // Adds n sample lists ("Liste 1" ...); only the one at AActivate (0-based) is activated.
  std::vector<TSampleList*> AddLists(int n, int AActivate) {
    std::vector<TSampleList*> lists;
    for (int i = 0; i < n; ++i) {
      auto* list = static_cast<TSampleList*>(
          Container->AddForm(*TSampleList::StaticClassInfo(), i == AActivate));
      lists.push_back(list);
    }
    return lists;
  }
  // Clicks the tab of page AIndex, as the user does.
  void ClickTab(int AIndex) {
    QTabBar* bar = Container->pgcMain->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(AIndex).center());
  }
  // Opens the pages' pop-up menu over the current tab and chooses the item with AMnemonic.
  void ChooseFromPagesMenu(Qt::Key AMnemonic) {
    QTabBar* bar = Container->pgcMain->tabBar();
    const QPoint pos = bar->count() > 0 ? bar->tabRect(bar->currentIndex()).center() : QPoint(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, bar->mapToGlobal(pos));
    QApplication::sendEvent(bar, &event);
    ASSERT_TRUE(Container->mnuPopPages->isVisible());
    QTest::keyClick(Container->mnuPopPages, AMnemonic);
    EXPECT_FALSE(Container->mnuPopPages->isVisible());
  }
  // The captions of the pages in their order.
  std::vector<std::string> PageCaptions() const {
    std::vector<std::string> r;
    for (int i = 0; i < Container->pgcMain->count(); ++i)
      r.push_back(Container->pgcMain->tabText(i).toStdString());
    return r;
  }
  std::unique_ptr<TTestContainer> Container;
  TErrorRecorder Errors;
};

TEST_F(qelFCommonContainerTest, OnlyTheActivatedOfFiveListsIsFocusedAndLoaded) {
  std::vector<TSampleList*> lists = AddLists(5, 3);
  ASSERT_EQ(Container->pgcMain->count(), 5);
  EXPECT_EQ(Container->pgcMain->currentIndex(), 3);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lists[static_cast<size_t>(i)]->RefreshCount, i == 3 ? 1 : 0);
    EXPECT_EQ(lists[static_cast<size_t>(i)]->Grid()->NodeCount(), i == 3 ? 3 : 0);
  }
  EXPECT_EQ(QApplication::focusWidget(), lists[3]->Grid());
  EXPECT_EQ(lists[3]->PKValue().AsInteger(), 1);
  EXPECT_EQ(Container->Activated, std::vector<TfrmCommon*>{lists[3]});
  // The records follow the order of adding.
  ASSERT_EQ(Container->FormList().size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Container->FormList()[i]->Form(), lists[i]);
  EXPECT_TRUE(Errors.Messages().empty());
}

TEST_F(qelFCommonContainerTest, EveryUserChangeOfPageReloadsItsList) {
  std::vector<TSampleList*> lists = AddLists(3, 0);
  ClickTab(2);
  EXPECT_EQ(Container->pgcMain->currentIndex(), 2);
  EXPECT_EQ(lists[2]->RefreshCount, 1);
  EXPECT_EQ(QApplication::focusWidget(), lists[2]->Grid());
  ClickTab(0);
  EXPECT_EQ(lists[0]->RefreshCount, 2);  // loaded before, loaded again
  // The keyboard on the tab bar changes pages as well.
  Container->pgcMain->tabBar()->setFocus();
  QTest::keyClick(Container->pgcMain->tabBar(), Qt::Key_Right);
  EXPECT_EQ(Container->pgcMain->currentIndex(), 1);
  EXPECT_EQ(lists[1]->RefreshCount, 1);
  EXPECT_EQ(lists[2]->RefreshCount, 1);
  EXPECT_EQ(Container->Activated,
            (std::vector<TfrmCommon*>{lists[0], lists[2], lists[0], lists[1]}));
}

TEST_F(qelFCommonContainerTest, ActivateFormAndContainerOnlyForWhatTheContainerHosts) {
  std::vector<TSampleList*> lists = AddLists(3, 0);
  auto stranger = TfrmCommon::Create<TSampleList>();
  QWidget strangerPage;
  Container->ActivateForm(stranger.get());
  Container->ActivateContainer(&strangerPage);
  Container->ActivateForm(nullptr);
  EXPECT_EQ(Container->pgcMain->currentIndex(), 0);
  EXPECT_EQ(stranger->RefreshCount, 0);

  Container->ActivateForm(lists[2]);
  EXPECT_EQ(Container->pgcMain->currentIndex(), 2);
  EXPECT_EQ(lists[2]->RefreshCount, 1);
  Container->ActivateContainer(Container->pgcMain->widget(1));
  EXPECT_EQ(Container->pgcMain->currentIndex(), 1);
  EXPECT_EQ(lists[1]->RefreshCount, 1);
  EXPECT_FALSE(Container->ShowContainerForm(nullptr));
}

TEST_F(qelFCommonContainerTest, PageCaptionIsTheShortCaptionWhenAdded) {
  TfrmCommon* plain = Container->AddForm(*TPlainForm::StaticClassInfo(), false);
  EXPECT_EQ(PageCaptions(), std::vector<std::string>{"Einfach"});
  plain->SetCaption("Umbenannt");
  EXPECT_EQ(PageCaptions(), std::vector<std::string>{"Einfach"});
  // The creation event ran once, after the constructors.
  EXPECT_EQ(static_cast<TPlainForm*>(plain)->InitCount, 1);
  // Embedded: a child of its page, filling it.
  EXPECT_FALSE(plain->isWindow());
  EXPECT_EQ(plain->parentWidget(), Container->pgcMain->widget(0));
}

TEST_F(qelFCommonContainerTest, PopupMenuMovesPagesAndKeepsTheRecords) {
  std::vector<TSampleList*> lists = AddLists(3, 0);
  for (int i = 0; i < 3; ++i) lists[static_cast<size_t>(i)]->SetCaption("L" + std::to_string(i));
  // Captions were taken when the pages were added; rename them to follow the moves.
  for (int i = 0; i < 3; ++i)
    Container->pgcMain->setTabText(i, QString::fromStdString("L" + std::to_string(i)));
  const std::vector<QString> items = {"&Links", "&Rechts", "", "&Schließen"};
  ASSERT_EQ(Container->mnuPopPages->actions().size(), 4);
  for (size_t i = 0; i < items.size(); ++i) {
    QAction* item = Container->mnuPopPages->actions()[static_cast<int>(i)];
    EXPECT_EQ(item->isSeparator(), items[i].isEmpty());
    if (!item->isSeparator()) {
      EXPECT_EQ(item->text(), items[i]);
    }
  }

  struct Case {
    Qt::Key Mnemonic;
    std::vector<std::string> Pages;
    int Current;
  };
  const Case cases[] = {
      {Qt::Key_L, {"L0", "L1", "L2"}, 0},  // the first page does not move left
      {Qt::Key_R, {"L1", "L0", "L2"}, 1}, {Qt::Key_R, {"L1", "L2", "L0"}, 2},
      {Qt::Key_R, {"L1", "L2", "L0"}, 2},  // nor the last right
      {Qt::Key_L, {"L1", "L0", "L2"}, 1},
  };
  for (const Case& c : cases) {
    ChooseFromPagesMenu(c.Mnemonic);
    EXPECT_EQ(PageCaptions(), c.Pages);
    EXPECT_EQ(Container->pgcMain->currentIndex(), c.Current);
    EXPECT_EQ(Container->pgcMain->currentWidget()->isAncestorOf(lists[0]), true);
  }
  // Moves are no activation, and the records keep the order of adding.
  EXPECT_EQ(lists[0]->RefreshCount, 1);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Container->FormList()[i]->Form(), lists[i]);
}

TEST_F(qelFCommonContainerTest, ClosedPagesAreFreedWithoutActivationAndNeverFoundAgain) {
  std::vector<TSampleList*> lists = AddLists(3, 1);
  QPointer<TSampleList> closedForm(lists[1]);
  QPointer<QWidget> closedPage(Container->pgcMain->widget(1));
  ChooseFromPagesMenu(Qt::Key_S);
  EXPECT_TRUE(closedForm.isNull());
  EXPECT_TRUE(closedPage.isNull());
  ASSERT_EQ(Container->pgcMain->count(), 2);
  // The page now in front is neither reloaded nor activated.
  EXPECT_EQ(lists[0]->RefreshCount + lists[2]->RefreshCount, 0);
  EXPECT_EQ(Container->Activated, std::vector<TfrmCommon*>{lists[1]});
  EXPECT_EQ(Container->FindByForm(lists[0])->Form(), lists[0]);
  EXPECT_EQ(Container->FindByContainer(Container->pgcMain->widget(1))->Form(), lists[2]);

  // A new form may live where the closed one did; only its own record finds it.
  TfrmCommon* added = Container->AddForm(*TSampleList::StaticClassInfo(), false);
  TqelContainerForm* record = Container->FindByForm(added);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record, Container->FormList().back().get());
  EXPECT_EQ(Container->FindByContainer(Container->pgcMain->widget(2)), record);
  EXPECT_EQ(Container->FindByForm(nullptr), nullptr);
  EXPECT_EQ(Container->FindByContainer(nullptr), nullptr);

  // Closing every page leaves none; then the page actions do nothing.
  for (int i = 0; i < 3; ++i) ChooseFromPagesMenu(Qt::Key_S);
  EXPECT_EQ(Container->pgcMain->count(), 0);
  ChooseFromPagesMenu(Qt::Key_L);
  ChooseFromPagesMenu(Qt::Key_R);
  ChooseFromPagesMenu(Qt::Key_S);
  EXPECT_EQ(Container->pgcMain->count(), 0);
  EXPECT_TRUE(Errors.Messages().empty());
}

TEST_F(qelFCommonContainerTest, CreationErrorsAreShownOrPropagated) {
  // A failing creation event is shown; the form is hosted all the same.
  TfrmCommon* failed = Container->AddForm(*TFailingCreateForm::StaticClassInfo(), true);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(Errors.Messages(), std::vector<std::string>{"Erstellen fehlgeschlagen"});
  EXPECT_EQ(Container->FindByForm(failed)->Form(), failed);
  EXPECT_EQ(PageCaptions(), std::vector<std::string>{"Kaputt"});
  // A failing constructor reaches the caller; its page stays, empty, and has no record.
  try {
    Container->AddForm(*TFailingConstructorForm::StaticClassInfo(), true);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Konstruktor fehlgeschlagen");
  }
  EXPECT_EQ(Container->pgcMain->count(), 2);
  EXPECT_EQ(Container->FormList().size(), 1u);
  EXPECT_EQ(Container->FindByContainer(Container->pgcMain->widget(1)), nullptr);
}

TEST_F(qelFCommonContainerTest, ReloadErrorOnAUserChangeIsShownAfterTheSwitch) {
  std::vector<TSampleList*> lists = AddLists(2, 0);
  lists[1]->BeforeFill = [](TqelMemTable&) { throw Exception("Datenbank nicht erreichbar"); };
  ClickTab(1);
  EXPECT_EQ(Container->pgcMain->currentIndex(), 1);
  EXPECT_EQ(Errors.Messages(), std::vector<std::string>{"Datenbank nicht erreichbar"});
  // Programmatic activation lets the error reach the caller.
  Container->ActivateForm(lists[0]);
  EXPECT_THROW(Container->ActivateForm(lists[1]), Exception);
  EXPECT_EQ(Container->pgcMain->currentIndex(), 1);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A container with a loaded list page, as a person sees it (saved for a look).
TEST_F(qelFCommonContainerTest, ScreenshotOfAListPage) {
  std::vector<TSampleList*> lists = AddLists(2, -1);
  lists[0]->SetCaption("Zweite");
  std::vector<int> ids;
  for (int i = 1; i <= 40; ++i) ids.push_back(i);
  lists[1]->Ids = ids;
  lists[1]->pnlTitle->show();
  Container->ActivateForm(lists[0]);
  Container->ActivateForm(lists[1]);
  lists[1]->SetPKValue(Variant(7));
  QApplication::processEvents();
  const QImage shot = Container->grab().toImage();
  EXPECT_EQ(shot.size(), Container->size() * shot.devicePixelRatio());
  EXPECT_TRUE(shot.save("qelFCommonContainerScreenshot.png"));
}

}  // namespace
