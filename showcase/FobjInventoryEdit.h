#pragma once
// The edit form of inventory objects: the object's fields and the serial number. A new
// inventory object starts with the type "Inventar" (set by its data object).

#include "showcase/FobjObjectEdit.h"

class TfrmInventoryEdit : public TfrmObjectEdit {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TfrmInventoryEdit(QWidget* AOwner = nullptr);
};
