#pragma once
/// \file
/// Creates data objects of a class chosen at run time, so callers hold only a class reference.

#include <memory>

#include "dataobject/qelDataObject.h"

/// Creates data objects through their class references.
class TqelDataObjectManager {
 public:
  /// A new instance of ADOClass on AConnection (borrowed; it must outlive the instance); the
  /// caller owns it. The constructor's failures (no definition file, a faulty definition, an
  /// abstract class) propagate and nothing is returned.
  std::unique_ptr<TqelDataObject> CreateInstance(TqelDALConnection& AConnection,
                                                 const TqelDataObjectClass& ADOClass) const;
};
