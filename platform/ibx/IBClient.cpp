#include "platform/ibx/IBClient.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/ibx/IBError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/OS.h"

namespace qel::ibx {

void PrepareLockFolder() {
  const char* current = std::getenv("FIREBIRD_LOCK");
  if (current && *current) return;
  // The name is predictable, so another user may have made it first: only a real folder of
  // this user that nobody else can write to is used; anything else could let them tamper with
  // the engine's locks.
  std::string dir = GetTempDirectory() + "qel-firebird-" + std::to_string(geteuid());
  try {
    ForcePrivateDirectory(dir);
  } catch (const EInOutError& e) {
    throw EIBError("Sperrordner der Datenbank-Engine: " + e.Message());
  }
  setenv("FIREBIRD_LOCK", dir.c_str(), 0);
}

Firebird::IMaster* Master() {
  static Firebird::IMaster* master = [] {
    PrepareLockFolder();
    return Firebird::fb_get_master_interface();
  }();
  return master;
}

Firebird::IUtil* Util() {
  static Firebird::IUtil* util = Master()->getUtilInterface();
  return util;
}

Firebird::IProvider* Dispatcher() {
  // One provider for the process; it lives until the client library shuts down at exit.
  static Firebird::IProvider* provider = Master()->getDispatcher();
  return provider;
}

std::string StatusText(Firebird::IStatus* AStatus) {
  std::vector<char> buf(4096);
  for (;;) {
    unsigned n = Util()->formatStatus(buf.data(), static_cast<unsigned>(buf.size()), AStatus);
    // A text that fills the buffer may have been cut; try again with more room.
    if (n < buf.size() - 1 || buf.size() >= 65536) return std::string(buf.data(), n);
    buf.resize(buf.size() * 4);
  }
}

void RaiseStatus(Firebird::IStatus* AStatus) {
  const intptr_t* errors = AStatus->getErrors();
  std::vector<long> codes;
  // The first code is the first entry's only when that entry is an error code.
  if (!errors || errors[0] != isc_arg_gds) codes.push_back(0);
  for (const intptr_t* p = errors; p && *p != isc_arg_end;) {
    const intptr_t type = *p++;
    if (type == isc_arg_gds) codes.push_back(static_cast<long>(*p));
    p += type == isc_arg_cstring ? 2 : 1;  // a counted string has its length and its text
  }
  throw EIBError(StatusText(AStatus), std::move(codes));
}

bool StatusHasError(Firebird::IStatus* AStatus, intptr_t ACode) {
  const intptr_t* p = AStatus->getErrors();
  while (p && *p != isc_arg_end) {
    const intptr_t type = *p++;
    if (type == isc_arg_gds && *p == ACode) return true;
    p += type == isc_arg_cstring ? 2 : 1;  // a counted string has its length and its text
  }
  return false;
}

void CheckNoNul(const std::string& AText) {
  size_t at = AText.find('\0');
  if (at != std::string::npos)
    throw EIBError("Die SQL-Anweisung enthält an Position " + std::to_string(at + 1) +
                   " ein NUL-Zeichen und wird nicht ausgeführt");
}

}  // namespace qel::ibx
