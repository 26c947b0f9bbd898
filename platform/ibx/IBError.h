#pragma once
// The one exception class of the InterBase client components: every failure of the Firebird
// client library (its status vector) and every misuse of a component is raised as EIBError.

#include <string>

#include "platform/db/DBTypes.h"

class EIBError : public EDatabaseError {
 public:
  explicit EIBError(std::string AMessage, long AIBErrorCode = 0)
      : EDatabaseError(std::move(AMessage)), FIBErrorCode(AIBErrorCode) {}
  const char* ClassName() const noexcept override { return "EIBError"; }
  // The first error code of the client library's status vector (isc_...), 0 for failures the
  // components detect themselves.
  long IBErrorCode() const noexcept { return FIBErrorCode; }

 private:
  long FIBErrorCode;
};
