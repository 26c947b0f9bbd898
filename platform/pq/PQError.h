#pragma once
/// \file
/// The one exception class of the PostgreSQL client components: every failure the server or the
/// client library reports, and every misuse of a component, is raised as EPQError.

#include <string>

#include "platform/db/DBTypes.h"

/// A failure of the server, libpq or the components, with the SQLSTATE the server reported.
class EPQError : public EDatabaseError {
 public:
  /// An error with its message and SQLSTATE (empty: none).
  explicit EPQError(std::string AMessage, std::string ASQLState = std::string())
      : EDatabaseError(std::move(AMessage)), FSQLState(std::move(ASQLState)) {}
  const char* ClassName() const noexcept override { return "EPQError"; }
  /// The five-character SQLSTATE the server reported ("23505", "57P01", ...); "08006" when the
  /// connection broke without one, empty for failures the components detect themselves.
  const std::string& SQLState() const noexcept { return FSQLState; }

 private:
  std::string FSQLState;
};
