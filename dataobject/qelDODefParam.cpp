/*
 * Both names are read through the borrowed table field on each call.
 */
#include "dataobject/qelDODefParam.h"

#include "dataobject/qelDODefTable.h"

const std::string& TqelDODefPostParameter::FieldName() const {
  return FTblField->Alias();
}

const std::string& TqelDODefPostParameter::TblFieldName() const {
  return FTblField->Name();
}
