#pragma once
/// \file
/// The edit form of inventory objects: the object's fields and the serial number. A new
/// inventory object starts with the type "Inventar" (set by its data object).

#include "showcase/FobjObjectEdit.h"

/// The edit form of inventory objects (see the file comment).
class TfrmInventoryEdit : public TfrmObjectEdit {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TfrmInventoryEdit(QWidget* AOwner = nullptr);
};
