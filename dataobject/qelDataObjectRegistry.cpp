/*
 * Keeps one process-wide list of borrowed class descriptors. Registration consults the same
 * case-insensitive lookup that callers use, so a name that differs only in case adds no second
 * entry.
 */
#include "dataobject/qelDataObjectRegistry.h"

#include "platform/rtl/StringList.h"

namespace {

// Created on first use, so units may register from their static initialisation.
std::vector<const TqelDataObjectClass*>& Classes() {
  static std::vector<const TqelDataObjectClass*> classes;
  return classes;
}

}  // namespace

void RegisterDataObjectClass(const TqelDataObjectClass& ADOClass) {
  if (!FindDataObjectClass(ADOClass.ClassName())) Classes().push_back(&ADOClass);
}

const TqelDataObjectClass* FindDataObjectClass(const std::string& AClassName) {
  for (const TqelDataObjectClass* c : Classes())
    if (SameText(c->ClassName(), AClassName)) return c;
  return nullptr;
}

std::vector<const TqelDataObjectClass*> RegisteredDataObjectClasses() {
  // Returned by value: later registrations do not appear in it.
  return Classes();
}
