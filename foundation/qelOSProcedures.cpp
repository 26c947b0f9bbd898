#include "foundation/qelOSProcedures.h"

#include "platform/rtl/OS.h"

// The path comes back as a string of any length, so there is no fixed buffer to overflow or to
// read unfilled.
std::string GetTempFolder() {
  return GetUserTempDirectory();
}
