/*
 * Finds a class name for messages: library exceptions report their own, others get the demangled
 * type name.
 */
#include "platform/rtl/Exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

std::string ExceptionClassName(const std::exception& AException) {
  if (auto* e = dynamic_cast<const Exception*>(&AException)) return e->ClassName();
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(AException).name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name ? name : typeid(AException).name();
  // The demangler allocates with malloc; result already holds a copy.
  std::free(name);
  return result;
}
