// The suites that write: inserting, editing, nested transactions, deleting. Each check works on
// rows it writes itself, so the checks do not depend on each other.
#include <algorithm>
#include <string>
#include <vector>

#include "appdb/qelAppServiceProviderDB.h"
#include "dal/qelDALConnection.h"
#include "dataobject/qelDataObject.h"
#include "dataobject/qelDataObjectField.h"
#include "platform/rtl/DateTime.h"
#include "verifier/vrfSuites.h"
#include "verifier/vrfTraceFile.h"

using vrf::Count;
using C = TvrfCheckContext;

namespace {

// Gives the value as the data object sees it. The checks set it against what Scalar() reads from
// the table, because the two can differ when a write or the fetch after it goes wrong.
std::string Text(TqelDataObject& ADO, const std::string& AField) {
  return ADO.FieldByName(AField).Value().AsString();
}

// Posts a new object (key by the database) and returns it standing on the written row.
std::unique_ptr<TqelDataObject> NewObject(C& c, const std::string& ANumber) {
  // Insert() comes first, since the fields belong to the new row it opens. The number should be
  // used by one check alone, as some checks find their rows by it.
  auto object = c.Create("TobjDOBase");
  object->Insert();
  object->FieldByName("Obj_ID_Type").SetValue("ART");
  object->FieldByName("Obj_Number").SetValue(ANumber);
  object->FieldByName("Obj_Name").SetValue("Prüfobjekt " + ANumber);
  object->FieldByName("Obj_ID_VATType").SetValue("REG");
  // Post() returns true when it has written something, so false here means that the new row was
  // not stored.
  C::Require(object->Post(), "Post() eines neuen Objekts liefert false");
  return object;
}

// Posts a new inventory object (two rows) and returns it standing on the written row.
std::unique_ptr<TqelDataObject> NewInventory(C& c, const std::string& ANumber,
                                             const std::string& ASerial) {
  auto inv = c.Create("TobjDOInventory");
  inv->Insert();
  // The type is not set by this helper: Insert() itself must preset it for an inventory object.
  C::RequireEqual("Obj_ID_Type nach Insert()", "INV", Text(*inv, "Obj_ID_Type"));
  inv->FieldByName("Obj_Number").SetValue(ANumber);
  inv->FieldByName("Obj_Name").SetValue("Prüfinventar " + ANumber);
  inv->FieldByName("Inv_Number_Serial").SetValue(ASerial);
  C::Require(inv->Post(), "Post() eines neuen Inventarobjekts liefert false");
  return inv;
}

// Begins with a blank so that it can be appended to a statement: key 42 gives " where ID = 42".
// The same clause fits OBJ_OBJECT and OBJ_INVENTORY, because both rows of an inventory object
// share the ID. The result is plain text and stays usable after the object has lost its row.
std::string Where(const TqelDataObject& ADO) {
  return " where ID = " + ADO.PKValue().AsString();
}

}  // namespace

TvrfSuite VerifierInsertSuite() {
  return {
      "insert",
      "Einfügen mit allen Schlüsselarten der Beispiele (von der Datenbank vergeben, vom "
      "Aufrufer geliefert)",
      {
          {"schluessel-der-datenbank",
           [](C& c) {
             auto object = NewObject(c, "VRF-INS-1");
             // The helper sets no key, so a positive value must have come back from the database
             // with Post().
             C::Require(object->PKValue().AsInteger() > 0, "kein Schlüssel nach Post()");
             C::RequireEqual("Zeile in OBJ_OBJECT", "VRF-INS-1",
                             c.Scalar("select NUMBER from OBJ_OBJECT" + Where(*object)));
             C::RequireEqual("RecordCount nach Post()", 1, object->RecordCount());
             // NewObject() sets the key REG and no token. The text can be here only if the row was
             // fetched again after the insert, with its VAT columns.
             C::RequireEqual("Vat_Token nach Post()", "Regelsatz", Text(*object, "Vat_Token"));
           }},
          {"ust-satz",
           [](C& c) {
             auto vat = c.Create("TinvDOKVAT");
             vat->Insert();
             vat->FieldByName("Vat_ID_VATType").SetValue("NST");
             // A begin far in the future keeps the new rate away from the lookups for today and
             // for past days, where a second valid row would make the result ambiguous.
             vat->FieldByName("Vat_Valid_Beg")
                 .SetValue(Variant::FromDateTime(EncodeDate(2090, 1, 1)));
             // 1.5 has an exact binary form, so the comparison in the count statement does not
             // suffer from rounding.
             vat->FieldByName("Vat_Value_").SetValue(Variant(1.5));
             C::Require(vat->Post(), "Post() liefert false");
             C::RequireEqual("gespeicherter Satz", 1,
                             Count(c, "select count(*) from INV_VAT" + Where(*vat) +
                                          " and VALUE_ = 1.5 and VALID_BEG = '2090-01-01'"));
           }},
          {"schluessel-vom-aufrufer",
           [](C& c) {
             auto day = c.Create("TcalDOSDay");
             day->Insert();
             // The caller supplies this key, and it has to match the date set next: 20300102
             // stands for 2 January 2030.
             day->FieldByName("Day_ID").SetValue(Variant(20300102));
             day->FieldByName("Day_Date_").SetValue(Variant::FromDateTime(EncodeDate(2030, 1, 2)));
             // The columns have defaults; only the insert shows that the flags were written.
             for (const char* flag :
                  {"Day_IsWorkDay", "Day_IsWeekend", "Day_IsBridgDay", "Day_IsHolyday"}) {
               // Null is ruled out before the value is read as a boolean: Insert() must have set
               // the flag to false, not left it empty.
               const Variant value = day->FieldByName(flag).Value();
               C::Require(!value.IsNull() && !value.AsBoolean(),
                          std::string(flag) + " ist nach Insert() nicht falsch");
             }
             C::Require(day->Post(), "Post() liefert false");
             const std::vector<TvrfTraceEntry> entries =
                 ReadTraceEntries(c.Provider().DOTraceFileName());
             // Searches from the end, so the latest insert into CAL_DAY is found even if the file
             // holds older ones, and entries that follow it, such as the fetch after the insert,
             // are passed over.
             const auto insert =
                 std::find_if(entries.rbegin(), entries.rend(), [](const TvrfTraceEntry& AEntry) {
                   return AEntry.SQL.rfind("insert into CAL_DAY", 0) == 0;
                 });
             // Has to come before the loop, which dereferences the iterator.
             C::Require(insert != entries.rend(), "kein Insert in CAL_DAY protokolliert");
             // The search is case-sensitive and uses the spelling of the traced statement. The
             // query further down can use capitals, as SQL ignores case in unquoted names.
             for (const char* column : {"IsWorkDay", "IsWeekend", "IsBridgDay", "IsHolyday"})
               C::Require(insert->SQL.find(column) != std::string::npos,
                          std::string("das Insert schreibt ") + column + " nicht");
             C::RequireEqual("PKValue", 20300102, day->PKValue().AsInteger());
             // The flags' literal in the connection's dialect (0 or false).
             const std::string no = c.Connection().CVBoole(false);
             C::RequireEqual("neuer Tag mit allen vier Merkmalen falsch", 1,
                             Count(c,
                                   "select count(*) from CAL_DAY where ID = 20300102 and "
                                   "ISWORKDAY = " +
                                       no + " and ISWEEKEND = " + no + " and ISBRIDGDAY = " + no +
                                       " and ISHOLYDAY = " + no));
             // 2 January 2030 is a Wednesday. The check sets no weekday itself, so the name must
             // come from the fetch after the insert.
             C::RequireEqual("Wochentag des neuen Tages", "Mittwoch", Text(*day, "WD_Name"));
           }},
          {"inventar-zwei-zeilen",
           [](C& c) {
             auto inv = NewInventory(c, "VRF-INS-2", "SN-INS-2");
             // One Post() must have written both rows under one key: the same clause finds the
             // object row here and the inventory row in the next step.
             C::RequireEqual("Objektzeile", "INV",
                             c.Scalar("select ID_TYPE from OBJ_OBJECT" + Where(*inv)));
             C::RequireEqual("Inventarzeile", "SN-INS-2",
                             c.Scalar("select NUMBER_SERIAL from OBJ_INVENTORY" + Where(*inv)));
           }},
          {"ohne-schluessel-abgelehnt",
           [](C& c) {
             auto day = c.Create("TcalDOSDay");
             day->Insert();
             // No key is set on the new day, so Post() must throw EqelDataObject. Comparing the
             // count before and after shows that the refused day left no row behind.
             const long long before = Count(c, "select count(*) from CAL_DAY");
             bool raised = false;
             try {
               day->Post();
             } catch (const EqelDataObject&) {
               raised = true;
             }
             C::Require(raised, "ein Tag ohne Schlüssel wurde gespeichert");
             C::RequireEqual("Kalendertage", before, Count(c, "select count(*) from CAL_DAY"));
           }},
      }};
}

TvrfSuite VerifierEditSuite() {
  return {"edit",
          "Bearbeiten: geänderte Felder werden geschrieben, unveränderte nicht",
          {
              {"objekt-aendern",
               [](C& c) {
                 // The object already stands on its written row, so Edit() can follow without
                 // another fetch.
                 auto object = NewObject(c, "VRF-EDT-1");
                 object->Edit();
                 C::Require(!object->Post(), "Post() ohne Änderung liefert true");
                 // An unchanged Post() returns false and keeps the edit state, which is why the
                 // next field can be set without calling Edit() again.
                 C::Require(object->State() == dosEdit, "Zustand nach Post() ohne Änderung");
                 object->FieldByName("Obj_Description").SetValue("geändert");
                 C::Require(object->Post(), "Post() mit Änderung liefert false");
                 // The change is looked for twice: in the table, and then in the object's own
                 // field, which must show the stored text after Post().
                 C::RequireEqual("Beschreibung", "geändert",
                                 c.Scalar("select DESCRIPTION from OBJ_OBJECT" + Where(*object)));
                 C::RequireEqual("Feld nach Post()", "geändert", Text(*object, "Obj_Description"));
               }},
              {"inventar-nur-objektfelder",
               [](C& c) {
                 auto inv = NewInventory(c, "VRF-EDT-2", "SN-EDT-2");
                 inv->Edit();
                 // The changed field belongs to the object row alone; nothing changes in the
                 // inventory row. Post() must still report success and not treat the untouched
                 // second row as a failure.
                 inv->FieldByName("Obj_Name").SetValue("umbenannt");
                 C::Require(inv->Post(), "Post() liefert false");
                 C::RequireEqual("Objektname", "umbenannt",
                                 c.Scalar("select NAME from OBJ_OBJECT" + Where(*inv)));
                 // A successful Post() also keeps the edit state, so several changes can be posted
                 // one after the other.
                 C::Require(inv->State() == dosEdit,
                            "das Inventarobjekt verließ den Zustand dosEdit");
               }},
              {"inventar-beide-zeilen",
               [](C& c) {
                 auto inv = NewInventory(c, "VRF-EDT-3", "SN-EDT-3");
                 inv->Edit();
                 // One field of each table is changed before a single Post(), which must spread
                 // them over two updates. The serial number differs from the one inserted, so an
                 // update left out would show the old value.
                 inv->FieldByName("Obj_Description").SetValue("beide");
                 inv->FieldByName("Inv_Number_Serial").SetValue("SN-EDT-3B");
                 C::Require(inv->Post(), "Post() liefert false");
                 C::RequireEqual("Seriennummer", "SN-EDT-3B",
                                 c.Scalar("select NUMBER_SERIAL from OBJ_INVENTORY" + Where(*inv)));
                 C::RequireEqual("Beschreibung", "beide",
                                 c.Scalar("select DESCRIPTION from OBJ_OBJECT" + Where(*inv)));
               }},
              {"kalendertag-merkmal",
               [](C& c) {
                 auto day = c.Create("TcalDOSDay");
                 // Takes a day that must already be in the calendar, unlike the checks that insert
                 // their own row first.
                 C::Require(day->Fetch(Variant(20241224), false), "Tag 20241224 fehlt");
                 day->Edit();
                 day->FieldByName("Day_IsBridgDay").SetValue(true);
                 C::Require(day->Post(), "Post() liefert false");
                 // The flag is compared with the literal that the connection supplies for true, so
                 // the statement fits databases with a boolean type and those that store numbers.
                 C::RequireEqual("ISBRIDGDAY", 1,
                                 Count(c,
                                       "select count(*) from CAL_DAY where ID = 20241224 and "
                                       "ISBRIDGDAY = " +
                                           c.Connection().CVBoole(true)));
                 C::Require(day->FieldByName("Day_IsBridgDay").Value().AsBoolean(),
                            "Feld nach Post() nicht gesetzt");
               }},
          }};
}

TvrfSuite VerifierTransactionSuite() {
  return {"transaction",
          "Verschachtelte Transaktionen: Post() in der Transaktion des Aufrufers, Commit und "
          "Rollback",
          {
              {"commit",
               [](C& c) {
                 // The outer transaction has to be opened on the connection that the data objects
                 // write through; otherwise their Post() would not be nested in it.
                 TqelDALConnection& connection = c.Connection();
                 C::Require(connection.TranStart(), "äußere Transaktion nicht begonnen");
                 auto object = NewObject(c, "VRF-TRN-1");
                 // Post() must join the caller's transaction and leave the decision to the caller.
                 // Had it committed on its own, the transaction would no longer be active here.
                 C::Require(connection.TranActive(), "Post() beendete die äußere Transaktion");
                 C::Require(connection.TranCommit(), "Commit der äußeren Transaktion");
                 C::RequireEqual("Zeile nach Commit", 1,
                                 Count(c, "select count(*) from OBJ_OBJECT" + Where(*object)));
               }},
              {"rollback",
               [](C& c) {
                 TqelDALConnection& connection = c.Connection();
                 C::Require(connection.TranStart(), "äußere Transaktion nicht begonnen");
                 auto inv = NewInventory(c, "VRF-TRN-2", "SN-TRN-2");
                 // The clause is built while the object still stands on its row; after the
                 // rollback it serves to look for both rows.
                 const std::string where = Where(*inv);
                 C::Require(connection.TranRollback(nullptr), "Rollback der äußeren Transaktion");
                 C::RequireEqual("Objektzeilen nach Rollback", 0,
                                 Count(c, "select count(*) from OBJ_OBJECT" + where));
                 C::RequireEqual("Inventarzeilen nach Rollback", 0,
                                 Count(c, "select count(*) from OBJ_INVENTORY" + where));
                 // No key is passed, so the object's own row is looked for again. It may still
                 // hold the values from before the rollback, but the database must not return the
                 // row any more.
                 C::Require(!inv->Fetch(true), "Fetch() findet die zurückgerollte Zeile");
               }},
              {"fehler-rollt-beide-zeilen-zurueck",
               [](C& c) {
                 // The key of the failed object is not known afterwards, so the check compares the
                 // number of rows in the table.
                 const long long before = Count(c, "select count(*) from OBJ_OBJECT");
                 auto inv = c.Create("TobjDOInventory");
                 inv->Insert();
                 inv->FieldByName("Obj_Number").SetValue("VRF-TRN-3");
                 inv->FieldByName("Obj_Name").SetValue("zu lange Seriennummer");
                 // The 60 characters must be more than the column takes. The values of the object
                 // row are valid, so the failure comes from the inventory part, and the object row
                 // has to disappear with it.
                 inv->FieldByName("Inv_Number_Serial").SetValue(std::string(60, 'S'));
                 bool raised = false;
                 try {
                   inv->Post();
                 } catch (const std::exception&) {
                   // Every std::exception counts here, while the other checks in this file name
                   // the class they expect.
                   raised = true;
                 }
                 C::Require(raised, "die zu lange Seriennummer wurde gespeichert");
                 // No outer transaction was opened in this check, so the one that Post() began for
                 // its two rows must be closed again after the error.
                 C::Require(!c.Connection().TranActive(), "Transaktion nach dem Fehler offen");
                 C::RequireEqual("Objektzeilen", before,
                                 Count(c, "select count(*) from OBJ_OBJECT"));
               }},
          }};
}

TvrfSuite VerifierDeleteSuite() {
  return {"delete",
          "Löschen nach Schlüssel, Inventar mit beiden Zeilen, alle geladenen Zeilen",
          {
              {"objekt",
               [](C& c) {
                 auto object = NewObject(c, "VRF-DEL-1");
                 // Built before Delete(), as the key is read from the object and the object may
                 // not stand on the row afterwards.
                 const std::string where = Where(*object);
                 object->Delete();
                 C::RequireEqual("Zeilen nach Delete()", 0,
                                 Count(c, "select count(*) from OBJ_OBJECT" + where));
               }},
              {"inventar-beide-zeilen",
               [](C& c) {
                 auto inv = NewInventory(c, "VRF-DEL-2", "SN-DEL-2");
                 const std::string where = Where(*inv);
                 inv->Delete();
                 // Both tables are asked with the same key: a delete that reached only one of them
                 // would leave half an inventory object.
                 C::RequireEqual("Inventarzeilen", 0,
                                 Count(c, "select count(*) from OBJ_INVENTORY" + where));
                 C::RequireEqual("Objektzeilen", 0,
                                 Count(c, "select count(*) from OBJ_OBJECT" + where));
               }},
              {"alle-geladenen",
               [](C& c) {
                 // The returned objects are dropped at once; what matters is the three rows they
                 // leave in the database.
                 for (const char* number : {"VRF-DEL-3A", "VRF-DEL-3B", "VRF-DEL-3C"})
                   NewObject(c, number);
                 auto object = c.Create("TobjDOBase");
                 // With "like" as the operator, % matches the endings 3A, 3B and 3C, but not
                 // VRF-DEL-1 or VRF-DEL-2 from the checks above.
                 object->FilterAdd("Obj_Number", Variant("VRF-DEL-3%"), "like");
                 object->Refresh();
                 // DeleteAll() removes the rows that were loaded and returns how many there were.
                 // The filter before the fetch is what keeps the other objects out of it.
                 C::RequireEqual("gelöschte Zeilen", 3, object->DeleteAll());
                 C::RequireEqual(
                     "verbliebene Zeilen", 0,
                     Count(c, "select count(*) from OBJ_OBJECT where NUMBER like 'VRF-DEL-3%'"));
               }},
              {"fehlender-schluessel",
               [](C& c) {
                 auto object = c.Create("TobjDOBase");
                 const long long before = Count(c, "select count(*) from OBJ_OBJECT");
                 bool raised = false;
                 try {
                   // Deletes by key without fetching first, so the missing row is noticed by the
                   // delete itself.
                   object->Delete(Variant(-1));
                 } catch (const EqelDOUpdateConflict& e) {
                   // The exception alone is not enough: it must also say that the row is gone.
                   // Otherwise raised stays false and the check fails.
                   raised = e.Deleted();
                 }
                 C::Require(raised, "Delete() eines fehlenden Schlüssels ohne Fehler");
                 // The refused delete must not have touched another row, so the count has to be
                 // the same as before.
                 C::RequireEqual("Objektzeilen", before,
                                 Count(c, "select count(*) from OBJ_OBJECT"));
               }},
          }};
}
