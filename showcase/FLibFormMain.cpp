/*
 * Sizes and centres the main window, then fills it with a container that receives the list forms
 * one after another. The window must exist first, since it becomes the container's parent.
 */
#include "showcase/FLibFormMain.h"

#include <QGuiApplication>
#include <QScreen>

#include "forms/qelErrorDisplay.h"
#include "showcase/FLibFormMainContainer.h"
#include "showcase/FcalStammDayList.h"
#include "showcase/FinvKatVATGroupByVATTypeList.h"
#include "showcase/FinvKatVATList.h"
#include "showcase/FobjInventoryList.h"
#include "showcase/FobjObjectList.h"

TfrmLibFormMain::TfrmLibFormMain(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("frmLibFormMain"));
  setWindowTitle(QStringLiteral("qel Showcase – Beispieldaten"));
  resize(ScaledDesignSize(*this, 1067), ScaledDesignSize(*this, 669));
  // Needs the size set above: on a free area of 1920 by 1040, a window of 1067 by 669 moves to
  // 426, 185.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  FormCreate();
}

void TfrmLibFormMain::FormCreate() {
  RunGuarded([this] {
    // The window passed as owner frees the container, so the smart pointer gives it up.
    FFrmContainer = TfrmCommon::Create<TfrmLibFormMainContainer>(this).release();
    FFrmContainer->DisplayInContainer(this);
    FFrmContainer->show();
    FFrmContainer->AddForm(*TfrmCalDayList::StaticClassInfo(), false);
    FFrmContainer->AddForm(*TfrmInvVATList::StaticClassInfo(), false);
    FFrmContainer->AddForm(*TfrmInvVATGroupByVATTypeList::StaticClassInfo(), false);
    FFrmContainer->AddForm(*TfrmObjectList::StaticClassInfo(), true);
    FFrmContainer->AddForm(*TfrmInventoryList::StaticClassInfo(), false);
  });
}
