#pragma once
/// \file
/// The one exception class of the InterBase client components: every failure of the Firebird
/// client library (its status vector) and every misuse of a component is raised as EIBError.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/db/DBTypes.h"

/// A failure of the Firebird client library or the components, with the engine's error codes.
class EIBError : public EDatabaseError {
 public:
  /// An error with its message and the first error code of the status vector (0: none).
  explicit EIBError(std::string AMessage, long AIBErrorCode = 0)
      : EDatabaseError(std::move(AMessage)), FIBErrorCode(AIBErrorCode) {}
  /// AIBErrorCodes: every error code of the status vector, the first one first.
  EIBError(std::string AMessage, std::vector<long> AIBErrorCodes)
      : EDatabaseError(std::move(AMessage)),
        FIBErrorCode(AIBErrorCodes.empty() ? 0 : AIBErrorCodes.front()),
        FIBErrorCodes(std::move(AIBErrorCodes)) {}
  const char* ClassName() const noexcept override { return "EIBError"; }
  /// The first error code of the client library's status vector (isc_...), 0 for failures the
  /// components detect themselves.
  long IBErrorCode() const noexcept { return FIBErrorCode; }
  /// Whether the status vector held ACode anywhere: the engine often puts a general error
  /// (isc_deadlock) before the one that tells the cause (isc_update_conflict).
  bool HasIBErrorCode(long ACode) const noexcept {
    return ACode == FIBErrorCode ||
           std::find(FIBErrorCodes.begin(), FIBErrorCodes.end(), ACode) != FIBErrorCodes.end();
  }

 private:
  long FIBErrorCode;
  std::vector<long> FIBErrorCodes;
};
