/*
 * Builds SQL filter conditions for VAT rates and switches the object to views grouped by VAT type.
 * The filter methods only add conditions; rows are loaded by Refresh(), which FetchByDueDate calls
 * itself and callers of the view methods call afterwards.
 */
#include "domain/invDOKVAT.h"

#include "dataobject/qelDataObjectDefinition.h"
#include "dataobject/qelDataObjectField.h"

QEL_DEFINE_CLASS(TinvDOKVAT, TqelDataObject, TqelDataObjectClass, TqelDataObject::Make<TinvDOKVAT>)

void TinvDOKVAT::FilterAddVatType(const std::string& AVatTypeID) {
  FilterAdd("Vat_ID_VATType", Variant(AVatTypeID));
}

void TinvDOKVAT::FilterAddDueDate(TDateTime ADueDate) {
  const Variant dueDate = Variant::FromDateTime(ADueDate);
  const std::string begun = FilterBuild("Vat_Valid_Beg", dueDate, "<=");
  const std::string notEnded = FilterBuild("Vat_Valid_End", dueDate, ">=");
  // A null end never satisfies ">=", so open-ended rates need their own condition. The parentheses
  // below keep the "or" from bypassing the start date, since "and" binds tighter.
  const std::string openEnd = FilterBuild("Vat_Valid_End", Variant::Null());
  FilterAdd(begun + " and (" + notEnded + " or " + openEnd + ")");
}

bool TinvDOKVAT::FetchByDueDate(const std::string& AVatTypeID, TDateTime ADueDate) {
  FilterClear();
  FilterAddVatType(AVatTypeID);
  FilterAddDueDate(ADueDate);
  Refresh();
  return RecordCount() == 1;
}

void TinvDOKVAT::GroupByVatType() {
  DODef().SelectActiveView("GroupByVatType");
}

void TinvDOKVAT::AddViewGroupByVatType() {
  TqelDataObjectDefinition& def = DODef();
  def.AddView("Dynamisch", true);
  def.AddViewField("VatType_Token", "", doafNone);
  def.AddViewField("VatType_Token", "", doafCount);
  for (TqelDODefAggFunc func : {doafMin, doafMax, doafSum, doafAvg})
    def.AddViewField("Vat_Value_", "", func);
  def.AddViewGroupByField("VatType_Token");
}
