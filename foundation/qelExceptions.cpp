#include "foundation/qelExceptions.h"

EqelException::EqelException(std::string AMessage) : Exception(std::move(AMessage)) {}

EqelException::EqelException(const void* aRaisingObject, std::string aMessage)
    : Exception(std::move(aMessage)), FRaisingObject(aRaisingObject) {}

EqelException::EqelException(const void* aRaisingObject, std::string aMessage,
                             std::exception_ptr aInner)
    : EqelException(aRaisingObject, std::move(aMessage)) {
  FInnerException = std::move(aInner);
  if (!FInnerException) return;
  // Rethrowing yields the very object the pointer keeps alive, so its address stays valid for
  // as long as FInnerException (shared by every copy of this exception) lives.
  try {
    std::rethrow_exception(FInnerException);
  } catch (const std::exception& e) {
    FInnerObject = &e;
  } catch (...) {
  }
}

EqelDOUpdateConflict::EqelDOUpdateConflict(std::string AMessage, bool ADeleted,
                                           std::vector<TqelDOConflictField> AFields)
    : EqelDOFetchCountMismatch(std::move(AMessage)),
      FDeleted(ADeleted),
      FFields(std::move(AFields)) {}
