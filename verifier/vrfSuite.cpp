/*
 * Supplies the helpers a check works with and the runner that turns its outcome into printed
 * lines. A check returns nothing: it passes by returning normally and fails by raising, which
 * Require and RequireEqual do through Fail. Run catches the exception, rolls back what the check
 * left open and then prints the result; for a failure Report adds the last statement from the
 * trace file. The two counters add up over all Run calls and feed PrintSummary.
 */
#include "verifier/vrfSuite.h"

#include <exception>
#include <ostream>

#include "appdb/qelAppServiceProviderDB.h"
#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"
#include "dataobject/qelDataObjectManager.h"
#include "dataobject/qelDataObjectRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/Exception.h"
#include "verifier/vrfTraceFile.h"

std::unique_ptr<TqelDataObject> TvrfCheckContext::Create(const std::string& AClassName) const {
  const TqelDataObjectClass* cls = FindDataObjectClass(AClassName);
  // Fail does not return, so the pointer is valid when it is dereferenced below.
  if (!cls) Fail("die Datenobjekt-Klasse " + AClassName + " ist nicht registriert");
  return FProvider.DataObjectManager().CreateInstance(FConnection, *cls);
}

std::string TvrfCheckContext::Scalar(const std::string& ASQL) const {
  std::unique_ptr<TqelDALQuery> query = FConnection.DAOQueryCreate();
  query->SetSQL(ASQL);
  query->Open();
  // Without a row there is no value to read. Callers cannot tell this result from a row whose
  // value is an empty text.
  if (query->DataSet().Eof()) return std::string();
  return query->DataSet().Fields()[0]->AsVariant().AsString();
}

void TvrfCheckContext::Execute(const std::string& ASQL) const {
  std::unique_ptr<TqelDALQuery> query = FConnection.DAOQueryCreate();
  query->SetSQL(ASQL);
  query->Execute();
}

void TvrfCheckContext::Fail(const std::string& AReason) {
  throw EvrfCheckFailed(AReason);
}

void TvrfCheckContext::Require(bool ACondition, const std::string& AReason) {
  if (!ACondition) Fail(AReason);
}

void TvrfCheckContext::RequireEqual(const std::string& AWhat, const std::string& AExpected,
                                    const std::string& AActual) {
  if (AExpected != AActual)
    Fail(AWhat + ": erwartet \"" + AExpected + "\", erhalten \"" + AActual + "\"");
}

void TvrfCheckContext::RequireEqual(const std::string& AWhat, long long AExpected,
                                    long long AActual) {
  if (AExpected != AActual)
    Fail(AWhat + ": erwartet " + std::to_string(AExpected) + ", erhalten " +
         std::to_string(AActual));
}

void TvrfRunner::Run(const TvrfSuite& ASuite) {
  for (const TvrfCheck& check : ASuite.Checks) {
    const std::string name = ASuite.Name + "/" + check.Name;
    std::string reason;
    try {
      check.Run(FContext);
    } catch (const EvrfCheckFailed& E) {
      // The message stands alone here because it already words the fault; the next handler puts
      // the class name in front, since an unexpected error needs its kind to be understood.
      reason = E.Message();
    } catch (const Exception& E) {
      reason = std::string(E.ClassName()) + ": " + E.Message();
    } catch (const std::exception& E) {
      reason = E.what();
    }
    // A check that failed inside a transaction of its own must not leave it to the next one.
    while (FContext.Connection().TranActive()) {
      try {
        FContext.Connection().TranRollback(nullptr);
      } catch (...) {
        // If the rollback itself fails, the transaction may stay active and the loop would never
        // end, so the runner gives up and goes on.
        break;
      }
    }
    if (reason.empty()) {
      ++FPassed;
      FOut << "ok      " << name << "\n";
    } else {
      ++FFailed;
      Report(name, reason);
    }
    // Flushed after every check, so the finished lines are visible even if a later check hangs or
    // ends the process.
    FOut.flush();
  }
}

void TvrfRunner::Report(const std::string& ACheck, const std::string& AReason) {
  FOut << "FAILED  " << ACheck << ": " << AReason << "\n";
  // Read afresh for each failure. The last entry is simply the latest one logged, so it may come
  // from an earlier check if this one failed before logging a statement.
  const std::vector<TvrfTraceEntry> entries =
      ReadTraceEntries(FContext.Provider().DOTraceFileName());
  if (entries.empty())
    FOut << "        zuletzt protokollierte Anweisung: keine\n";
  else
    FOut << "        zuletzt protokollierte Anweisung (" << entries.back().Header << "):\n"
         << entries.back().SQL << "\n";
}

void TvrfRunner::PrintSummary() {
  FOut << FPassed << " passed, " << FFailed << " failed\n";
  FOut.flush();
}
