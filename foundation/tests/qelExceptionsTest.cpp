/*
 * Pins down the exception classes by what a handler can observe: the runtime class name, the catch
 * clauses that match, the recorded raising object and the inner exception. One table test compares
 * names and casts, while the others build or throw exceptions and inspect them afterwards. The
 * inner exception travels as a std::exception_ptr, and the later tests follow it through copying,
 * throwing and rethrowing.
 */
#include "foundation/qelExceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

TEST(qelExceptions, ClassNamesAndParents) {
  struct Case {
    // The reference keeps the dynamic type that ClassName and the casts depend on; a member of
    // type Exception would slice it off. The exceptions therefore have to be named locals that
    // outlive the table.
    const Exception& Value;
    const char* Name;
    bool IsDALConnection;
    bool IsDataObject;
    bool IsFetchCountMismatch;
  };
  const EqelException base("m");
  const EqelDALConnection dal("m");
  const EqelDALConnectionNotSupported notSupported("m");
  const EqelDALConnectionManager manager("m");
  const EqelDALQuery query("m");
  const EqelDataObject dataObject("m");
  const EqelDOFetchCountMismatch mismatch("m");
  const EqelDataObjectDefinition definition("m");
  const EqelDOUpdateConflict conflict("m", true);
  const Case cases[] = {
      {base, "EqelException", false, false, false},
      {dal, "EqelDALConnection", true, false, false},
      {notSupported, "EqelDALConnectionNotSupported", true, false, false},
      {manager, "EqelDALConnectionManager", false, false, false},
      {query, "EqelDALQuery", false, false, false},
      {dataObject, "EqelDataObject", false, true, false},
      {mismatch, "EqelDOFetchCountMismatch", false, true, true},
      {definition, "EqelDataObjectDefinition", false, true, false},
      {conflict, "EqelDOUpdateConflict", false, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.Value.ClassName(), c.Name);
    EXPECT_NE(dynamic_cast<const EqelException*>(&c.Value), nullptr) << c.Name;
    // EqelDALConnectionNotSupported passes this cast but EqelDALConnectionManager does not, so a
    // handler for EqelDALConnection misses the manager's errors.
    EXPECT_EQ(dynamic_cast<const EqelDALConnection*>(&c.Value) != nullptr, c.IsDALConnection)
        << c.Name;
    EXPECT_EQ(dynamic_cast<const EqelDataObject*>(&c.Value) != nullptr, c.IsDataObject) << c.Name;
    // An update conflict is also a fetch count mismatch, so a handler for the mismatch catches it
    // too unless the conflict is handled first.
    EXPECT_EQ(dynamic_cast<const EqelDOFetchCountMismatch*>(&c.Value) != nullptr,
              c.IsFetchCountMismatch)
        << c.Name;
  }
}

TEST(qelExceptions, MessageOnlyHasNoRaisingObjectAndNoInner) {
  try {
    throw EqelDOFetchCountMismatch("2 Zeilen statt einer");
  } catch (const Exception& e) {  // library handlers catch the base class
    EXPECT_STREQ(e.what(), "2 Zeilen statt einer");
    EXPECT_EQ(e.Message(), "2 Zeilen statt einer");
    const auto& q = dynamic_cast<const EqelException&>(e);
    EXPECT_EQ(q.RaisingObject(), nullptr);
    EXPECT_EQ(q.InnerException(), nullptr);
    // A null InnerException does not prove this by itself, since it is also null for an inner
    // object that is no std::exception.
    EXPECT_FALSE(q.InnerExceptionPtr());
  }
}

TEST(qelExceptions, RaisingObjectIsRecordedNotOwned) {
  int owner = 0;
  EqelDALConnectionManager e(&owner, "Verbindung 'X' ist nicht konfiguriert");
  EXPECT_EQ(e.RaisingObject(), &owner);
  EXPECT_EQ(e.InnerException(), nullptr);
  EXPECT_EQ(e.Message(), "Verbindung 'X' ist nicht konfiguriert");
}

// Wraps a platform failure the way a back-end does, inside the handler of the failure.
EqelDALConnectionNotSupported Wrap(const void* AOwner) {
  try {
    throw EConvertError("'x' ist kein gültiger Integerwert");
  } catch (...) {
    // std::current_exception gives an empty pointer outside a handler, so it has to be called
    // here. Once the return leaves the handler, the wrapper's pointer keeps the EConvertError
    // alive.
    return EqelDALConnectionNotSupported(AOwner, "Query kann nicht gebunden werden",
                                         std::current_exception());
  }
}

TEST(qelExceptions, InnerExceptionOutlivesTheHandler) {
  int owner = 0;
  std::unique_ptr<EqelException> copy;
  {
    EqelDALConnectionNotSupported outer = Wrap(&owner);
    // The concrete class is named because constructing an EqelException from outer would slice it,
    // and the ClassName check below would fail.
    copy = std::make_unique<EqelDALConnectionNotSupported>(outer);
  }  // the wrapper and the handler are gone; the copy still holds the inner exception
  ASSERT_NE(copy->InnerException(), nullptr);
  EXPECT_STREQ(copy->InnerException()->what(), "'x' ist kein gültiger Integerwert");
  const auto* inner = dynamic_cast<const EConvertError*>(copy->InnerException());
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(inner->ClassName(), "EConvertError");
  EXPECT_EQ(copy->RaisingObject(), &owner);
  EXPECT_STREQ(copy->ClassName(), "EqelDALConnectionNotSupported");
  try {
    std::rethrow_exception(copy->InnerExceptionPtr());
  } catch (const EConvertError& e) {
    // The equal address needs rethrow_exception to throw the stored object itself, as libstdc++
    // does, and not a copy.
    EXPECT_EQ(&e, copy->InnerException());
  }
}

TEST(qelExceptions, ThrownWrapperKeepsItsInner) {
  try {
    try {
      // The inner exception need not come from the library's own hierarchy.
      throw std::runtime_error("Plattformfehler");
    } catch (...) {
      throw EqelDALQuery(nullptr, "aussen", std::current_exception());
    }
  } catch (const EqelException& e) {
    ASSERT_NE(e.InnerException(), nullptr);
    EXPECT_STREQ(e.InnerException()->what(), "Plattformfehler");
    EXPECT_STREQ(e.what(), "aussen");
  }
}

TEST(qelExceptions, InnerThatIsNoStdExceptionIsStillKept) {
  // An int has no std::exception part to point at, so InnerException gives null, while the
  // exception_ptr still identifies the object.
  std::exception_ptr p = std::make_exception_ptr(42);
  EqelException e(nullptr, "m", p);
  EXPECT_EQ(e.InnerException(), nullptr);
  EXPECT_EQ(e.InnerExceptionPtr(), p);
}

}  // namespace
