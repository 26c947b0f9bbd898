/*
 * Defines the container's class record with its base and maker function; the constructor only sets
 * the title.
 */
#include "showcase/FLibFormMainContainer.h"

QEL_DEFINE_CLASS(TfrmLibFormMainContainer, TfrmCommonContainer, TfrmCommonClass,
                 &TfrmCommon::Make<TfrmLibFormMainContainer>)

TfrmLibFormMainContainer::TfrmLibFormMainContainer(QWidget* AOwner) : TfrmCommonContainer(AOwner) {
  setWindowTitle(QStringLiteral("frmLibFormMainContainer"));
}
