#pragma once
/// \file
/// The check suites of the program, one function each (the runner's VerifierSuites lists them).

#include "verifier/vrfSuite.h"

/// @{
/// Fetching and navigation; filtering (VAT by due date, today); both grouped VAT views.
TvrfSuite VerifierFetchSuite();
TvrfSuite VerifierFilterSuite();
TvrfSuite VerifierGroupSuite();
/// @}
/// @{
/// Inserting under every key mode of the samples; editing; nested transactions; deleting.
TvrfSuite VerifierInsertSuite();
TvrfSuite VerifierEditSuite();
TvrfSuite VerifierTransactionSuite();
TvrfSuite VerifierDeleteSuite();
/// @}
/// The trace file's entries.
TvrfSuite VerifierTraceSuite();

/// Helpers shared by the suites.
namespace vrf {
/// The number the count statement ASQL returns.
long long Count(const TvrfCheckContext& AContext, const std::string& ASQL);
}  // namespace vrf
