#pragma once
// Registration of the sample domain classes with the data-object class registry.

// Registers TobjDOBase, TobjDOInventory, TinvDOKVAT and TcalDOSDay; again does nothing. Every
// program linking qel::domain runs it before main (see domain/CMakeLists.txt).
extern "C" void qelDomainRegisterClasses();
