#pragma once
/// \file
/// Private to platform/ibx: Ctrl+C, kill and a session's logout end a program that uses the
/// client library, as they would without it.
///
/// On its first call the client library takes over SIGINT and SIGTERM: its handler only wakes a
/// thread of its own that shuts the engine down (and, as that thread may have ended already,
/// not always even that), so the program runs on with every connection lost. Whatever the
/// program had set up for these signals (its own handler, "ignore") is bypassed too.

#include <csignal>

namespace qel::ibx {

/// Put around a call that attaches or creates a database. It notes how the program handles
/// SIGINT and SIGTERM when constructed; when destroyed it undoes a change the call made:
/// - a handler of the program or "ignore" is put back as it was, so the program decides;
/// - where the program left the default (end the process), a signal now first shuts the engine
///   down from a thread of this library, which rolls back what is open, and then ends the
///   process by that same signal, as the default would; a second signal ends it at once.
/// The client library's own shutdown on a signal is refused from the first guard on, so its
/// handler does no harm while it is installed during the call.
class TSignalGuard {
 public:
  TSignalGuard();
  ~TSignalGuard();
  TSignalGuard(const TSignalGuard&) = delete;
  TSignalGuard& operator=(const TSignalGuard&) = delete;

 private:
  struct sigaction FBefore[2];
};

}  // namespace qel::ibx
