#pragma once
/// \file
/// The library's exception tree: EqelException records the object whose operation failed and,
/// optionally, the exception that caused the failure; one class per area derives from it.

#include <exception>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

/// Base of every exception of the library: records the object whose operation failed and may carry
/// the inner exception that caused it.
class EqelException : public Exception {
 public:
  /// Message only: no raising object, no inner exception.
  explicit EqelException(std::string AMessage);
  /// The failure of an operation of aRaisingObject (borrowed, may be null).
  EqelException(const void* aRaisingObject, std::string aMessage);
  /// As above, wrapping aInner (for example std::current_exception() inside a handler); the
  /// inner exception stays alive as long as this exception or a copy of it does.
  EqelException(const void* aRaisingObject, std::string aMessage, std::exception_ptr aInner);

  const char* ClassName() const noexcept override { return "EqelException"; }

  /// The exception that caused this one, or null when none was given.
  const std::exception* InnerException() const noexcept { return FInnerObject; }
  /// The same exception as a pointer that can be rethrown (std::rethrow_exception).
  const std::exception_ptr& InnerExceptionPtr() const noexcept { return FInnerException; }
  /// The object whose operation failed, or null; never dereferenced by this class.
  const void* RaisingObject() const noexcept { return FRaisingObject; }

 private:
  const void* FRaisingObject = nullptr;
  std::exception_ptr FInnerException;
  /// Points into the object FInnerException keeps alive; null for a non-std exception.
  const std::exception* FInnerObject = nullptr;
};

/// Groups the failures of the connection layer; never raised itself.
QEL_DECLARE_EXCEPTION(EqelDALConnection, EqelException);
/// An operation, dataset or query class the connection's back-end does not support.
QEL_DECLARE_EXCEPTION(EqelDALConnectionNotSupported, EqelDALConnection);
/// A statement met a row another user's open transaction holds and the lock timeout passed (or
/// the other transaction changed it meanwhile); nothing was written. Wraps the engine's error.
QEL_DECLARE_EXCEPTION(EqelDALLockConflict, EqelDALConnection);
/// A running statement was stopped because CancelStatement asked for it; the connection stays
/// open and usable. Wraps the engine's error.
QEL_DECLARE_EXCEPTION(EqelDALCancelled, EqelDALConnection);
/// The session of a statement that may have changed data ended before its outcome was known
/// (the server restarted, the network was cut, an administrator ended the session), and the
/// back-end cannot tell whether it was executed: it is not run again, since that could do its
/// work twice. Wraps the engine's error; the next operation works on a new session.
class EqelDALOutcomeUnknown : public EqelDALConnection {
 public:
  using EqelDALConnection::EqelDALConnection;
  const char* ClassName() const noexcept override { return "EqelDALOutcomeUnknown"; }

  /// The message RunStatement raises it with.
  static constexpr const char* kText =
      "Die Verbindung zur Datenbank ist während der Anweisung abgebrochen; ob die Anweisung "
      "ausgeführt wurde, ist nicht bekannt";
};
/// A connection name that is not configured, or a failure while building a configured connection.
QEL_DECLARE_EXCEPTION(EqelDALConnectionManager, EqelException);
/// A query whose wrapped dataset is not of the class the query class expects.
QEL_DECLARE_EXCEPTION(EqelDALQuery, EqelException);
/// Misuse of a data object (unknown field names, filters, key fields without value, ...).
QEL_DECLARE_EXCEPTION(EqelDataObject, EqelException);
/// A fetch by key that did not load exactly one row.
QEL_DECLARE_EXCEPTION(EqelDOFetchCountMismatch, EqelDataObject);

/// A field of a row another user changed since it was loaded: its value as loaded, as the
/// database holds it now and as typed here (the loaded value when not changed here).
struct TqelDOConflictField {
  std::string FieldName;  ///< the field's name
  Variant Loaded;         ///< the value when the row was loaded
  Variant Theirs;         ///< the value the database holds now (Null when the row is gone)
  Variant Mine;           ///< the value typed here
};

/// An update or delete refused because another user changed or deleted the row since it was
/// loaded; nothing was written. A fetch-count mismatch too: a row that is gone loads no row by its
/// key, and callers that caught that class around Delete and Post still catch this one.
class EqelDOUpdateConflict : public EqelDOFetchCountMismatch {
 public:
  /// AMessage: the full message; AFields: the fields that differ (empty when deleted).
  EqelDOUpdateConflict(std::string AMessage, bool ADeleted,
                       std::vector<TqelDOConflictField> AFields = {});
  const char* ClassName() const noexcept override { return "EqelDOUpdateConflict"; }

  /// True: the row is gone; false: it holds other values than were loaded.
  bool Deleted() const noexcept { return FDeleted; }
  /// The fields that differ; empty when the row was deleted.
  const std::vector<TqelDOConflictField>& Fields() const noexcept { return FFields; }

  /// The message of a row another user changed.
  static constexpr const char* kChangedText =
      "Der Datensatz wurde inzwischen von einem anderen Benutzer geändert";
  /// The message of a row another user deleted.
  static constexpr const char* kDeletedText =
      "Der Datensatz wurde inzwischen von einem anderen Benutzer gelöscht";

 private:
  bool FDeleted;
  std::vector<TqelDOConflictField> FFields;
};

/// A fault in a data-object definition file or in the definition's use.
QEL_DECLARE_EXCEPTION(EqelDataObjectDefinition, EqelDataObject);
