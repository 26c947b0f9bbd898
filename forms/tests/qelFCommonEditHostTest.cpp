/*
 * Checks edit hosts, edit forms, an editing list, the common dialog and the error display by
 * running them with real modal windows. A modal call blocks its caller, so each test queues its
 * click or key press on a timer first and makes the call afterwards; the nested event loop then
 * runs the queued step, which closes the window. The recording form logs its preparation steps,
 * the saving host supplies a known key on OK, and the list ties both together so that focus,
 * refresh and lifetime can be followed from outside.
 */
#include "forms/qelFCommonEditHost.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "forms/qelFCommonDialog.h"
#include "forms/qelFCommonEdit.h"
#include "forms/tests/qelFormsTestSupport.h"
#include "foundation/qelExceptions.h"

namespace {

// Runs AStep on the modal window as soon as the event loop of a modal show runs.
void WhenModal(std::function<void(QWidget*)> AStep) {
  // AStep is captured by value because the timer fires after WhenModal has returned. What AStep
  // itself captures by reference must live until the modal call ends.
  QTimer::singleShot(0, [AStep] {
    QWidget* window = QApplication::activeModalWidget();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    AStep(window);
  });
}

// Clicks the modal window's button captioned ACaption.
void ClickButton(QWidget* AWindow, const QString& ACaption) {
  // Returning from inside the loop clicks the first match and no other; the failure below is
  // reached when no caption matched.
  for (QPushButton* button : AWindow->findChildren<QPushButton*>())
    if (button->text() == ACaption) return QTest::mouseClick(button, Qt::LeftButton);
  ADD_FAILURE() << "no button " << ACaption.toStdString();
}

// An edit form that records its preparation steps and can fail in one of them.
class TRecordingEdit : public TqelFrmCommonEdit {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  using TqelFrmCommonEdit::TqelFrmCommonEdit;
  std::string Steps;
  std::string FailAt;  // the step that raises, "" for none
  Variant KeyAtStart;
  // Set by a test to make every new instance fail in that step.
  static inline std::string NextFailAt;

 protected:
  // The name is logged before the throw, so a failing step still appears in Steps: FailAt "2"
  // leaves "1 2 " and then raises.
  void Step(const char* AName) {
    Steps += std::string(AName) + " ";
    if (FailAt == AName) throw Exception(std::string("Schritt ") + AName + " fehlgeschlagen");
  }
  // Overwrites FailAt, so a test that picks the failing step of one instance must set it after
  // this has run, that is, after Create.
  void InitForm() override { FailAt = NextFailAt; }
  void PrepareStep1() override {
    // Taken in the first step, so it shows the key the form had before any other preparation ran.
    KeyAtStart = FPKValue;
    Step("1");
  }
  void PrepareStep2() override { Step("2"); }
  void PrepareStep3() override { Step("3"); }
  void PrepareStep4() override { Step("4"); }
  void PrepareStep5() override { Step("5"); }
  void PrepareStep6() override { Step("6"); }
  void PrepareStep7() override { Step("7"); }
  void PrepareStep8() override { Step("8"); }
  void PrepareStep9() override { Step("9"); }
  void PrepareFailed() override { Steps += "Failed "; }
};
QEL_DEFINE_CLASS(TRecordingEdit, TqelFrmCommonEdit, TfrmCommonClass,
                 &TfrmCommon::Make<TRecordingEdit>)

// An edit host whose OK stores the key of the row it "saved" (3).
class TSavingHost : public TqelFrmCommonEditHost {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TSavingHost(QWidget* AOwner) : TqelFrmCommonEditHost(AOwner) {
    connect(actOK, &QAction::triggered, this, [this] { SetPKValue(Variant(3)); });
  }
};
QEL_DEFINE_CLASS(TSavingHost, TqelFrmCommonEditHost, TfrmCommonClass,
                 &TfrmCommon::Make<TSavingHost>)

// A sample list that edits with the classes above.
class TEditableList : public TSampleList {
 public:
  using TSampleList::TSampleList;
  // Both are QPointers, which turn null when their widget is destroyed; the list test relies on
  // this to see that host and form are gone.
  QPointer<TqelFrmCommonEdit> LastEditForm;
  QPointer<QWidget> LastHost;

 protected:
  const TfrmCommonClass* GetEditHostClass() override { return TSavingHost::StaticClassInfo(); }
  const TfrmCommonClass* GetEditFormClass() override { return TRecordingEdit::StaticClassInfo(); }
  void PrepareEditForm(TqelFrmCommonEdit* AEditForm) override {
    LastEditForm = AEditForm;
    // Cleared first because the loop stops as soon as LastHost is set; a host kept from an earlier
    // edit would end the search at once.
    LastHost = nullptr;
    for (QWidget* w = AEditForm; w && !LastHost; w = w->parentWidget())
      LastHost = qobject_cast<TqelFrmCommonEditHost*>(w);
  }
};

// Runs AStep and returns the message of its EqelException, after checking that ARaiser raised it.
// Other exception types pass through to the test, and "no error" makes a missing exception show up
// as a text mismatch.
std::string EqelMessage(const std::function<void()>& AStep, const void* ARaiser) {
  try {
    AStep();
  } catch (const EqelException& e) {
    EXPECT_EQ(e.RaisingObject(), ARaiser);
    return e.Message();
  }
  return "no error";
}

TEST(qelFCommonEditHostTest, SetFrmEditClassErrors) {
  auto host = TfrmCommon::Create<TqelFrmCommonEditHost>();
  const std::string wrongClass =
      "EditHost.SetFrmEditClass(): die Klasse für das Bearbeitungsformular muss eine Ableitung "
      "von TqelFrmCommonEdit sein";
  EXPECT_EQ(EqelMessage([&] { host->SetFrmEditClass(nullptr); }, host.get()), wrongClass);
  // TfrmCommon is a registered form class but no edit form, so it is refused just like null.
  EXPECT_EQ(EqelMessage([&] { host->SetFrmEditClass(TfrmCommon::StaticClassInfo()); }, host.get()),
            wrongClass);
  EXPECT_EQ(host->FrmEdit(), nullptr);

  TqelFrmCommonEdit* first = host->SetFrmEditClass(TRecordingEdit::StaticClassInfo());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(host->FrmEdit(), first);
  // The form is embedded in the host, not a window of its own.
  EXPECT_FALSE(first->isWindow());
  EXPECT_TRUE(host->isAncestorOf(first));
  EXPECT_EQ(
      EqelMessage([&] { host->SetFrmEditClass(TRecordingEdit::StaticClassInfo()); }, host.get()),
      "EditHost.SetFrmEditClass(): es gibt bereits ein Bearbeitungsfenster, die Klasse "
      "kann nicht zugewiesen werden");
  EXPECT_EQ(host->FrmEdit(), first);
  // The refused second call must leave no extra form behind as a child of the host.
  EXPECT_EQ(host->findChildren<TRecordingEdit*>().size(), 1);
}

TEST(qelFCommonEditHostTest, ActionsWithoutEditFormFail) {
  auto host = TfrmCommon::Create<TqelFrmCommonEditHost>();
  const std::string message =
      "EditHost.ActionEdit(): die Klasse für das Bearbeitungsformular wurde nicht eingetragen";
  // The three actions share one message, which names ActionEdit whichever of them was called.
  EXPECT_EQ(EqelMessage([&] { host->ActionBrowse(); }, host.get()), message);
  EXPECT_EQ(EqelMessage([&] { host->ActionEdit(); }, host.get()), message);
  EXPECT_EQ(EqelMessage([&] { host->ActionNew(); }, host.get()), message);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(qelFCommonEditHostTest, ActionsStartTheEditFormAndShowTheHostModally) {
  struct Case {
    const char* Name;
    void (TqelFrmCommonEditHost::*Action)();
    TqelEditMode Mode;
    bool KeyPassed;
  };
  const Case cases[] = {
      {"browse", &TqelFrmCommonEditHost::ActionBrowse, TqelEditMode::emBrowse, true},
      {"edit", &TqelFrmCommonEditHost::ActionEdit, TqelEditMode::emEdit, true},
      {"new", &TqelFrmCommonEditHost::ActionNew, TqelEditMode::emNew, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto host = TfrmCommon::Create<TqelFrmCommonEditHost>();
    auto* edit =
        static_cast<TRecordingEdit*>(host->SetFrmEditClass(TRecordingEdit::StaticClassInfo()));
    host->SetPKValue(Variant(5));
    bool shown = false;
    // Has to be queued before the action, which returns only once the host is closed. That also
    // keeps the captured locals alive while the step runs.
    WhenModal([&](QWidget* AWindow) {
      shown = AWindow->isAncestorOf(edit) && edit->isVisible();
      ClickButton(AWindow, "OK");
    });
    (host.get()->*c.Action)();
    EXPECT_TRUE(shown);
    EXPECT_EQ(edit->EditMode(), c.Mode);
    EXPECT_EQ(edit->Steps, "1 2 3 4 5 6 7 8 9 ");
    // The host holds key 5 in each case, but a new record must start without it.
    if (c.KeyPassed) {
      EXPECT_EQ(edit->KeyAtStart.AsInteger(), 5);
    } else {
      EXPECT_TRUE(edit->KeyAtStart.IsEmpty());
    }
    // The host is its own form again, hidden, with its edit form.
    EXPECT_EQ(host->ModalWindow(), nullptr);
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(host->FrmEdit(), edit);
  }
}

TEST(qelFCommonEditHostTest, PrepareFormRunsItsStepsInOrderAndUndoesFailures) {
  struct Case {
    const char* FailAt;
    const char* Steps;
  };
  const Case cases[] = {
      {"", "1 2 3 4 5 6 7 8 9 "},
      {"5", "1 2 3 4 5 Failed "},
      {"9", "1 2 3 4 5 6 7 8 9 Failed "},
      {"2", "1 2 Failed "},
      {"1", "1 "},  // the first step is not guarded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FailAt);
    auto edit = TfrmCommon::Create<TRecordingEdit>();
    // Set between Create and StartEdit: InitForm has already run, and the steps have not.
    edit->FailAt = c.FailAt;
    if (*c.FailAt) {
      EXPECT_THROW(edit->StartEdit(), Exception);
    } else {
      edit->StartEdit();
    }
    EXPECT_EQ(edit->Steps, c.Steps);
    // Checked after success and failure alike, since an override cursor left set would stay in
    // force for the whole application.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

TEST(qelFCommonEditHostTest, ListEditsThroughTheHostAndFocusesItsKey) {
  auto list = TfrmCommon::Create<TEditableList>();
  list->show();
  list->ActionRefresh();
  list->SetPKValue(Variant(2));
  // Later counts are compared with this one, so it doesn't matter how many refreshes the setup
  // took.
  const int refreshes = list->RefreshCount;

  // Edit: the edit form gets the focused row's key; the host's key (3 after OK) is focused.
  WhenModal([](QWidget* AWindow) { ClickButton(AWindow, "OK"); });
  list->ActionEdit(TqelEditMode::emEdit);
  ASSERT_TRUE(list->LastEditForm.isNull());  // freed with the host
  EXPECT_TRUE(list->LastHost.isNull());
  EXPECT_EQ(list->RefreshCount, refreshes + 1);
  // The focus moved from key 2 to the 3 that TSavingHost set on OK.
  EXPECT_EQ(list->PKValue().AsInteger(), 3);

  // Cancel wrote nothing: no refresh, the row stays focused.
  list->SetPKValue(Variant(1));
  WhenModal([](QWidget* AWindow) { ClickButton(AWindow, "Abbruch"); });
  // Goes through the action this time, where the first edit called the method directly.
  list->actEdit->trigger();
  EXPECT_EQ(list->RefreshCount, refreshes + 1);
  EXPECT_EQ(list->PKValue().AsInteger(), 1);

  // A failing preparation reaches ActionEdit before anything is shown; no refresh follows.
  TRecordingEdit::NextFailAt = "4";
  bool shown = false;
  // WhenModal won't do here, as it reports a failure when no modal window is found, which is the
  // expected outcome. If a window does open, the click closes it so the test can't hang.
  QTimer::singleShot(0, [&] {
    // Only reached when a modal window runs its event loop, which it must not.
    if (QWidget* window = QApplication::activeModalWidget()) {
      shown = true;
      ClickButton(window, "Abbruch");
    }
  });
  try {
    list->ActionEdit(TqelEditMode::emBrowse);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Schritt 4 fehlgeschlagen");
  }
  // The setting is static and would make later instances fail too.
  TRecordingEdit::NextFailAt.clear();
  // Delivers the timer if it is still pending, because no modal loop ran it. This must happen
  // before shown is checked and goes out of scope, as the timer's step refers to it.
  QApplication::processEvents();
  EXPECT_FALSE(shown);
  EXPECT_TRUE(list->LastHost.isNull());
  EXPECT_EQ(list->RefreshCount, refreshes + 1);
  EXPECT_EQ(list->findChildren<TqelFrmCommonEditHost*>().size(), 0);
}

TEST(qelFCommonDialogTest, EscCancelsAndOKAccepts) {
  auto dialog = TfrmCommon::Create<TfrmCommonDialog>();
  int cancelled = 0;
  QObject::connect(dialog->actCancel, &QAction::triggered, [&] { ++cancelled; });
  WhenModal([](QWidget* AWindow) {
    QWidget* focused = AWindow->focusWidget();
    // The key goes to the focused widget, as a real press would, or to the window when nothing has
    // the focus.
    QTest::keyClick(focused ? focused : AWindow, Qt::Key_Escape);
  });
  EXPECT_EQ(dialog->ShowModal(), 0);
  EXPECT_EQ(cancelled, 1);

  WhenModal([](QWidget* AWindow) { ClickButton(AWindow, "OK"); });
  EXPECT_EQ(dialog->ShowModal(), 1);
  // The count stays at 1, so accepting with OK did not trigger the cancel action as well.
  EXPECT_EQ(cancelled, 1);
}

TEST(qelFCommonDialogTest, LayoutCaptionsAndIcon) {
  auto dialog = TfrmCommon::Create<TfrmCommonDialog>();
  EXPECT_EQ(dialog->Caption(), "frmCommonDialog");
  EXPECT_EQ(dialog->btnOK->text(), "OK");
  EXPECT_EQ(dialog->btnCancel->text(), "Abbruch");
  EXPECT_EQ(dialog->actCancel->shortcut(), QKeySequence(Qt::Key_Escape));
  EXPECT_EQ(dialog->lblDialogTitle->text(), "lblDialogTitle");
  EXPECT_TRUE(dialog->lblDialogTitle->font().bold());
  EXPECT_TRUE(dialog->lblDialogDescription->wordWrap());
  dialog->SetDialogTitle("Export");
  dialog->SetDialogDescription("Wählen Sie die Spalten.");
  EXPECT_EQ(dialog->lblDialogTitle->text(), "Export");
  EXPECT_EQ(dialog->lblDialogDescription->text(), "Wählen Sie die Spalten.");
  // Our own icon, from the library's resources.
  const QPixmap icon = dialog->imgMain->pixmap();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.size(), QSize(48, 48));
  // The check mark is blue: some pixels are clearly more blue than red.
  const QImage image = icon.toImage();
  int blue = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const QColor c = image.pixelColor(x, y);
      // A solid pixel of red 30 and blue 200 counts; white has blue 255 but also red 255 and does
      // not. More than 20 of the 48 * 48 = 2304 pixels must pass.
      if (c.alpha() > 200 && c.blue() > 150 && c.red() < 100) ++blue;
    }
  EXPECT_GT(blue, 20);
  // Title band above the content above the buttons; OK before Abbruch in the tab order.
  dialog->show();
  // QRect::bottom() is the last row inside the rectangle: a band of height 60 at y 0 ends at 59,
  // and the next one can start at 60.
  EXPECT_LT(dialog->pnlTop->geometry().bottom(), dialog->pnlMain->geometry().top() + 1);
  EXPECT_LT(dialog->pnlMain->geometry().bottom(), dialog->pnlBottom->geometry().top() + 1);
  // Mapped to the dialog so that both positions share one origin, whatever parent the buttons
  // have.
  EXPECT_LT(dialog->btnOK->mapTo(dialog.get(), QPoint()).x(),
            dialog->btnCancel->mapTo(dialog.get(), QPoint()).x());
  EXPECT_EQ(dialog->btnOK->nextInFocusChain(), dialog->btnCancel);
}

TEST(qelErrorDisplayTest, DefaultShowsAMessageBoxAndHandlersReplaceIt) {
  QString shownText;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shownText = box->text();
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    // Ends the box's event loop; without it ShowStandardError would not return.
    box->accept();
  });
  ShowStandardError(Exception("Verbindung verloren"));
  EXPECT_EQ(shownText, "Verbindung verloren");

  TErrorRecorder recorder;
  try {
    // An int is no std::exception and carries no message, so the general text "Unbekannter Fehler"
    // is expected.
    throw 42;
  } catch (...) {
    ShowCurrentException();
  }
  RunGuarded([] { throw EqelException("Falsch"); });
  // A step that raises nothing must add no message, which is why exactly two are expected.
  RunGuarded([] {});
  EXPECT_EQ(recorder.Messages(), (std::vector<std::string>{"Unbekannter Fehler", "Falsch"}));
}

}  // namespace
