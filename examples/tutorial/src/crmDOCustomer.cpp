#include "crmDOCustomer.h"

// The class reference: the data-object manager and the lists create customers through it.
QEL_DEFINE_CLASS(TcrmDOCustomer, TqelDataObject, TqelDataObjectClass,
                 TqelDataObject::Make<TcrmDOCustomer>)
