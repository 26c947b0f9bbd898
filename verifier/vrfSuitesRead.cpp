// The suites that only read: fetching and navigation, filters, grouped views.
#include <string>

#include "dataobject/qelDataObject.h"
#include "dataobject/qelDataObjectField.h"
#include "domain/invDOKVAT.h"
#include "platform/rtl/DateTime.h"
#include "verifier/vrfSuites.h"

using vrf::Count;
using C = TvrfCheckContext;

namespace {

// Walks the fetched rows forward; returns how many there were.
int Walk(TqelDataObject& ADO) {
  // First() and Next() tell whether the object stands on a row, so an empty result gives 0 without
  // a call of Next(). Afterwards the object is past its last row and has to be positioned again
  // before a field is read.
  int rows = 0;
  for (bool onRow = ADO.First(); onRow; onRow = ADO.Next()) ++rows;
  return rows;
}

// Reads from the row the object stands on, so callers position it first.
std::string Text(TqelDataObject& ADO, const std::string& AField) {
  return ADO.FieldByName(AField).Value().AsString();
}

}  // namespace

TvrfSuite VerifierFetchSuite() {
  return {"fetch",
          "Abrufen und Navigieren über die vier Beispiel-Datenobjekte",
          {
              {"alle-zeilen",
               [](C& c) {
                 // The expected numbers come from plain SQL beside the data objects. An inventory
                 // object consists of two rows with the same ID, hence the join in its count.
                 const std::pair<const char*, const char*> objects[] = {
                     {"TobjDOBase", "select count(*) from OBJ_OBJECT"},
                     {"TobjDOInventory",
                      "select count(*) from OBJ_INVENTORY i join OBJ_OBJECT o on o.ID = i.ID"},
                     {"TinvDOKVAT", "select count(*) from INV_VAT"},
                     {"TcalDOSDay", "select count(*) from CAL_DAY"},
                 };
                 for (const auto& [cls, sql] : objects) {
                   auto object = c.Create(cls);
                   object->Refresh();
                   C::RequireEqual(std::string(cls) + ".RecordCount", Count(c, sql),
                                   object->RecordCount());
                   // Checked apart from the count: RecordCount could be right while First() and
                   // Next() skip or repeat a row.
                   C::RequireEqual(std::string(cls) + ": Zeilen beim Durchlaufen",
                                   object->RecordCount(), Walk(*object));
                 }
               }},
              {"vor-und-zurueck",
               [](C& c) {
                 auto object = c.Create("TobjDOBase");
                 object->Refresh();
                 // With a single row the first and the last number would be equal, and the strict
                 // comparison below could not hold.
                 C::Require(object->RecordCount() > 1, "zu wenige Objekte zum Navigieren");
                 const std::string first = Text(*object, "Obj_Number");
                 object->Last();
                 const std::string last = Text(*object, "Obj_Number");
                 // Compares the two ends of the result, character by character; the rows between
                 // them are not looked at.
                 C::Require(first < last, "Reihenfolge nach Obj_Number verletzt: \"" + first +
                                              "\" vor \"" + last + "\"");
                 // The order matters: Eof() is asked after Next() has failed, not while the object
                 // still stands on the last row.
                 C::Require(!object->Next() && object->Eof(), "Next() nach Last() steht auf Zeile");
                 int back = 0;
                 // The failed Next() has left the last row, so the object is put back on it before
                 // the steps are counted. With 5 rows Prior() succeeds 4 times and the fifth call
                 // ends the loop, which is why RecordCount() - 1 is expected.
                 object->Last();
                 while (object->Prior()) ++back;
                 C::RequireEqual("Schritte rückwärts", object->RecordCount() - 1, back);
                 C::Require(object->Bof(), "Bof() nach Prior() am Anfang ist falsch");
                 // The failed Prior() must leave the first row readable, with the same number as
                 // at the start.
                 C::RequireEqual("erste Zeile", first, Text(*object, "Obj_Number"));
               }},
              {"fetch-nach-schluessel",
               [](C& c) {
                 // The key is looked up by the object's number instead of being written down here.
                 // If the object is missing and the text comes back empty, std::stoi throws and
                 // the check ends at the next step.
                 const std::string key =
                     c.Scalar("select ID from OBJ_OBJECT where NUMBER = 'INV-0001'");
                 auto object = c.Create("TobjDOBase");
                 C::Require(object->Fetch(Variant(std::stoi(key)), false), "Fetch() liefert false");
                 C::RequireEqual("Obj_Number", "INV-0001", Text(*object, "Obj_Number"));
                 C::RequireEqual("ObjType_Name", "Inventar", Text(*object, "ObjType_Name"));
                 C::RequireEqual("PKValue", key, object->PKValue().AsString());
               }},
              {"fetch-unbekannter-schluessel",
               [](C& c) {
                 auto object = c.Create("TobjDOBase");
                 // The second argument decides what a missing row means: with true Fetch() returns
                 // false and leaves an empty result, with false it throws
                 // EqelDOFetchCountMismatch. Both ways are tried with the key -1.
                 C::Require(!object->Fetch(Variant(-1), true),
                            "Fetch() eines fehlenden Schlüssels");
                 C::RequireEqual("RecordCount", 0, object->RecordCount());
                 bool raised = false;
                 try {
                   object->Fetch(Variant(-1), false);
                 } catch (const EqelDOFetchCountMismatch&) {
                   raised = true;
                 }
                 C::Require(raised, "Fetch() ohne Zeile löst keine EqelDOFetchCountMismatch aus");
               }},
              {"kalendertag-als-datum",
               [](C& c) {
                 auto day = c.Create("TcalDOSDay");
                 // The key of a day is its date written as a number, year, month, day: 20240101 is
                 // 1 January 2024.
                 C::Require(day->Fetch(Variant(20240101), false), "Tag 20240101 fehlt");
                 C::Require(
                     day->FieldByName("Day_Date_").Value().AsDateTime() == EncodeDate(2024, 1, 1),
                     "Day_Date_ ist nicht der 1. Januar 2024");
                 // 1 January 2024 was a Monday, and the numbering of weekdays starts there with 1.
                 C::RequireEqual("Day_WeekdayNo", 1,
                                 day->FieldByName("Day_WeekdayNo").Value().AsInteger());
                 C::RequireEqual("WD_Name", "Montag", Text(*day, "WD_Name"));
               }},
          }};
}

TvrfSuite VerifierFilterSuite() {
  return {"filter",
          "Filter: USt-Sätze nach Stichtag (heute und früher), Objekte und Kalendertage",
          {
              {"ust-heute",
               [](C& c) {
                 auto vat = c.Create<TinvDOKVAT>("TinvDOKVAT");
                 // Guards the fixed list below: the loop can count up to 4, so a fifth type in the
                 // table makes the final comparison fail until the list names it too.
                 const long long types = Count(c, "select count(*) from INV_VATTYPE");
                 long long valid = 0;
                 for (const char* type : {"REG", "ERM", "NST", "FREI"}) {
                   // Date() is the day of the run, so the sample rates must have exactly one valid
                   // row per type on that day, whenever the program is started.
                   const bool found = vat->FetchByDueDate(type, Date());
                   C::Require(found, std::string("FetchByDueDate(") + type + ", heute) findet " +
                                         std::to_string(vat->RecordCount()) +
                                         " Sätze statt genau einen");
                   ++valid;
                 }
                 C::RequireEqual("USt-Typen mit heute gültigem Satz", types, valid);
               }},
              {"ust-stichtag",
               [](C& c) {
                 auto vat = c.Create<TinvDOKVAT>("TinvDOKVAT");
                 // The regular rate in Germany was 16 instead of 19 percent from July to December
                 // 2020. A filter that ignored the period would not arrive at 16.
                 C::Require(vat->FetchByDueDate("REG", EncodeDate(2020, 8, 1)),
                            "kein Regelsatz am 1.8.2020");
                 C::RequireEqual("Regelsatz am 1.8.2020", 16,
                                 vat->FieldByName("Vat_Value_").Value().AsInteger());
                 // The last day before the German zero rate began on 1 January 2023, so a begin
                 // date that is off by one day shows here.
                 C::Require(!vat->FetchByDueDate("NST", EncodeDate(2022, 12, 31)),
                            "Nullsatz vor seiner Einführung gefunden");
                 C::RequireEqual("RecordCount ohne gültigen Satz", 0, vat->RecordCount());
               }},
              {"ust-offenes-ende",
               [](C& c) {
                 auto vat = c.Create<TinvDOKVAT>("TinvDOKVAT");
                 // The date lies so far ahead that rates with an end have run out and those with
                 // an open end remain. This holds as long as no row ends on or after it and no
                 // open one begins later.
                 vat->FilterAddDueDate(EncodeDate(2099, 12, 31));
                 vat->Refresh();
                 C::RequireEqual("Sätze ohne Ende",
                                 Count(c, "select count(*) from INV_VAT where VALID_END is null"),
                                 vat->RecordCount());
               }},
              {"objekte-nach-typ",
               [](C& c) {
                 auto object = c.Create("TobjDOBase");
                 // Without an operator the filter compares for equality, as the count statement
                 // below does.
                 object->FilterAdd("Obj_ID_Type", Variant("INV"));
                 object->Refresh();
                 C::RequireEqual("Inventarobjekte",
                                 Count(c, "select count(*) from OBJ_OBJECT where ID_TYPE = 'INV'"),
                                 object->RecordCount());
                 // The count alone would not notice wrong rows in the right number, so the type
                 // name of each row is checked as well.
                 for (bool onRow = object->First(); onRow; onRow = object->Next())
                   C::RequireEqual("ObjType_Name", "Inventar", Text(*object, "ObjType_Name"));
               }},
              {"kalender-monat",
               [](C& c) {
                 auto day = c.Create("TcalDOSDay");
                 // Two filters must both hold. February of the leap year 2024 has 29 days; if
                 // either condition were enough, the whole of 2024 would come back.
                 day->FilterAdd("Day_YearNo", Variant(2024));
                 day->FilterAdd("Day_MonthNo", Variant(2));
                 day->Refresh();
                 C::RequireEqual("Tage im Februar 2024", 29, day->RecordCount());
               }},
          }};
}

namespace {

// Compares a grouped VAT view with the database, type by type.
void CheckGroupedVAT(C& c, TinvDOKVAT& AVat) {
  // The caller has already chosen the grouped view. This first pass runs without a filter and
  // expects one row per VAT type.
  AVat.Refresh();
  C::RequireEqual("USt-Typen", Count(c, "select count(*) from INV_VATTYPE"), AVat.RecordCount());
  for (bool onRow = AVat.First(); onRow; onRow = AVat.Next()) {
    const std::string token = Text(AVat, "VatType_Token");
    // The count, the maximum and the sum share this clause, so all three are taken over the same
    // rows of the type.
    const std::string where =
        " from INV_VAT v join INV_VATTYPE t on t.ID = v.ID_VATTYPE where t.TOKEN = '" + token + "'";
    C::RequireEqual(token + ": Anzahl", Count(c, "select count(*)" + where),
                    AVat.FieldByName("VatType_Token_Count").Value().AsInteger());
    // The values are compared exactly, without a tolerance. The maximum and the sum must therefore
    // reach the object with the same value that the database's text gives.
    C::Require(AVat.FieldByName("Vat_Value__Max").Value().AsFloat() ==
                   std::stod(c.Scalar("select max(v.VALUE_)" + where)),
               token + ": höchster Satz weicht ab");
    C::Require(AVat.FieldByName("Vat_Value__Sum").Value().AsFloat() ==
                   std::stod(c.Scalar("select sum(v.VALUE_)" + where)),
               token + ": Summe weicht ab");
  }
  // A filter restricts what is aggregated.
  AVat.FilterAddVatType("REG");
  // The filter takes effect with the next fetch, so the object is refreshed before the row is read
  // again.
  AVat.Refresh();
  C::RequireEqual("USt-Typen mit Filter REG", 1, AVat.RecordCount());
  // Here the type is named by its key, REG, while the loop above goes by the token; the filter
  // takes the key.
  C::RequireEqual("Regelsätze", Count(c, "select count(*) from INV_VAT where ID_VATTYPE = 'REG'"),
                  AVat.FieldByName("VatType_Token_Count").Value().AsInteger());
}

}  // namespace

// Both views pass through the same check, so the one added at run time must offer the same field
// names and values as the one from the definition. The view has to be chosen before
// CheckGroupedVAT() fetches.
TvrfSuite VerifierGroupSuite() {
  return {"group",
          "Gruppierung: die Sicht GroupByVatType der Definition und die zur Laufzeit angelegte",
          {
              {"sicht-der-definition",
               [](C& c) {
                 auto vat = c.Create<TinvDOKVAT>("TinvDOKVAT");
                 vat->GroupByVatType();
                 CheckGroupedVAT(c, *vat);
               }},
              {"sicht-zur-laufzeit",
               [](C& c) {
                 auto vat = c.Create<TinvDOKVAT>("TinvDOKVAT");
                 vat->AddViewGroupByVatType();
                 CheckGroupedVAT(c, *vat);
               }},
          }};
}
