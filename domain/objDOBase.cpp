/*
 * Defines the class TobjDOBase; its behaviour is inherited from TqelDataObject.
 */
#include "domain/objDOBase.h"

QEL_DEFINE_CLASS(TobjDOBase, TqelDataObject, TqelDataObjectClass, TqelDataObject::Make<TobjDOBase>)
