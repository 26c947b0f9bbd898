/*
 * Implements the test helpers: two guards that swap global state and put it back when destroyed,
 * simulated keyboard and clipboard input, and a sample table with a list built on it. The list
 * refills its table from Ids on each fill, so a test changes the data by changing Ids and
 * refreshing.
 */
#include "forms/tests/qelFormsTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "forms/qelUserDateFormat.h"

// SetErrorDisplayHandler hands back the former handler, which the destructor reinstalls. The new
// one captures this, so nested recorders must go in reverse order.
TErrorRecorder::TErrorRecorder()
    : FPrevious(SetErrorDisplayHandler(
          [this](const std::exception& AError) { FMessages.emplace_back(AError.what()); })) {}

TErrorRecorder::~TErrorRecorder() {
  SetErrorDisplayHandler(std::move(FPrevious));
}

void TypeText(QWidget* AWidget, const QString& ATyped) {
  for (qsizetype i = 0; i < ATyped.size(); ++i) {
    // A character such as U+1F600 takes two QString units; both are sent in one event and the
    // index skips the second.
    const bool pair =
        ATyped[i].isHighSurrogate() && i + 1 < ATyped.size() && ATyped[i + 1].isLowSurrogate();
    const QString c = ATyped.mid(i, pair ? 2 : 1);
    if (pair) ++i;
    if (!pair && c[0].unicode() < 128)
      QTest::keyClick(AWidget, static_cast<char>(c[0].unicode()));
    else
      QTest::sendKeyEvent(QTest::Click, AWidget, Qt::Key_unknown, c, Qt::NoModifier);
  }
}

void PasteText(QLineEdit& AEdit, const QString& AText) {
  QGuiApplication::clipboard()->setText(AText);
  QTest::keyClick(&AEdit, Qt::Key_V, Qt::ControlModifier);
}

// FPreviousLocale is default-constructed before the body runs and so holds the old default locale.
TUserLocale::TUserLocale(const QLocale& ALocale) : FPreviousFormats(FormatSettings()) {
  QLocale::setDefault(ALocale);
  ApplyUserDateFormat(QLocale());
}

TUserLocale::~TUserLocale() {
  QLocale::setDefault(FPreviousLocale);
  FormatSettings() = FPreviousFormats;
}

void FillSampleTable(TqelMemTable& ATable, const std::vector<int>& AIds) {
  // Emptied first so that filling the same table again does not add the columns twice.
  ATable.Close();
  ATable.Fields().Clear();
  ATable.FieldDefs().Clear();
  ATable.FieldDefs().Add("ID", TFieldType::ftInteger);
  ATable.FieldDefs().Add("Name", TFieldType::ftString, 40);
  ATable.FieldDefs().Add("Price", TFieldType::ftCurrency);
  ATable.Open();
  ATable.FieldByName("Name")->SetDisplayLabel("Bezeichnung");
  for (int id : AIds) {
    ATable.Append();
    ATable.FieldByName("ID")->SetAsInteger(id);
    ATable.FieldByName("Name")->SetAsString("Name " + std::to_string(id));
    ATable.FieldByName("Price")->SetAsFloat(id * 1.5);
    ATable.Post();
  }
  ATable.First();
}

QEL_DEFINE_CLASS(TSampleList, TqelFrmCommonDataList, TfrmCommonClass,
                 &TfrmCommon::Make<TSampleList>)

TSampleList::TSampleList(QWidget* AOwner) : TqelFrmCommonDataList(AOwner) {
  SetCaption("Beispiele");
  FPKName = "ID";
}

void TSampleList::DefineColumns() {
  TqelFrmCommonDataList::DefineColumns();
  AddDataColumn("ID", 60);
  AddDataColumn("Name", 160);
  AddDataColumn("Price", 80);
}

void TSampleList::ResetFilter() {
  TqelFrmCommonDataList::ResetFilter();
  ++RefreshCount;
}

void TSampleList::FillMemTable() {
  TqelFrmCommonDataList::FillMemTable();
  if (BeforeFill) BeforeFill(*FDatMain);
  FillSampleTable(*FDatMain, Ids);
  if (AfterFill) AfterFill(*FDatMain);
}
