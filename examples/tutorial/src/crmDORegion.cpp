#include "crmDORegion.h"

#include "platform/rtl/Variant.h"

QEL_DEFINE_CLASS(TcrmDORegion, TqelDataObject, TqelDataObjectClass,
                 TqelDataObject::Make<TcrmDORegion>)

void TcrmDORegion::FilterAddActive() {
  // The value becomes a literal of the connection's dialect; it never enters the SQL as text.
  FilterAdd("Region_Active", Variant(true));
}
