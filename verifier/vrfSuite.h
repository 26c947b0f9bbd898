#pragma once
/// \file
/// Check suites over the sample data objects: a suite is a named list of checks, a check a named
/// step that raises EvrfCheckFailed (or any other exception) when it finds a fault. The runner
/// prints one line per check and a summary.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "foundation/qelExceptions.h"

class TqelAppServiceProviderDB;
class TqelDALConnection;
class TqelDataObject;

/// A check found a fault; the message says what was expected and what came.
QEL_DECLARE_EXCEPTION(EvrfCheckFailed, EqelException);

/// What a check works with: the started provider and its open main connection.
class TvrfCheckContext {
 public:
  /// Both borrowed; AConnection must be open.
  TvrfCheckContext(TqelAppServiceProviderDB& AProvider, TqelDALConnection& AConnection)
      : FProvider(AProvider), FConnection(AConnection) {}

  /// The started database service provider.
  TqelAppServiceProviderDB& Provider() const { return FProvider; }
  /// The open main connection.
  TqelDALConnection& Connection() const { return FConnection; }

  /// A data object of the registered class AClassName, created by the provider's data-object
  /// manager on the connection. Raises EvrfCheckFailed when no such class is registered.
  std::unique_ptr<TqelDataObject> Create(const std::string& AClassName) const;
  /// As Create, as the class T.
  template <class T>
  std::unique_ptr<T> Create(const std::string& AClassName) const {
    std::unique_ptr<TqelDataObject> object = Create(AClassName);
    T* typed = dynamic_cast<T*>(object.get());
    if (!typed) Fail("die Klasse " + AClassName + " hat nicht den erwarteten Typ");
    object.release();
    return std::unique_ptr<T>(typed);
  }
  /// The first column of the first row of ASQL, run on the connection; empty when no row came.
  std::string Scalar(const std::string& ASQL) const;
  /// Runs a statement that returns no rows.
  void Execute(const std::string& ASQL) const;

  /// Raises EvrfCheckFailed with AReason.
  [[noreturn]] static void Fail(const std::string& AReason);
  /// Raises EvrfCheckFailed unless ACondition.
  static void Require(bool ACondition, const std::string& AReason);
  /// Raises EvrfCheckFailed "<AWhat>: erwartet <AExpected>, erhalten <AActual>" unless equal.
  static void RequireEqual(const std::string& AWhat, const std::string& AExpected,
                           const std::string& AActual);
  /// As above, for whole numbers.
  static void RequireEqual(const std::string& AWhat, long long AExpected, long long AActual);

 private:
  TqelAppServiceProviderDB& FProvider;
  TqelDALConnection& FConnection;
};

/// One check: a named step of a suite.
struct TvrfCheck {
  std::string Name;                            ///< shown in the outcome line
  std::function<void(TvrfCheckContext&)> Run;  ///< the step; raises when it finds a fault
};

/// A named list of checks.
struct TvrfSuite {
  std::string Name;               ///< as given to --suite
  std::string Description;        ///< for --list
  std::vector<TvrfCheck> Checks;  ///< run in this order
};

/// The suites of the check program, in the order they run.
const std::vector<TvrfSuite>& VerifierSuites();

/// Runs checks and prints their outcome.
class TvrfRunner {
 public:
  /// AContext and AOut are borrowed.
  TvrfRunner(TvrfCheckContext& AContext, std::ostream& AOut) : FContext(AContext), FOut(AOut) {}

  /// Runs every check of ASuite: one line "ok <suite>/<check>" or "FAILED <suite>/<check>:
  /// <reason>" followed by the statement the trace file holds last. Failures never propagate;
  /// a transaction a failed check left open is rolled back.
  void Run(const TvrfSuite& ASuite);
  /// The last line: "<passed> passed, <failed> failed".
  void PrintSummary();

  /// The number of checks that passed so far.
  int Passed() const { return FPassed; }
  /// The number of checks that failed so far.
  int Failed() const { return FFailed; }

 private:
  void Report(const std::string& ACheck, const std::string& AReason);

  TvrfCheckContext& FContext;
  std::ostream& FOut;
  int FPassed = 0;
  int FFailed = 0;
};
