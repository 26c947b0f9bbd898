#pragma once
/// \file
/// VAT rates with their VAT type and period of validity (an open end is null), with filters in
/// VAT terms and two views that summarise the rates per VAT type.

#include <string>

#include "dataobject/qelDataObject.h"
#include "platform/rtl/DateTime.h"

/// VAT rates (definition invDOKVAT.dod) with due-date filters and the grouped views.
class TinvDOKVAT : public TqelDataObject {
 public:
  QEL_DECLARE_CLASS(TqelDataObjectClass)
  /// A data object on AConnection (borrowed; it must outlive the object); Create() then loads the
  /// definition file of the class, whose faults raise EqelDataObjectDefinition.
  TinvDOKVAT(TCreateKey AKey, TqelDALConnection& AConnection) : TqelDataObject(AKey, AConnection) {}

  /// Only rates of the VAT type AVatTypeID (an equality condition on "Vat_ID_VATType").
  void FilterAddVatType(const std::string& AVatTypeID);
  /// Only rates valid on ADueDate: begun on or before it, ending on or after it or never.
  void FilterAddDueDate(TDateTime ADueDate);
  /// Replaces the filters by VAT type and due date and refreshes; true when exactly one rate is
  /// valid. Never raises for another count: RecordCount tells how many were found.
  bool FetchByDueDate(const std::string& AVatTypeID, TDateTime ADueDate);
  /// Activates the definition's view "GroupByVatType". Raises EqelDataObjectDefinition when the
  /// definition has none.
  void GroupByVatType();
  /// Adds and activates the view "Dynamisch": per VAT token the token, the number of rates and
  /// the lowest, highest, summed and mean rate.
  void AddViewGroupByVatType();
};
