/*
 * Gathers the suites into one list, built on the first call, and turns the text of a count
 * statement into a number for their checks.
 */
#include "verifier/vrfSuites.h"

#include <string>

const std::vector<TvrfSuite>& VerifierSuites() {
  static const std::vector<TvrfSuite> suites = {
      VerifierFetchSuite(),  VerifierFilterSuite(), VerifierGroupSuite(),
      VerifierInsertSuite(), VerifierEditSuite(),   VerifierTransactionSuite(),
      VerifierDeleteSuite(), VerifierTraceSuite(),
  };
  return suites;
}

long long vrf::Count(const TvrfCheckContext& AContext, const std::string& ASQL) {
  const std::string value = AContext.Scalar(ASQL);
  // An empty result counts as 0; text without a leading number makes std::stoll throw.
  return value.empty() ? 0 : std::stoll(value);
}
