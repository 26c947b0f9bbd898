#pragma once
/// \file
/// How a back-end's unit registers its connection class with the connection factory.
///
/// A static library contributes only the units a program references, so each back-end unit
/// exports an extern "C" function that a linker option of qel::dal names (see
/// dal/CMakeLists.txt); referencing it pulls the unit in, and a static object of the unit then
/// calls it while the program starts. Calling the function again does nothing.

#include "dal/qelDALConnection.h"

/// Calls ARegister once at construction: the static object of a back-end unit.
struct TqelDALConnectionRegistrar {
  /// Calls ARegister.
  explicit TqelDALConnectionRegistrar(void (*ARegister)()) { ARegister(); }
};

/// In a back-end's unit: defines the class information of CLASS (derived from PARENT, created
/// through TqelDALConnection::Make), the function FUNCTION that registers CLASS under TYPE_ID
/// once per process, and the static object that calls FUNCTION at start.
#define QEL_DAL_REGISTER_CONNECTION(FUNCTION, TYPE_ID, CLASS, PARENT)                     \
  QEL_DEFINE_CLASS(CLASS, PARENT, TqelDALConnectionClass, TqelDALConnection::Make<CLASS>) \
  extern "C" void FUNCTION() {                                                            \
    static const bool registered = [] {                                                   \
      TqelDALConnectionFactory::RegisterConnetion(TYPE_ID, CLASS::StaticClassInfo());     \
      return true;                                                                        \
    }();                                                                                  \
    (void)registered;                                                                     \
  }                                                                                       \
  namespace {                                                                             \
  const TqelDALConnectionRegistrar g##FUNCTION##Registrar(FUNCTION);                      \
  }
