/*
 * Defines the class TinvDOVATType; its behaviour is inherited from TqelDataObject.
 */
#include "domain/invDOVATType.h"

QEL_DEFINE_CLASS(TinvDOVATType, TqelDataObject, TqelDataObjectClass,
                 TqelDataObject::Make<TinvDOVATType>)
