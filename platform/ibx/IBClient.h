#pragma once
/// \file
/// Private to platform/ibx: access to the Firebird client library's OO API. Only the sources of
/// this folder include it, so the client library's headers stay out of the public headers.

#include <firebird/Interface.h>

#include <string>
#include <utility>

namespace qel::ibx {

/// @{
/// The client library's master interface. The first call prepares the embedded engine's lock
/// folder (see PrepareLockFolder) before the library reads its configuration.
Firebird::IMaster* Master();
Firebird::IUtil* Util();
/// @}
/// The provider that routes "host:/path" to a server and a plain path to the embedded engine.
Firebird::IProvider* Dispatcher();

/// Points FIREBIRD_LOCK at a folder private to the user below the temporary folder unless the
/// variable is already set: the engine's default lock folder is shared and often writable by
/// root only. Raises EIBError "Sperrordner der Datenbank-Engine: Verzeichnis '<folder>' ..." when
/// the folder cannot be made or is refused (ForcePrivateDirectory: a symbolic link, another
/// user's folder naming its owner, or one others may write to).
void PrepareLockFolder();

/// The text of a status vector: its messages in order, one per line (continuations start with
/// "-"), as the client library formats them.
std::string StatusText(Firebird::IStatus* AStatus);
/// Raises EIBError with the status vector's text and first error code.
[[noreturn]] void RaiseStatus(Firebird::IStatus* AStatus);
/// Whether the status vector holds the error code anywhere, not only first: the engine often
/// reports a general error (isc_io_error) before the one that tells the cause.
bool StatusHasError(Firebird::IStatus* AStatus, intptr_t ACode);

/// Raises EIBError when a statement text holds a NUL character: the engine ends a statement
/// there even when it is given the length, so "delete from T<NUL> where ..." would run as
/// "delete from T".
void CheckNoNul(const std::string& AText);

/// A status object with its throwing wrapper, disposed with the holder. Calls through the
/// wrapper raise Firebird::FbException; components translate it with Guard at their boundary.
class TStatus {
 public:
  TStatus() : FStatus(Master()->getStatus()), FWrapper(FStatus) {}
  ~TStatus() { FStatus->dispose(); }
  TStatus(const TStatus&) = delete;
  TStatus& operator=(const TStatus&) = delete;
  /// The throwing wrapper, to pass as the status argument of client-library calls.
  Firebird::ThrowStatusWrapper* operator&() { return &FWrapper; }
  /// The throwing wrapper, as operator&.
  Firebird::ThrowStatusWrapper* Get() { return &FWrapper; }

 private:
  Firebird::IStatus* FStatus;
  Firebird::ThrowStatusWrapper FWrapper;
};

/// Runs AFunc and turns a client-library exception into EIBError, once, at the boundary of a
/// component's public operation.
template <class F>
decltype(auto) Guard(F&& AFunc) {
  try {
    return std::forward<F>(AFunc)();
  } catch (const Firebird::FbException& e) {
    RaiseStatus(e.getStatus());
  }
}

/// Owns one reference to a reference-counted interface and releases it when it goes away.
/// Interfaces that need an orderly end (commit, detach, free) are ended explicitly first; the
/// release only cleans up what is left after a failure.
template <class T>
class TFbRef {
 public:
  TFbRef() = default;
  /// Takes over the reference APtr holds (nullptr: none).
  explicit TFbRef(T* APtr) : FPtr(APtr) {}
  ~TFbRef() { Reset(); }
  /// Takes over AOther's reference; AOther holds none afterwards.
  TFbRef(TFbRef&& AOther) noexcept : FPtr(std::exchange(AOther.FPtr, nullptr)) {}
  /// Releases the own reference and takes over AOther's.
  TFbRef& operator=(TFbRef&& AOther) noexcept {
    if (this != &AOther) {
      Reset();
      FPtr = std::exchange(AOther.FPtr, nullptr);
    }
    return *this;
  }
  TFbRef(const TFbRef&) = delete;
  TFbRef& operator=(const TFbRef&) = delete;

  /// The interface, nullptr when none is held.
  T* Get() const { return FPtr; }
  /// Calls into the interface.
  T* operator->() const { return FPtr; }
  /// True when an interface is held.
  explicit operator bool() const { return FPtr != nullptr; }
  /// Gives up ownership without releasing (the interface was ended by a call that frees it).
  T* Detach() { return std::exchange(FPtr, nullptr); }
  /// Releases the interface held, then holds APtr.
  void Reset(T* APtr = nullptr) {
    if (FPtr) FPtr->release();
    FPtr = APtr;
  }

 private:
  T* FPtr = nullptr;
};

/// Owns a disposable (not reference-counted) interface such as an IXpbBuilder.
template <class T>
class TFbDisposable {
 public:
  /// Takes over APtr (nullptr: none), disposed with the holder.
  explicit TFbDisposable(T* APtr) : FPtr(APtr) {}
  ~TFbDisposable() {
    if (FPtr) FPtr->dispose();
  }
  TFbDisposable(const TFbDisposable&) = delete;
  TFbDisposable& operator=(const TFbDisposable&) = delete;
  /// Calls into the interface.
  T* operator->() const { return FPtr; }
  /// The interface, nullptr when none is held.
  T* Get() const { return FPtr; }

 private:
  T* FPtr;
};

}  // namespace qel::ibx
