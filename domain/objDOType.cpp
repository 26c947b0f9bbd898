/*
 * Defines the class TobjDOType; its behaviour is inherited from TqelDataObject.
 */
#include "domain/objDOType.h"

QEL_DEFINE_CLASS(TobjDOType, TqelDataObject, TqelDataObjectClass, TqelDataObject::Make<TobjDOType>)
