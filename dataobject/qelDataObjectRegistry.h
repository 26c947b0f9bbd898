#pragma once
/// \file
/// Data-object classes by name, so that a class named in configuration or on a command line
/// becomes a class reference for the data-object manager.

#include <string>
#include <vector>

#include "dataobject/qelDataObject.h"

/// Registers ADOClass (borrowed; class descriptors live as long as the process) under its class
/// name. A name registered before keeps its first class.
void RegisterDataObjectClass(const TqelDataObjectClass& ADOClass);
/// The class registered under AClassName (letter case ignored), or null.
const TqelDataObjectClass* FindDataObjectClass(const std::string& AClassName);
/// The registered classes in the order of registration.
std::vector<const TqelDataObjectClass*> RegisteredDataObjectClasses();
