#pragma once
// The container of the main window; adds nothing to the tabbed container.

#include "forms/qelFCommonContainer.h"

class TfrmLibFormMainContainer : public TfrmCommonContainer {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TfrmLibFormMainContainer(QWidget* AOwner = nullptr);
};
