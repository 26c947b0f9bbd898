#pragma once
/// \file
/// The container of the main window; adds nothing to the tabbed container.

#include "forms/qelFCommonContainer.h"

/// The tabbed container of the main window.
class TfrmLibFormMainContainer : public TfrmCommonContainer {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TfrmLibFormMainContainer(QWidget* AOwner = nullptr);
};
