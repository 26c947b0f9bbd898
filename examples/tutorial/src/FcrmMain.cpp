#include "FcrmMain.h"

#include "FcrmCustomerList.h"
#include "FcrmRegionList.h"
#include "forms/qelErrorDisplay.h"
#include "forms/qelFCommonContainer.h"

TfrmCrmMain::TfrmCrmMain(QWidget* AParent) : QWidget(AParent) {
  setWindowTitle(QStringLiteral("qel Tutorial – Customers"));
  resize(ScaledDesignSize(*this, 800), ScaledDesignSize(*this, 450));
  // A failure shows in the standard error display; the window stays, without the pages that
  // could not be added.
  RunGuarded([this] {
    // The window owns the container; the container owns the forms on its pages.
    FFrmContainer = TfrmCommon::Create<TfrmCommonContainer>(this).release();
    FFrmContainer->DisplayInContainer(this);
    // Adding a page creates the form through its class reference; the page in front loads its
    // rows, the other one loads them when the user brings it to the front.
    FFrmContainer->AddForm(*TfrmCrmCustomerList::StaticClassInfo(), true);
    FFrmContainer->AddForm(*TfrmCrmRegionList::StaticClassInfo(), false);
  });
}
