// The suite of the trace file: what the data objects append to it.
#include <unistd.h>

#include <string>

#include "appdb/qelAppServiceProviderDB.h"
#include "dataobject/qelDataObject.h"
#include "dataobject/qelDataObjectField.h"
#include "foundation/qelFileUtil.h"
#include "foundation/qelOSProcedures.h"
#include "platform/rtl/OS.h"
#include "verifier/vrfSuites.h"
#include "verifier/vrfTraceFile.h"

using C = TvrfCheckContext;

namespace {

// Reads the whole trace file anew on each call, so the difference between two calls is the number
// of entries appended in between. A file that does not exist yet counts as 0.
size_t EntryCount(C& c) {
  return ReadTraceEntries(c.Provider().DOTraceFileName()).size();
}

}  // namespace

// The checks read the same trace file, which grows while they run. The two that examine entries
// therefore take a count just before the step under test and judge only what lies behind it.
TvrfSuite VerifierTraceSuite() {
  return {"trace",
          "Protokolldatei: Ort, Name und Einträge der Anweisungen",
          {
              {"datei",
               [](C& c) {
                 // The derived name with the process id: the file of this run alone.
                 const std::string expected = GetTempFolder() + "KLYT/DOTrace/" +
                                              c.Provider().AppName() + "-" +
                                              std::to_string(getpid()) + "-Trace.sql";
                 C::RequireEqual("Protokolldatei", expected, c.Provider().DOTraceFileName());
                 C::Require(c.Provider().DOTraceEnabled(), "Protokollierung ist ausgeschaltet");
                 // The data objects drop entries silently when a level of the folder is
                 // refused; here the reason comes out, naming the folder (and its owner).
                 CreateUserTempPath(ExtractFilePath(c.Provider().DOTraceFileName()));
               }},
              {"refresh",
               [](C& c) {
                 auto vat = c.Create("TinvDOKVAT");  // traces the prepared select
                 // Taken after Create, whose own traced select would otherwise be counted with the
                 // one entry expected of Refresh.
                 const size_t before = EntryCount(c);
                 vat->Refresh();
                 const auto entries = ReadTraceEntries(c.Provider().DOTraceFileName());
                 // Also guards the calls of back() below: a mismatch raises, so past this line the
                 // list holds at least the new entry.
                 C::RequireEqual("neue Einträge", 1,
                                 static_cast<long long>(entries.size() - before));
                 // The leading blank and the "(0x" enclose the name, so a longer class name that
                 // merely contains it does not match.
                 C::Require(entries.back().Header.find(" invDOKVAT(0x") != std::string::npos,
                            "Kopfzeile nennt die Klasse nicht: " + entries.back().Header);
                 // rfind with position 0 tests only the start of the text, and the comparison is
                 // case-sensitive: the keyword must be traced in small letters.
                 C::Require(entries.back().SQL.rfind("select", 0) == 0 &&
                                entries.back().SQL.find("INV_VAT") != std::string::npos,
                            "Eintrag ist nicht der Select: " + entries.back().SQL);
               }},
              {"bearbeiten",
               [](C& c) {
                 auto object = c.Create("TobjDOBase");
                 object->Refresh();
                 object->Edit();
                 // Assigns the field the value it already has, so that Post() runs after an
                 // assignment that changed nothing.
                 object->FieldByName("Obj_Description")
                     .SetValue(object->FieldByName("Obj_Description").Value());
                 // Counted after Refresh and Edit, so that only entries written by Post() enter
                 // the difference.
                 const size_t unchanged = EntryCount(c);
                 object->Post();
                 C::RequireEqual("Einträge eines Post() ohne Änderung", 0,
                                 static_cast<long long>(EntryCount(c) - unchanged));
                 object->Refresh();
                 object->Edit();
                 object->FieldByName("Obj_Description").SetValue("protokolliert");
                 const size_t before = EntryCount(c);
                 C::Require(object->Post(), "Post() liefert false");
                 const auto entries = ReadTraceEntries(c.Provider().DOTraceFileName());
                 // With the update check, the written columns are read locked first.
                 const size_t check = object->UpdateCheck() ? 1 : 0;
                 // Expects the update and the select that fetches the row again, plus the locking
                 // select when the update check is on. With before = 10 and check = 1 the entries
                 // are 10 (select), 11 (update) and 12 (select). The exact count must be
                 // established first, since the indices below rely on it.
                 C::RequireEqual("Einträge eines Post()", static_cast<long long>(2 + check),
                                 static_cast<long long>(entries.size() - before));
                 C::Require(check == 0 || entries[before].SQL.rfind("select", 0) == 0,
                            "erster Eintrag ist nicht die Prüfung: " + entries[before].SQL);
                 // Skips the locking select if there is one: index before without the update
                 // check, before + 1 with it.
                 const std::string& update = entries[before + check].SQL;
                 C::Require(update.rfind("update", 0) == 0 &&
                                update.find("'protokolliert'") != std::string::npos,
                            "Eintrag ist nicht das Update: " + update);
                 C::Require(entries[before + check + 1].SQL.rfind("select", 0) == 0,
                            "letzter Eintrag ist nicht der erneute Abruf");
               }},
          }};
}
