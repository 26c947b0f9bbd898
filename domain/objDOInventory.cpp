#include "domain/objDOInventory.h"

#include "dataobject/qelDataObjectField.h"
#include "domain/objDOBase.h"

QEL_DEFINE_CLASS(TobjDOInventory, TqelDataObject, TqelDataObjectClass,
                 TqelDataObject::Make<TobjDOInventory>)

namespace {

// The object fields the inventory shows and edits, in the order they are copied.
constexpr const char* kBaseFields[] = {"Obj_ID_Type", "Obj_Number", "Obj_Name", "Obj_Description",
                                       "Obj_ID_VATType"};

}  // namespace

void TobjDOInventory::DoAfterInsert() {
  TqelDataObject::DoAfterInsert();
  FieldByName("Obj_ID_Type").SetValue(Variant("INV"));
}

bool TobjDOInventory::DoBeforePost() {
  const bool result = TqelDataObject::DoBeforePost();
  // Outside insert and edit there is no row to write the object row for; posting the fields
  // left from an earlier, failed post would insert a stray object row.
  if (State() != dosInsert && State() != dosEdit)
    throw EqelDataObject("DataObject \"" + DOClassName() + "\": Post() ist im Zustand " +
                         (State() == dosNone ? "dosNone" : "dosBrowse") +
                         " nicht möglich, es wird kein Datensatz eingefügt oder bearbeitet");
  auto base = TqelDataObject::Create<TobjDOBase>(Connection());
  base->SetTraceEnabled(TraceEnabled());
  if (State() == dosInsert) {
    base->Insert();
  } else {
    // The inventory row is updated by the key it was loaded with; the object row must be the
    // same one, not the one a changed key field names.
    base->Fetch(EditPKValue(), false);
    base->Edit();
  }
  for (const char* name : kBaseFields) {
    const Variant value = FieldByName(name).Value();
    base->FieldByName(name).SetValue(value);
  }
  const bool posted = base->Post();
  if (State() == dosInsert) {
    const Variant key = base->PKValue();
    FieldByName(PKName()).SetValue(key);
  }
  return result || posted;
}

void TobjDOInventory::DoAfterDelete(const Variant& APKValue) {
  TqelDataObject::DoAfterDelete(APKValue);
  auto base = TqelDataObject::Create<TobjDOBase>(Connection());
  base->SetTraceEnabled(TraceEnabled());
  base->Delete(APKValue);
}
