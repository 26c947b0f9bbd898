/*
 * Lists calendar days by adding its own columns to the inherited ones and attaching a TcalDOSDay
 * object once the inherited creation has run.
 */
#include "showcase/FcalStammDayList.h"

#include "domain/calDOSDay.h"

QEL_DEFINE_CLASS(TfrmCalDayList, TqelFrmCommonDOList, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmCalDayList>)

TfrmCalDayList::TfrmCalDayList(QWidget* AOwner) : TqelFrmCommonDOList(AOwner) {
  setWindowTitle(QStringLiteral("frmCalDayList"));
}

void TfrmCalDayList::DefineColumns() {
  TqelFrmCommonDOList::DefineColumns();
  // The names must match the data object's fields letter for letter, unusual spellings included;
  // their order here is the column order.
  for (const char* field : {"Day_ID", "Day_Date_", "WD_Token", "WD_Name", "Day_WeekdayNo",
                            "Day_WeekNo", "Day_WeekToken", "Month_Token", "Month_Name", "Day_DayNo",
                            "Day_DayInMonth", "Day_MonthNo", "Day_QuaterNo", "Day_YearNo",
                            "Day_IsWorkDay", "Day_IsWeekend", "Day_IsBridgDay", "Day_IsHolyday"})
    AddDataColumn(field, 100);
}

void TfrmCalDayList::FormCreate() {
  TqelFrmCommonDOList::FormCreate();
  CreateDataObject(*TcalDOSDay::StaticClassInfo());
}
