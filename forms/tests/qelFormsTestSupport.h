#pragma once
// Helpers shared by the forms tests: an observer of the standard error display and a memory
// table of sample rows.

#include <string>
#include <vector>

#include <functional>

#include <QLocale>
#include <QString>

#include "dataobject/qelMemTable.h"
#include "forms/qelErrorDisplay.h"
#include "forms/qelFCommonDataList.h"
#include "platform/rtl/FormatSettings.h"

// Records what the standard error display shows while it lives, instead of a message box.
class TErrorRecorder {
 public:
  TErrorRecorder();
  ~TErrorRecorder();
  TErrorRecorder(const TErrorRecorder&) = delete;
  TErrorRecorder& operator=(const TErrorRecorder&) = delete;

  // The messages shown, in order.
  const std::vector<std::string>& Messages() const { return FMessages; }

 private:
  std::vector<std::string> FMessages;
  TqelErrorDisplayHandler FPrevious;
};

class QLineEdit;
class QWidget;

// Types ATyped into AWidget key by key, one character per key event: ASCII as its key, any
// other character (also one beyond the 16-bit range, both halves of its pair at once) as the
// text of its key event, as a keyboard layout or an input method delivers it.
void TypeText(QWidget* AWidget, const QString& ATyped);

// Pastes AText into AEdit as the user does: puts it on the clipboard and presses Ctrl+V.
void PasteText(QLineEdit& AEdit, const QString& AText);

// Makes ALocale the default locale and applies its date format to FormatSettings(), as a
// program started under that locale does; restores both when it goes.
class TUserLocale {
 public:
  explicit TUserLocale(const QLocale& ALocale);
  ~TUserLocale();
  TUserLocale(const TUserLocale&) = delete;
  TUserLocale& operator=(const TUserLocale&) = delete;

 private:
  QLocale FPreviousLocale;
  TFormatSettings FPreviousFormats;
};

// Fills ATable with the columns ID (integer key), Name (text, display label "Bezeichnung") and
// Price (currency), and one row per entry of AIds, named "Name <id>" and priced id * 1.5.
void FillSampleTable(TqelMemTable& ATable, const std::vector<int>& AIds);

// A data list over the sample table: columns ID, Name and Price, key ID. Each refresh fills its
// memory table anew from Ids (in that order) and counts itself; hooks let a test break a step.
class TSampleList : public TqelFrmCommonDataList {
 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TSampleList(QWidget* AOwner = nullptr);

  std::vector<int> Ids{3, 1, 2};
  int RefreshCount = 0;
  // Runs inside FillMemTable, before (BeforeFill) or after (AfterFill) the table is filled.
  std::function<void(TqelMemTable&)> BeforeFill;
  std::function<void(TqelMemTable&)> AfterFill;

  // Widened access for the tests.
  using TqelFrmCommonDataList::AddDataColumn;
  using TqelFrmCommonDataList::FDatMain;
  using TqelFrmCommonDataList::FPKName;

 protected:
  void DefineColumns() override;
  void ResetFilter() override;
  void FillMemTable() override;
};
