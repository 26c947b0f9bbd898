#pragma once
/// \file
/// The base exception class and the platform's own error classes.

#include <exception>
#include <string>

/// Base of every exception the library and its platform layer raise: carries the message and
/// reports its class name (used in messages that name the class of a failure).
class Exception : public std::exception {
 public:
  /// An exception carrying the message AMessage.
  explicit Exception(std::string AMessage) : FMessage(std::move(AMessage)) {}
  /// The message, as what() returns it.
  const std::string& Message() const noexcept { return FMessage; }
  /// Replaces the message (callers add context as the exception passes up).
  void SetMessage(std::string AMessage) { FMessage = std::move(AMessage); }
  /// The message as a C string; valid while the exception lives.
  const char* what() const noexcept override { return FMessage.c_str(); }
  /// The name of the exception's class; each derived class reports its own.
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::string FMessage;
};

/// The class name of any exception: ClassName() for ours, the demangled type name otherwise.
std::string ExceptionClassName(const std::exception& AException);

/// Declares an exception class that only adds its own class name.
#define QEL_DECLARE_EXCEPTION(Cls, Parent)                           \
  class Cls : public Parent {                                        \
   public:                                                           \
    using Parent::Parent;                                            \
    const char* ClassName() const noexcept override { return #Cls; } \
  }

QEL_DECLARE_EXCEPTION(EConvertError, Exception);  ///< text that is no number, date or time
QEL_DECLARE_EXCEPTION(EVariantError, Exception);  ///< variant misuse
QEL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);  ///< a variant that cannot convert
QEL_DECLARE_EXCEPTION(EInOutError, Exception);                ///< a failed file operation
QEL_DECLARE_EXCEPTION(EStreamError, Exception);               ///< file stream failures
QEL_DECLARE_EXCEPTION(EFOpenError, EStreamError);    ///< a file that cannot be opened for reading
QEL_DECLARE_EXCEPTION(EFCreateError, EStreamError);  ///< a file that cannot be created
QEL_DECLARE_EXCEPTION(EListError, Exception);        ///< an index outside a list
