// Editing in the demo: the object and inventory lists add, edit and delete rows through the
// edit host and their edit forms, driven with keys and mouse on the offscreen platform, on a
// fresh copy of the sample database per test. What the forms write is read back on a
// connection of the test's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appdb/qelAppServiceProviderDB.h"
#include "dataobject/tests/qelDOTestDatabase.h"
#include "forms/qelConflictDialog.h"
#include "forms/qelErrorDisplay.h"
#include "forms/qelFCommonEditHost.h"
#include "forms/qelVirtualTreeModel.h"
#include "forms/tests/qelFormsTestSupport.h"
#include "forms/tests/qelSampleProvider.h"
#include "foundation/qelVariant.h"
#include "showcase/FobjInventoryEdit.h"
#include "showcase/FobjInventoryList.h"
#include "showcase/FobjObjectEdit.h"
#include "showcase/FobjObjectList.h"

namespace {

namespace fs = std::filesystem;

// Calls AStep with the modal window of type T as soon as one is shown (looking again until one
// is, at most for a few seconds, so a window that never comes fails instead of hanging).
template <class T>
void WhenModal(std::function<void(T&)> AStep, int ATries = 500) {
  QTimer::singleShot(10, [AStep, ATries] {
    QWidget* window = QApplication::activeModalWidget();
    T* found = nullptr;
    if (window)
      found = qobject_cast<T*>(window) ? qobject_cast<T*>(window) : window->findChild<T*>();
    if (!found) {
      if (ATries > 0)
        WhenModal<T>(AStep, ATries - 1);
      else
        ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
      return;
    }
    // The offscreen platform does not activate a new window as a window manager does.
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
    QPointer<QWidget> guard = window;
    AStep(*found);
    // A step that failed before closing its window would leave the test waiting for ever.
    if (guard && guard->isVisible()) {
      ADD_FAILURE() << "the modal window is still open after the step";
      if (auto* dialog = qobject_cast<QDialog*>(guard.data())) dialog->reject();
    }
  });
}

// Runs AStep with the edit form of the modal host. The step closes the host with OK or
// Cancel.
void WhenEditFormShown(std::function<void(TfrmObjectEdit&)> AStep) {
  WhenModal<TfrmObjectEdit>(std::move(AStep));
}

// Answers the question box that comes next with AButton and records its question.
void WhenAsked(QMessageBox::StandardButton AButton, std::string* AQuestion) {
  WhenModal<QMessageBox>([AButton, AQuestion](QMessageBox& ABox) {
    *AQuestion = ABox.text().toStdString();
    ABox.button(AButton)->click();
  });
}

TqelFrmCommonEditHost& HostOf(TfrmObjectEdit& AForm) {
  return *static_cast<TqelFrmCommonEditHost*>(AForm.parentWidget()->parentWidget());
}

void ClickOK(TfrmObjectEdit& AForm) {
  QTest::mouseClick(HostOf(AForm).btnOK, Qt::LeftButton);
}

// Replaces the text of AEdit by typing ATyped, as a user does (select all, type).
void TypeInto(QWidget* AEdit, const QString& ATyped) {
  AEdit->setFocus();
  QTest::keyClick(AEdit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(AEdit, Qt::Key_Delete);
  TypeText(AEdit, ATyped);
}

// A double-click as the platform delivers it: press, release, double-click, release.
void DoubleClick(QWidget* AWidget, QPoint APos) {
  const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
  for (QEvent::Type type : types) {
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, APos, AWidget->mapToGlobal(APos), Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(AWidget, &event);
  }
}

void Choose(QComboBox* ACombo, const char* AText) {
  const int index = ACombo->findText(QString::fromUtf8(AText));
  ASSERT_GE(index, 0) << AText;
  ACombo->setCurrentIndex(index);
}

class scEditForms : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string database;
    RegisterSampleProvider(Folder, database, MainKeys);
    Check = NewFBConnection(database);
    Check->Open();
    FPrevious = SetErrorDisplayHandler(
        [this](const std::exception& AError) { Errors.emplace_back(AError.what()); });
  }
  void TearDown() override {
    SetErrorDisplayHandler(std::move(FPrevious));
    Check->Close();
    RegisterAppServiceProvider(nullptr);
  }

  // The list shown, loaded and active, its grid focused, as a user finds it.
  template <class T>
  std::unique_ptr<T> ShowList() {
    auto list = TfrmCommon::Create<T>();
    list->resize(900, 400);
    list->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(list.get()));
    list->ActionRefresh();
    list->WaitForLoad();
    FocusGrid(*list);
    return list;
  }
  // The list's window active again and its grid focused, as after a modal window closed on a
  // desktop (the offscreen platform does not give the activation back by itself).
  static void FocusGrid(TqelFrmCommonList& AList) {
    AList.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &AList; }));
    AList.Grid()->setFocus();
    EXPECT_TRUE(AList.Grid()->hasFocus());
  }
  // The first value of a select on the test's connection.
  Variant Value(const std::string& ASQL) {
    std::unique_ptr<TqelDALQuery> q = Check->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Open();
    return q->DataSet().Fields()[0]->AsVariant();
  }
  // A statement of the other user: run and committed on the test's connection.
  void Exec(const std::string& ASQL) {
    Check->TranStart();
    std::unique_ptr<TqelDALQuery> q = Check->DAOQueryCreate();
    q->SetSQL(ASQL);
    q->Execute();
    Check->TranCommit();
  }
  int Count(const std::string& ATableAndCondition) {
    return Value("select count(*) from " + ATableAndCondition).AsInteger();
  }
  // The whole object row as one text, to see that nothing of it changed.
  std::string ObjectRow(int AID) {
    return Value(
               "select ID_TYPE || '|' || NUMBER || '|' || NAME || '|' || "
               "coalesce(DESCRIPTION, '<null>') || '|' || coalesce(ID_VATTYPE, '<null>') from "
               "OBJ_OBJECT where ID = " +
               std::to_string(AID))
        .AsString();
  }
  int FirstObjectID() { return Value("select min(ID) from OBJ_OBJECT").AsInteger(); }

  // Further keys of the main connection, set before SetUp.
  std::string MainKeys;
  TqelTestFolder Folder;
  std::unique_ptr<TqelDALConnectionFB_IB> Check;
  std::vector<std::string> Errors;

 private:
  TqelErrorDisplayHandler FPrevious;
};

TEST_F(scEditForms, AddEditAndDeleteAnObjectKeepsUmlautsAndLineBreaksByteForByte) {
  auto list = ShowList<TfrmObjectList>();
  const int before = Count("OBJ_OBJECT");
  const std::string name = "Prüfgerät Größe XL – äöüß ÄÖÜ";
  const std::string description = "Erste Zeile: Maße\nZweite Zeile: Gewicht";

  // Insert opens an empty form; Return in an edit presses OK.
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    EXPECT_EQ(AForm.window()->windowTitle().toStdString(), "Objekt");
    EXPECT_EQ(QApplication::focusWidget(), AForm.cboType)
        << QApplication::focusWidget()->metaObject()->className();
    EXPECT_EQ(AForm.cboType->currentIndex(), -1);
    EXPECT_TRUE(AForm.edtName->text().isEmpty());
    Choose(AForm.cboType, "Dienstleistung");
    TypeInto(AForm.edtNumber, QStringLiteral("T-0001"));
    Choose(AForm.cboVATType, "Ermäßigter Steuersatz");
    TypeInto(AForm.memDescription, QStringLiteral("Erste Zeile: Maße"));
    QTest::keyClick(AForm.memDescription, Qt::Key_Return);  // a new line, not OK
    TypeText(AForm.memDescription, QStringLiteral("Zweite Zeile: Gewicht"));
    TypeInto(AForm.edtName, QString::fromStdString(name));
    QTest::keyClick(AForm.edtName, Qt::Key_Return);
  });
  QTest::keyClick(list->Grid(), Qt::Key_Insert);
  list->WaitForLoad();
  ASSERT_TRUE(Errors.empty()) << Errors.front();
  ASSERT_EQ(Count("OBJ_OBJECT"), before + 1);
  const int id = Value("select ID from OBJ_OBJECT where NUMBER = 'T-0001'").AsInteger();
  EXPECT_EQ(ObjectRow(id), "DL|T-0001|" + name + "|" + description + "|ERM");
  // The list shows the new row focused.
  EXPECT_EQ(list->PKValue().AsInteger(), id);

  // Double-click edits the row: the form shows it as stored; a changed name is written, the
  // unchanged description stays as it was.
  const std::string renamed = "Größenmaß\tÄÖÜ€";
  FocusGrid(*list);
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    EXPECT_EQ(AForm.edtName->text().toStdString(), name);
    EXPECT_EQ(AForm.memDescription->toPlainText().toStdString(), description);
    EXPECT_EQ(AForm.cboType->currentText().toStdString(), "Dienstleistung");
    EXPECT_EQ(AForm.cboVATType->currentText().toStdString(), "Ermäßigter Steuersatz");
    AForm.edtName->setText(QString::fromStdString(renamed));
    ClickOK(AForm);
  });
  const QModelIndex row = list->Grid()->Model().index(list->Grid()->FocusedNode(), 1);
  const QRect cell = list->Grid()->visualRect(row);
  DoubleClick(list->Grid()->viewport(), cell.center());
  list->WaitForLoad();
  ASSERT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(ObjectRow(id), "DL|T-0001|" + renamed + "|" + description + "|ERM");
  EXPECT_EQ(list->PKValue().AsInteger(), id);

  // Delete asks; "No" keeps the row, "Yes" deletes it.
  std::string question;
  FocusGrid(*list);
  WhenAsked(QMessageBox::No, &question);
  QTest::keyClick(list->Grid(), Qt::Key_Delete);
  list->WaitForLoad();
  EXPECT_EQ(question, "Den ausgewählten Datensatz löschen?");
  EXPECT_EQ(Count("OBJ_OBJECT where ID = " + std::to_string(id)), 1);
  FocusGrid(*list);
  WhenAsked(QMessageBox::Yes, &question);
  QTest::keyClick(list->Grid(), Qt::Key_Delete);
  list->WaitForLoad();
  EXPECT_EQ(Count("OBJ_OBJECT where ID = " + std::to_string(id)), 0);
  EXPECT_EQ(Count("OBJ_OBJECT"), before);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(scEditForms, NewInventoryObjectIsWrittenAsTwoRowsAndDeletedWithBoth) {
  auto list = ShowList<TfrmInventoryList>();
  const int objects = Count("OBJ_OBJECT"), inventory = Count("OBJ_INVENTORY");
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    EXPECT_EQ(AForm.window()->windowTitle().toStdString(), "Inventarobjekt");
    ASSERT_NE(AForm.edtSerialNumber, nullptr);
    // The data object's hook made it an inventory object.
    EXPECT_EQ(AForm.cboType->currentText().toStdString(), "Inventar");
    TypeInto(AForm.edtNumber, QStringLiteral("INV-T-01"));
    TypeInto(AForm.edtSerialNumber, QStringLiteral("SN-ÄÖÜ-42"));
    TypeInto(AForm.edtName, QStringLiteral("Bohrmaschine"));
    ClickOK(AForm);
  });
  QTest::keyClick(list->Grid(), Qt::Key_Insert);
  list->WaitForLoad();
  ASSERT_TRUE(Errors.empty()) << Errors.front();
  ASSERT_EQ(Count("OBJ_OBJECT"), objects + 1);
  ASSERT_EQ(Count("OBJ_INVENTORY"), inventory + 1);
  const int id = Value("select ID from OBJ_OBJECT where NUMBER = 'INV-T-01'").AsInteger();
  EXPECT_EQ(ObjectRow(id), "INV|INV-T-01|Bohrmaschine|<null>|<null>");
  EXPECT_EQ(
      Value("select NUMBER_SERIAL from OBJ_INVENTORY where ID = " + std::to_string(id)).AsString(),
      "SN-ÄÖÜ-42");
  EXPECT_EQ(list->PKValue().AsInteger(), id);

  // Return edits it: the serial number is shown and changed.
  FocusGrid(*list);
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    EXPECT_EQ(AForm.edtSerialNumber->text().toStdString(), "SN-ÄÖÜ-42");
    TypeInto(AForm.edtSerialNumber, QStringLiteral("SN-43"));
    ClickOK(AForm);
  });
  QTest::keyClick(list->Grid(), Qt::Key_Return);
  list->WaitForLoad();
  EXPECT_EQ(
      Value("select NUMBER_SERIAL from OBJ_INVENTORY where ID = " + std::to_string(id)).AsString(),
      "SN-43");

  std::string question;
  FocusGrid(*list);
  WhenAsked(QMessageBox::Yes, &question);
  QTest::keyClick(list->Grid(), Qt::Key_Delete);
  list->WaitForLoad();
  EXPECT_EQ(question, "Den ausgewählten Datensatz löschen?");
  EXPECT_EQ(Count("OBJ_OBJECT"), objects);
  EXPECT_EQ(Count("OBJ_INVENTORY"), inventory);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// The serial number may stay empty: the new inventory object is still written as both rows
// and stays in the inventory list.
TEST_F(scEditForms, NewInventoryObjectWithoutSerialNumberIsWrittenWhole) {
  auto list = ShowList<TfrmInventoryList>();
  const int objects = Count("OBJ_OBJECT"), inventory = Count("OBJ_INVENTORY");
  const int rows = list->Grid()->Model().rowCount();
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    ASSERT_NE(AForm.edtSerialNumber, nullptr);
    TypeInto(AForm.edtNumber, QStringLiteral("INV-T-02"));
    TypeInto(AForm.edtName, QStringLiteral("Leiter"));
    EXPECT_TRUE(AForm.edtSerialNumber->text().isEmpty());
    ClickOK(AForm);
  });
  QTest::keyClick(list->Grid(), Qt::Key_Insert);
  list->WaitForLoad();
  ASSERT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(Count("OBJ_OBJECT"), objects + 1);
  EXPECT_EQ(Count("OBJ_INVENTORY"), inventory + 1);
  const int id = Value("select ID from OBJ_OBJECT where NUMBER = 'INV-T-02'").AsInteger();
  EXPECT_EQ(ObjectRow(id), "INV|INV-T-02|Leiter|<null>|<null>");
  EXPECT_TRUE(
      Value("select NUMBER_SERIAL from OBJ_INVENTORY where ID = " + std::to_string(id)).IsNull());
  EXPECT_EQ(list->Grid()->Model().rowCount(), rows + 1);
  EXPECT_EQ(list->PKValue().AsInteger(), id);
}

// A value the database refuses: the error is shown, the form stays open with everything
// typed, nothing is left in the database; after the user corrects the value, OK writes the row
// once.
struct TRefusedCase {
  const char* Name;
  bool Inventory;
  bool New;                                      // a new row, else the first row edited
  std::function<void(TfrmObjectEdit&)> TypeBad;  // types the refused value
  std::function<void(TfrmObjectEdit&)> Correct;  // corrects it
  const char* ErrorPart;                         // part of the database's message
};

void PrintTo(const TRefusedCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class scEditFormsRefused : public scEditForms,
                           public ::testing::WithParamInterface<TRefusedCase> {};

const QString TooLong = QString(300, QChar(u'ä'));

TEST_P(scEditFormsRefused, ShowsTheErrorKeepsTheTypedValuesAndWritesOnceCorrected) {
  const TRefusedCase& c = GetParam();
  std::unique_ptr<TqelFrmCommonDOList> list;
  if (c.Inventory)
    list = ShowList<TfrmInventoryList>();
  else
    list = ShowList<TfrmObjectList>();
  const int objects = Count("OBJ_OBJECT"), inventory = Count("OBJ_INVENTORY");
  const Variant edited = list->PKValue();
  const std::string before = ObjectRow(edited.AsInteger());
  bool stayedOpen = false;
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    if (c.New) {
      Choose(AForm.cboType, "Material");
      TypeInto(AForm.edtNumber, QStringLiteral("T-NEU"));
      TypeInto(AForm.edtName, QStringLiteral("Schrauben M4 – Edelstahl"));
      if (AForm.edtSerialNumber) TypeInto(AForm.edtSerialNumber, QStringLiteral("S-1"));
    } else {
      TypeInto(AForm.edtName, QStringLiteral("Geändert: Größe"));
    }
    c.TypeBad(AForm);
    const QString number = AForm.edtNumber->text(), name = AForm.edtName->text(),
                  description = AForm.memDescription->toPlainText();
    ClickOK(AForm);
    QApplication::processEvents();
    EXPECT_EQ(Errors.size(), 1u);
    if (!Errors.empty()) {
      EXPECT_NE(Errors[0].find(c.ErrorPart), std::string::npos) << Errors[0];
    }
    stayedOpen = AForm.isVisible() && QApplication::activeModalWidget() == AForm.window();
    EXPECT_EQ(AForm.edtNumber->text(), number);
    EXPECT_EQ(AForm.edtName->text(), name);
    EXPECT_EQ(AForm.memDescription->toPlainText(), description);
    // Nothing of the refused post is in the database.
    EXPECT_EQ(Count("OBJ_OBJECT"), objects);
    EXPECT_EQ(Count("OBJ_INVENTORY"), inventory);
    EXPECT_EQ(ObjectRow(edited.AsInteger()), before);
    c.Correct(AForm);
    ClickOK(AForm);
  });
  list->ActionEdit(c.New ? TqelEditMode::emNew : TqelEditMode::emEdit);
  list->WaitForLoad();
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(Errors.size(), 1u);
  if (c.New) {
    EXPECT_EQ(Count("OBJ_OBJECT"), objects + 1);
    EXPECT_EQ(Count("OBJ_INVENTORY"), inventory + (c.Inventory ? 1 : 0));
    const int id = Value("select ID from OBJ_OBJECT where NUMBER = 'T-NEU'").AsInteger();
    EXPECT_EQ(list->PKValue().AsInteger(), id);
    EXPECT_EQ(Value("select NAME from OBJ_OBJECT where ID = " + std::to_string(id)).AsString(),
              "Schrauben M4 – Edelstahl");
  } else {
    EXPECT_EQ(Count("OBJ_OBJECT"), objects);
    EXPECT_EQ(Value("select NAME from OBJ_OBJECT where ID = " + edited.AsString()).AsString(),
              "Geändert: Größe");
    EXPECT_EQ(list->PKValue().AsInteger(), edited.AsInteger());
  }
}

void DuplicateNumber(TfrmObjectEdit& AForm) {
  // The number of another object: the unique constraint refuses it.
  TypeInto(AForm.edtNumber, QStringLiteral("A-10002"));
}
void TooLongDescription(TfrmObjectEdit& AForm) {
  TypeInto(AForm.memDescription, TooLong);
}
void NewNumber(TfrmObjectEdit& AForm) {
  TypeInto(AForm.edtNumber, QStringLiteral("T-NEU"));
}
void ShortDescription(TfrmObjectEdit& AForm) {
  TypeInto(AForm.memDescription, QStringLiteral("kurz"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, scEditFormsRefused,
    ::testing::Values(TRefusedCase{"NewObjectDuplicateNumber", false, true, DuplicateNumber,
                                   NewNumber, "UQ_OBJ_OBJECT_NUMBER"},
                      TRefusedCase{"NewObjectTooLongDescription", false, true, TooLongDescription,
                                   ShortDescription, "truncation"},
                      TRefusedCase{"EditedObjectDuplicateNumber", false, false, DuplicateNumber,
                                   [](TfrmObjectEdit& AForm) {
                                     TypeInto(AForm.edtNumber, QStringLiteral("T-EDIT"));
                                   },
                                   "UQ_OBJ_OBJECT_NUMBER"},
                      TRefusedCase{"NewInventoryDuplicateNumber", true, true, DuplicateNumber,
                                   NewNumber, "UQ_OBJ_OBJECT_NUMBER"},
                      TRefusedCase{"NewInventoryTooLongDescription", true, true, TooLongDescription,
                                   ShortDescription, "truncation"}),
    [](const ::testing::TestParamInfo<TRefusedCase>& AInfo) { return AInfo.param.Name; });

// The name's width (100 in the definition, varchar(100) in the database) counts characters:
// 100 emoji (U+1F600, two UTF-16 code units each) are typed, shown and written whole, a 101st
// typed or pasted is refused, and the row holds the 100 byte for byte.
TEST_F(scEditForms, NameHoldsItsWidthInCharactersBeyondThe16BitRange) {
  auto list = ShowList<TfrmObjectList>();
  const int id = list->PKValue().AsInteger();
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "\xF0\x9F\x98\x80";
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    TypeInto(AForm.edtName, emoji.repeated(99));
    TypeText(AForm.edtName, emoji + emoji);
    QGuiApplication::clipboard()->setText(emoji);
    QTest::keyClick(AForm.edtName, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(AForm.edtName->text().toStdString(), hundred);
    ClickOK(AForm);
  });
  list->ActionEdit(TqelEditMode::emEdit);
  list->WaitForLoad();
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(Value("select NAME from OBJ_OBJECT where ID = " + std::to_string(id)).AsString(),
            hundred);
  // Shown again whole.
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    EXPECT_EQ(AForm.edtName->text().toStdString(), hundred);
    QTest::keyClick(AForm.edtName, Qt::Key_Escape);
  });
  list->ActionEdit(TqelEditMode::emEdit);
  list->WaitForLoad();
}

TEST_F(scEditForms, CancelAndEscWriteNothing) {
  auto list = ShowList<TfrmObjectList>();
  const int objects = Count("OBJ_OBJECT");
  const int id = list->PKValue().AsInteger();
  const std::string row = ObjectRow(id);
  // A changed row, cancelled with the button.
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    TypeInto(AForm.edtName, QStringLiteral("verworfen"));
    Choose(AForm.cboType, "Lizenz");
    QTest::mouseClick(HostOf(AForm).btnCancel, Qt::LeftButton);
  });
  list->ActionEdit(TqelEditMode::emEdit);
  list->WaitForLoad();
  EXPECT_EQ(ObjectRow(id), row);
  EXPECT_EQ(list->PKValue().AsInteger(), id);
  // A new row, filled completely and left with Esc.
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    Choose(AForm.cboType, "Artikel");
    TypeInto(AForm.edtNumber, QStringLiteral("T-ESC"));
    TypeInto(AForm.edtName, QStringLiteral("verworfen"));
    QTest::keyClick(AForm.edtName, Qt::Key_Escape);
  });
  list->ActionEdit(TqelEditMode::emNew);
  list->WaitForLoad();
  EXPECT_EQ(Count("OBJ_OBJECT"), objects);
  // The list focuses the row it had before.
  EXPECT_EQ(list->PKValue().AsInteger(), id);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(scEditForms, BrowseShowsTheRowReadOnlyAndWritesNothing) {
  auto list = ShowList<TfrmInventoryList>();
  const int id = list->PKValue().AsInteger();
  const std::string row = ObjectRow(id);
  const Variant serial =
      Value("select NUMBER_SERIAL from OBJ_INVENTORY where ID = " + std::to_string(id));
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    for (QLineEdit* edit : {AForm.edtNumber, AForm.edtSerialNumber, AForm.edtName})
      EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(AForm.memDescription->isReadOnly());
    EXPECT_FALSE(AForm.cboType->isEnabled());
    EXPECT_FALSE(AForm.cboVATType->isEnabled());
    EXPECT_EQ(AForm.edtName->text().toStdString(),
              Value("select NAME from OBJ_OBJECT where ID = " + std::to_string(id)).AsString());
    // Typing does nothing; even a value put in by code is not written.
    TypeText(AForm.edtName, QStringLiteral("xyz"));
    AForm.edtNumber->setText(QStringLiteral("T-BROWSE"));
    AForm.memDescription->setPlainText(QStringLiteral("nicht schreiben"));
    ClickOK(AForm);
  });
  list->ActionEdit(TqelEditMode::emBrowse);
  list->WaitForLoad();
  EXPECT_EQ(ObjectRow(id), row);
  EXPECT_EQ(
      Value("select NUMBER_SERIAL from OBJ_INVENTORY where ID = " + std::to_string(id)).AsString(),
      serial.AsString());
  EXPECT_EQ(list->PKValue().AsInteger(), id);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(scEditForms, TabWalksTopToBottomAndKeysAreNotOffered) {
  for (bool inventory : {false, true}) {
    SCOPED_TRACE(inventory ? "inventory" : "objects");
    std::unique_ptr<TqelFrmCommonDOList> list;
    if (inventory)
      list = ShowList<TfrmInventoryList>();
    else
      list = ShowList<TfrmObjectList>();
    std::vector<QWidget*> visited, expected;
    WhenEditFormShown([&](TfrmObjectEdit& AForm) {
      expected = {AForm.cboType, AForm.edtNumber};
      if (AForm.edtSerialNumber) expected.push_back(AForm.edtSerialNumber);
      expected.insert(expected.end(), {AForm.edtName, AForm.cboVATType, AForm.memDescription,
                                       HostOf(AForm).btnOK, HostOf(AForm).btnCancel});
      for (std::size_t i = 0; i < expected.size(); ++i) {
        visited.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      }
      // The key is the database's (objects) or the object row's (inventory).
      EXPECT_EQ(AForm.ControlOf(AForm.srcMain()->PKName()), nullptr);
      EXPECT_EQ(AForm.ControlOf("Obj_ID"), nullptr);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    list->ActionEdit(TqelEditMode::emEdit);
    list->WaitForLoad();
    EXPECT_EQ(visited, expected);
  }
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// ---- another user changes or deletes the row while the edit window is open ----

using TTable = std::vector<std::vector<std::string>>;

TTable TableOf(const TqelConflictDialog& ADialog) {
  TTable table;
  for (int row = 0; row < ADialog.grdFields->rowCount(); ++row) {
    std::vector<std::string> cells;
    for (int column = 0; column < ADialog.grdFields->columnCount(); ++column)
      cells.push_back(ADialog.grdFields->item(row, column)->text().toStdString());
    table.push_back(cells);
  }
  return table;
}

// Answers the conflict window that comes next with AButton (its reload or cancel button) and
// records its table into ATable.
void WhenConflictAsked(QPushButton* TqelConflictDialog::*AButton, TTable* ATable,
                       const char* AScreenshot = nullptr) {
  WhenModal<TqelConflictDialog>([AButton, ATable, AScreenshot](TqelConflictDialog& ADialog) {
    EXPECT_EQ(ADialog.windowTitle().toStdString(), "Datensatz geändert");
    EXPECT_NE(ADialog.lblMessage->text().toStdString().find(
                  "Der Datensatz wurde inzwischen von einem anderen Benutzer geändert"),
              std::string::npos);
    *ATable = TableOf(ADialog);
    if (AScreenshot) ADialog.grab().save(QString::fromUtf8(AScreenshot));
    QTest::mouseClick(ADialog.*AButton, Qt::LeftButton);
  });
}

class scEditFormsConflict : public scEditForms {
 protected:
  // The update check as the demo's configuration has it; a row another user holds is told at
  // once instead of after a wait.
  scEditFormsConflict() { MainKeys = "UpdateCheck=True\nLockTimeout=0\n"; }
};

// The user of the edit window changes name, number and VAT type; meanwhile the other user
// (the test's connection) changes name, VAT type and description. OK tells of the two fields
// both changed, with the other user's values and the typed ones as the controls show them.
// "Abbrechen" saves nothing and keeps everything typed; OK again tells of the conflict again
// instead of overwriting the other user's change; "Neu laden" shows the other user's
// description and keeps what was typed; OK then writes the typed values over the other user's
// and keeps the description.
TEST_F(scEditFormsConflict, ChangedRowIsToldAndLoadedAgainKeepingWhatWasTyped) {
  auto list = ShowList<TfrmObjectList>();
  const int id = list->PKValue().AsInteger();
  const std::string where = " where ID = " + std::to_string(id);
  // A VAT type neither user chooses.
  Exec("update OBJ_OBJECT set ID_VATTYPE = 'REG'" + where);
  const std::string type = ObjectRow(id).substr(0, ObjectRow(id).find('|'));
  const std::string theirName = "Name des anderen – Größe";
  const std::string theirDescription = "Beschreibung des anderen\nzweite Zeile";
  const TTable told = {{"Bezeichnung", theirName, "Mein Name – Maß"},
                       {"USt-Typ", "Steuerfreie Umsätze", "Nullsteuersatz"}};
  bool stayedOpen = false;
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    TypeInto(AForm.edtName, QStringLiteral("Mein Name – Maß"));
    TypeInto(AForm.edtNumber, QStringLiteral("T-MEIN"));
    Choose(AForm.cboVATType, "Nullsteuersatz");
    Exec("update OBJ_OBJECT set NAME = '" + theirName + "', ID_VATTYPE = 'FREI', DESCRIPTION = '" +
         theirDescription + "'" + where);
    const std::string afterTheirs = ObjectRow(id);
    const QString description = AForm.memDescription->toPlainText();

    TTable table;
    WhenConflictAsked(&TqelConflictDialog::btnCancel, &table, "scConflictDialog.png");
    ClickOK(AForm);
    EXPECT_EQ(table, told);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(ObjectRow(id), afterTheirs);
    EXPECT_TRUE(AForm.isVisible() && QApplication::activeModalWidget() == AForm.window());
    EXPECT_EQ(AForm.edtName->text().toStdString(), "Mein Name – Maß");
    EXPECT_EQ(AForm.edtNumber->text().toStdString(), "T-MEIN");
    EXPECT_EQ(AForm.cboVATType->currentText().toStdString(), "Nullsteuersatz");
    EXPECT_EQ(AForm.memDescription->toPlainText(), description);

    // OK again: the same conflict, nothing written.
    table.clear();
    WhenConflictAsked(&TqelConflictDialog::btnReload, &table);
    ClickOK(AForm);
    EXPECT_EQ(table, told);
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(ObjectRow(id), afterTheirs);
    // Loaded again: the other user's description, what was typed stays.
    stayedOpen = AForm.isVisible() && QApplication::activeModalWidget() == AForm.window();
    EXPECT_EQ(AForm.memDescription->toPlainText().toStdString(), theirDescription);
    EXPECT_EQ(AForm.edtName->text().toStdString(), "Mein Name – Maß");
    EXPECT_EQ(AForm.edtNumber->text().toStdString(), "T-MEIN");
    EXPECT_EQ(AForm.cboVATType->currentText().toStdString(), "Nullsteuersatz");
    ClickOK(AForm);
  });
  list->ActionEdit(TqelEditMode::emEdit);
  list->WaitForLoad();
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_EQ(ObjectRow(id), type + "|T-MEIN|Mein Name – Maß|" + theirDescription + "|NST");
}

// Runs AStep (which presses OK), failing the test and closing a conflict window should one
// come up during it: the cases below expect none.
void WithoutConflictWindow(const std::function<void()>& AStep) {
  auto running = std::make_shared<bool>(true);
  QTimer::singleShot(0, [running] {
    auto* dialog = qobject_cast<TqelConflictDialog*>(QApplication::activeModalWidget());
    if (*running && dialog) {
      ADD_FAILURE() << "a conflict window was shown";
      dialog->reject();
    }
  });
  AStep();
  *running = false;
}

// The other user deleted the row: OK shows the error, offers no reload, writes nothing (no row
// comes back), and the window stays open with what was typed.
TEST_F(scEditFormsConflict, DeletedRowIsToldAsErrorAndNothingIsWritten) {
  auto list = ShowList<TfrmObjectList>();
  const std::string id = std::to_string(list->PKValue().AsInteger());
  const int objects = Count("OBJ_OBJECT");
  bool stayedOpen = false;
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    TypeInto(AForm.edtName, QStringLiteral("Mein Name"));
    Exec("delete from OBJ_INVENTORY where ID = " + id);
    Exec("delete from OBJ_OBJECT where ID = " + id);
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(attempt);
      WithoutConflictWindow([&] { ClickOK(AForm); });
      ASSERT_EQ(Errors.size(), static_cast<size_t>(attempt));
      EXPECT_NE(Errors.back().find("von einem anderen Benutzer gelöscht"), std::string::npos)
          << Errors.back();
      EXPECT_EQ(Count("OBJ_OBJECT"), objects - 1);
      EXPECT_EQ(Count("OBJ_OBJECT where NAME = 'Mein Name'"), 0);
      EXPECT_EQ(AForm.edtName->text().toStdString(), "Mein Name");
    }
    stayedOpen = AForm.isVisible() && QApplication::activeModalWidget() == AForm.window();
    QTest::mouseClick(HostOf(AForm).btnCancel, Qt::LeftButton);
  });
  list->ActionEdit(TqelEditMode::emEdit);
  list->WaitForLoad();
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(Count("OBJ_OBJECT"), objects - 1);
}

// The other user holds the row in an open transaction that changes the name: OK tells so as
// an error, writes nothing and keeps everything typed. Once the other user has committed, OK
// goes on from the row as it was loaded, so it tells of the changed name instead of writing
// over it.
TEST_F(scEditFormsConflict, RowHeldByAnotherUserIsToldAndTheNextOKFindsTheirChange) {
  auto list = ShowList<TfrmObjectList>();
  const int id = list->PKValue().AsInteger();
  const std::string where = " where ID = " + std::to_string(id);
  std::string afterTheirs;
  bool stayedOpen = false;
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    TypeInto(AForm.edtName, QStringLiteral("Mein Name"));
    Check->TranStart();
    std::unique_ptr<TqelDALQuery> q = Check->DAOQueryCreate();
    q->SetSQL("update OBJ_OBJECT set NAME = 'Name des anderen'" + where);
    q->Execute();
    WithoutConflictWindow([&] { ClickOK(AForm); });
    Check->TranCommit();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("gerade von einem anderen Benutzer"), std::string::npos) << Errors[0];
    EXPECT_EQ(AForm.edtName->text().toStdString(), "Mein Name");
    afterTheirs = ObjectRow(id);

    TTable table;
    WhenConflictAsked(&TqelConflictDialog::btnCancel, &table);
    ClickOK(AForm);
    EXPECT_EQ(table, (TTable{{"Bezeichnung", "Name des anderen", "Mein Name"}}));
    EXPECT_EQ(Errors.size(), 1u);
    stayedOpen = AForm.isVisible() && QApplication::activeModalWidget() == AForm.window();
    QTest::mouseClick(HostOf(AForm).btnCancel, Qt::LeftButton);
  });
  list->ActionEdit(TqelEditMode::emEdit);
  list->WaitForLoad();
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(ObjectRow(id), afterTheirs);
  EXPECT_NE(afterTheirs.find("|Name des anderen|"), std::string::npos) << afterTheirs;
}

// A save that fails for a reason of its own (a number another row has) loads the row again
// for the next OK. Meanwhile the other user changed the name typed here as well: the next OK
// tells of it instead of writing over it, asks again after "Abbrechen", and after "Neu laden"
// writes what was typed, keeping the other user's description.
TEST_F(scEditFormsConflict, ARowLoadedAgainAfterAFailedSaveStillTellsTheirChange) {
  auto list = ShowList<TfrmObjectList>();
  const int id = list->PKValue().AsInteger();
  const std::string where = " where ID = " + std::to_string(id);
  const std::string taken =
      Value("select min(NUMBER) from OBJ_OBJECT where ID <> " + std::to_string(id)).AsString();
  bool stayedOpen = false;
  WhenEditFormShown([&](TfrmObjectEdit& AForm) {
    TypeInto(AForm.edtName, QStringLiteral("Mein Name"));
    TypeInto(AForm.edtNumber, QString::fromStdString(taken));
    WithoutConflictWindow([&] { ClickOK(AForm); });
    ASSERT_EQ(Errors.size(), 1u);
    Exec("update OBJ_OBJECT set NAME = 'Name des anderen', DESCRIPTION = 'Text des anderen'" +
         where);
    const std::string afterTheirs = ObjectRow(id);
    TypeInto(AForm.edtNumber, QStringLiteral("T-FREI"));
    for (auto button : {&TqelConflictDialog::btnCancel, &TqelConflictDialog::btnReload}) {
      TTable table;
      WhenConflictAsked(button, &table);
      ClickOK(AForm);
      EXPECT_EQ(table, (TTable{{"Bezeichnung", "Name des anderen", "Mein Name"}}));
      EXPECT_EQ(Errors.size(), 1u);
      EXPECT_EQ(ObjectRow(id), afterTheirs);
      EXPECT_EQ(AForm.edtName->text().toStdString(), "Mein Name");
    }
    EXPECT_EQ(AForm.memDescription->toPlainText().toStdString(), "Text des anderen");
    WithoutConflictWindow([&] { ClickOK(AForm); });
    EXPECT_EQ(Errors.size(), 1u);
    stayedOpen = AForm.isVisible();
  });
  list->ActionEdit(TqelEditMode::emEdit);
  list->WaitForLoad();
  EXPECT_FALSE(stayedOpen);
  const std::string row = ObjectRow(id);
  EXPECT_NE(row.find("|T-FREI|Mein Name|Text des anderen|"), std::string::npos) << row;
}

}  // namespace
