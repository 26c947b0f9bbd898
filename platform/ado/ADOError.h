#pragma once
/// \file
/// The one exception class of the ADO components: every failure the ODBC driver reports and
/// every misuse of a component is raised as EADOError.

#include <string>

#include "platform/db/DBTypes.h"

/// A failure of the ODBC driver or the components, with the driver's SQLSTATE and native error
/// number when it reported them.
class EADOError : public EDatabaseError {
 public:
  /// An error with its message and, when the driver reported them, its SQLSTATE and native error.
  explicit EADOError(std::string AMessage, std::string ASQLState = std::string(),
                     long ANativeError = 0)
      : EDatabaseError(std::move(AMessage)),
        FSQLState(std::move(ASQLState)),
        FNativeError(ANativeError) {}
  const char* ClassName() const noexcept override { return "EADOError"; }
  /// The five-character state of the driver's first diagnostic record ("42000"), empty for
  /// failures the components detect themselves.
  const std::string& SQLState() const noexcept { return FSQLState; }
  /// The server's or driver's own error number of that record.
  long NativeError() const noexcept { return FNativeError; }

 private:
  std::string FSQLState;
  long FNativeError;
};
