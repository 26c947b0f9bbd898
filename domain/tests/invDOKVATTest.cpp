/*
 * Checks the due-date lookup, the filters and the grouped views of the VAT rates against the
 * sample data. The lookup tests cover the edges of validity periods, missing rates and overlapping
 * ones. The grouped tests run the same expectations against both views, so the view from the
 * definition and the one built at run time must stay equivalent. Expected counts and sums depend
 * on the sample rows.
 */
#include "domain/invDOKVAT.h"

#include <string>

#include "domain/tests/domTestSupport.h"
#include "platform/rtl/DateTime.h"

namespace {

using dom_test::DomainTest;

class invDOKVAT : public DomainTest {};

// One lookup of the rate valid on a day.
struct DueDateCase {
  const char* Name;
  const char* VatType;
  int Year, Month, Day;
  bool Found;
  int Rows;
  double Rate;  // when found
};

void PrintTo(const DueDateCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class FetchByDueDate : public invDOKVAT, public ::testing::WithParamInterface<DueDateCase> {};

TEST_P(FetchByDueDate, FindsTheOneValidRate) {
  const DueDateCase& c = GetParam();
  auto vat = Make<TinvDOKVAT>();
  EXPECT_EQ(vat->FetchByDueDate(c.VatType, EncodeDate(c.Year, c.Month, c.Day)), c.Found);
  EXPECT_EQ(vat->RecordCount(), c.Rows);
  // With no rate found there is no row to read, so the fields are compared only on success.
  if (c.Found) {
    EXPECT_DOUBLE_EQ(vat->FieldByName("Vat_Value_").Value().AsFloat(), c.Rate);
    EXPECT_EQ(vat->FieldByName("Vat_ID_VATType").Value().AsString(), c.VatType);
  }
}

// Both ends of a period count as valid: the 16 percent rate is found on 2020-07-01 as well as on
// 2020-12-31. The last three cases find nothing, for a date too early or a type that does not
// exist.
INSTANTIATE_TEST_SUITE_P(
    SampleRates, FetchByDueDate,
    ::testing::Values(DueDateCase{"InsideAClosedPeriod", "REG", 2019, 5, 1, true, 1, 19},
                      DueDateCase{"FirstDayOfAPeriod", "REG", 2020, 7, 1, true, 1, 16},
                      DueDateCase{"LastDayOfAPeriod", "REG", 2020, 12, 31, true, 1, 16},
                      DueDateCase{"OpenEnd", "REG", 2031, 3, 15, true, 1, 19},
                      DueDateCase{"ReducedRate", "ERM", 1975, 1, 1, true, 1, 5.5},
                      DueDateCase{"BeforeTheFirstRate", "REG", 1967, 12, 31, false, 0, 0},
                      DueDateCase{"BeforeATypeExisted", "NST", 2022, 12, 31, false, 0, 0},
                      DueDateCase{"UnknownType", "XYZ", 2024, 1, 1, false, 0, 0}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The extra rate goes into this test's own copy of the database, so the sample figures other tests
// expect stay intact.
TEST_F(invDOKVAT, OverlappingRatesAreNoAnswer) {
  // A second open rate of the same type from 2022 on overlaps the one from 2021.
  Exec(
      "insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) "
      "values ('REG', '2022-01-01', null, 21)");
  auto vat = Make<TinvDOKVAT>();
  EXPECT_FALSE(vat->FetchByDueDate("REG", EncodeDate(2023, 6, 1)));
  EXPECT_EQ(vat->RecordCount(), 2);
  // Before the overlap the old rate is the only one.
  EXPECT_TRUE(vat->FetchByDueDate("REG", EncodeDate(2021, 6, 1)));
  // This second lookup on the same object succeeds because FetchByDueDate clears the earlier
  // filters first.
  EXPECT_DOUBLE_EQ(vat->FieldByName("Vat_Value_").Value().AsFloat(), 19);
}

TEST_F(invDOKVAT, DueDateFilterKeepsRatesWithoutEnd) {
  auto vat = Make<TinvDOKVAT>();
  vat->FilterAddDueDate(EncodeDate(2030, 1, 1));
  vat->Refresh();
  // Every VAT type has one open rate and no other rate reaches that far.
  EXPECT_EQ(vat->RecordCount(), 4);
  // First() and Next() return whether they reached a row, so the loop ends after the last one.
  for (bool onRow = vat->First(); onRow; onRow = vat->Next())
    EXPECT_TRUE(vat->FieldByName("Vat_Valid_End").Value().IsNull());
  // The filter goes with the VAT type filter.
  vat->FilterAddVatType("ERM");
  vat->Refresh();
  ASSERT_EQ(vat->RecordCount(), 1);
  EXPECT_DOUBLE_EQ(vat->FieldByName("Vat_Value_").Value().AsFloat(), 7);
}

// What a grouped view shows for one VAT type.
struct GroupRow {
  const char* Token;
  int Count;
  double Min, Max, Sum, Avg;
};

// Moves ADO to the row of the expected VAT type and compares its figures. The search makes the
// check independent of the order in which the groups arrive.
void ExpectGroup(TqelDataObject& ADO, const GroupRow& AExpected) {
  SCOPED_TRACE(AExpected.Token);
  bool found = false;
  for (bool onRow = ADO.First(); onRow; onRow = ADO.Next())
    if (ADO.FieldByName("VatType_Token").Value().AsString() == AExpected.Token) {
      found = true;
      // Leaving the loop here keeps the cursor on the matching row, which the comparisons below
      // read.
      break;
    }
  // Ends this helper when the type is missing, before figures of some other row are compared.
  ASSERT_TRUE(found);
  // An aggregate field is named after its source field, an underscore and the function.
  // "Vat_Value_" already ends in one, hence the double underscore in "Vat_Value__Min".
  EXPECT_EQ(ADO.FieldByName("VatType_Token_Count").Value().AsInteger(), AExpected.Count);
  EXPECT_DOUBLE_EQ(ADO.FieldByName("Vat_Value__Min").Value().AsFloat(), AExpected.Min);
  EXPECT_DOUBLE_EQ(ADO.FieldByName("Vat_Value__Max").Value().AsFloat(), AExpected.Max);
  EXPECT_DOUBLE_EQ(ADO.FieldByName("Vat_Value__Sum").Value().AsFloat(), AExpected.Sum);
  // The mean is compared with a tolerance because a division may be rounded; the other figures are
  // exact.
  EXPECT_NEAR(ADO.FieldByName("Vat_Value__Avg").Value().AsFloat(), AExpected.Avg, 0.01);
}

// Both grouped views: the definition's and the one added at run time.
struct GroupedView {
  const char* Name;
  // A pointer to the member function that activates the view, called on each test's own object.
  void (TinvDOKVAT::*Select)();
};

void PrintTo(const GroupedView& AView, std::ostream* AOut) {
  *AOut << AView.Name;
}

class GroupedVAT : public invDOKVAT, public ::testing::WithParamInterface<GroupedView> {};

TEST_P(GroupedVAT, OneRowPerVatTypeWithItsFigures) {
  auto vat = Make<TinvDOKVAT>();
  (vat.get()->*GetParam().Select)();
  vat->Refresh();
  EXPECT_EQ(vat->RecordCount(), 4);
  // The token, its count, and the minimum, maximum, sum and mean of the rate.
  EXPECT_EQ(vat->FieldCount(), 6);
  // Ten rates adding up to 145 give the mean 145 / 10 = 14.5.
  ExpectGroup(*vat, {"Regelsatz", 10, 10, 19, 145, 14.5});
  ExpectGroup(*vat, {"Ermäßigt", 7, 5, 7, 42, 6});
  ExpectGroup(*vat, {"Steuerfrei", 1, 0, 0, 0, 0});
}

TEST_P(GroupedVAT, FiltersRestrictTheRatesThatAreAggregated) {
  auto vat = Make<TinvDOKVAT>();
  (vat.get()->*GetParam().Select)();
  vat->FilterAddVatType("REG");
  vat->Refresh();
  EXPECT_EQ(vat->RecordCount(), 1);
  // Same figures as without a filter: the type filter removes other groups but no rate of this
  // one.
  ExpectGroup(*vat, {"Regelsatz", 10, 10, 19, 145, 14.5});
  // Rates valid on 2020-08-01: one per type that existed then.
  vat->FilterClear();
  vat->FilterAddDueDate(EncodeDate(2020, 8, 1));
  vat->Refresh();
  EXPECT_EQ(vat->RecordCount(), 3);
  // One rate is left in the group, so minimum, maximum, sum and mean are all 16. Filtering after
  // aggregation could not give this, as the group would still count ten rates.
  ExpectGroup(*vat, {"Regelsatz", 1, 16, 16, 16, 16});
  ExpectGroup(*vat, {"Ermäßigt", 1, 5, 5, 5, 5});
  // Clearing the filters keeps the grouped view.
  vat->FilterClear();
  vat->Refresh();
  EXPECT_EQ(vat->RecordCount(), 4);
  EXPECT_EQ(vat->DODef().ActiveView()->Name(),
            std::string(GetParam().Name) == "Definition" ? "GroupByVatType" : "Dynamisch");
}

// The name "Definition" also selects the view name expected at the end of
// FiltersRestrictTheRatesThatAreAggregated, so renaming the case means changing that comparison
// too.
INSTANTIATE_TEST_SUITE_P(Views, GroupedVAT,
                         ::testing::Values(GroupedView{"Definition", &TinvDOKVAT::GroupByVatType},
                                           GroupedView{"AddedAtRunTime",
                                                       &TinvDOKVAT::AddViewGroupByVatType}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
