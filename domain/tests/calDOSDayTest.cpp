/*
 * Checks the defaults of a new calendar day and what posting it stores. Flags are set through the
 * data object's fields but read back with plain SQL, so an error in the field mapping cannot hide
 * itself. The posted cases run once per NewDay entry, each on its own key.
 */
#include "domain/calDOSDay.h"

#include <string>

#include "domain/tests/domTestSupport.h"
#include "platform/rtl/DateTime.h"

namespace {

using dom_test::DomainTest;

constexpr const char* kFlags[] = {"Day_IsWorkDay", "Day_IsWeekend", "Day_IsBridgDay",
                                  "Day_IsHolyday"};
// Same order as kFlags; the position in this list is the position of the digit in StoredFlags().
constexpr const char* kColumns[] = {"ISWORKDAY", "ISWEEKEND", "ISBRIDGDAY", "ISHOLYDAY"};

class calDOSDay : public DomainTest {
 protected:
  // The four flag columns of the stored day AID as "0101".
  std::string StoredFlags(int AID) {
    std::string flags;
    for (const char* column : kColumns)
      flags +=
          Value(std::string("select ") + column + " from CAL_DAY where ID = " + std::to_string(AID))
              .AsString();
    return flags;
  }
};

TEST_F(calDOSDay, NewDayStartsWithAllFourFlagsFalse) {
  auto day = Make<TcalDOSDay>();
  day->Insert();
  for (const char* flag : kFlags) {
    SCOPED_TRACE(flag);
    const Variant value = day->FieldByName(flag).Value();
    ASSERT_FALSE(value.IsNull());
    EXPECT_FALSE(value.AsBoolean());
  }
  // Insert() leaves the key empty, so the caller has to supply it before posting.
  EXPECT_TRUE(day->FieldByName("Day_ID").Value().IsNull());
}

// A new day with its key and date and, optionally, one flag set by the caller.
struct NewDay {
  const char* Name;
  int ID;
  const char* SetFlag;  // or null
  const char* Stored;   // the four flag columns afterwards
};

void PrintTo(const NewDay& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class NewDayPosted : public calDOSDay, public ::testing::WithParamInterface<NewDay> {};

TEST_P(NewDayPosted, IsWrittenWithTheFourFlags) {
  const NewDay& c = GetParam();
  auto day = Make<TcalDOSDay>();
  day->Insert();
  // The key encodes the date as year, month and day digits, and the date field is derived from it:
  // 20300102 / 10000 = 2030, 20300102 / 100 % 100 = 1 and 20300102 % 100 = 2, giving 2 January
  // 2030.
  day->FieldByName("Day_ID").SetValue(c.ID);
  day->FieldByName("Day_Date_")
      .SetValue(Variant::FromDateTime(EncodeDate(c.ID / 10000, c.ID / 100 % 100, c.ID % 100)));
  // Without a flag the insert defaults must reach the table as "0000".
  if (c.SetFlag) day->FieldByName(c.SetFlag).SetValue(true);
  EXPECT_TRUE(day->Post());
  EXPECT_EQ(day->PKValue().AsInteger(), c.ID);
  EXPECT_EQ(StoredFlags(c.ID), c.Stored);
}

INSTANTIATE_TEST_SUITE_P(
    Days, NewDayPosted,
    ::testing::Values(NewDay{"OnlyKeyAndDate", 20300102, nullptr, "0000"},
                      NewDay{"WorkDaySetByCaller", 20300103, "Day_IsWorkDay", "1000"},
                      NewDay{"HolidaySetByCaller", 20300101, "Day_IsHolyday", "0001"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
