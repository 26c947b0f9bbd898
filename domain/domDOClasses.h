#pragma once
/// \file
/// Registration of the sample domain classes with the data-object class registry.

/// Registers TobjDOBase, TobjDOInventory, TinvDOKVAT, TcalDOSDay and the lookup classes
/// TobjDOType and TinvDOVATType; again does nothing. Every program linking qel::domain runs it
/// before main (see domain/CMakeLists.txt).
extern "C" void qelDomainRegisterClasses();
