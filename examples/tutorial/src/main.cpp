// The tutorial application: customers and their regions in a tabbed main window.
//
//   qelTutorial                    shows the main window
//   qelTutorial --screenshot FILE  shows it, saves a picture of it as PNG into FILE and ends
#include <QApplication>
#include <QWindow>
#include <exception>
#include <iostream>
#include <string>

#include "FcrmMain.h"
#include "crmDOCustomer.h"
#include "crmDORegion.h"
#include "crmModMain.h"
#include "dataobject/qelDataObjectRegistry.h"
#include "forms/qelErrorDisplay.h"
#include "forms/qelFCommonContainer.h"
#include "forms/qelFCommonList.h"

namespace {

// Waits until the window is on the screen (the offscreen one too) and every list has its rows.
void WaitUntilShown(TfrmCrmMain& AMain) {
  for (int i = 0; i < 200 && !(AMain.windowHandle() && AMain.windowHandle()->isExposed()); ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  if (TfrmCommonContainer* container = AMain.FrmContainer())
    for (const auto& page : container->FormList())
      if (auto* list = dynamic_cast<TqelFrmCommonList*>(page->Form())) list->WaitForLoad();
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string screenshot;
  if (argc == 3 && std::string(argv[1]) == "--screenshot") {
    screenshot = argv[2];
  } else if (argc != 1) {
    std::cerr << "usage: qelTutorial [--screenshot FILE]\n";
    return 2;
  }
  // Known by name too (FindDataObjectClass), as the library's own classes are.
  RegisterDataObjectClass(*TcrmDOCustomer::StaticClassInfo());
  RegisterDataObjectClass(*TcrmDORegion::StaticClassInfo());
  // Without a person watching, an error goes to the error stream instead of a message box,
  // and fails the run.
  int errors = 0;
  if (!screenshot.empty())
    SetErrorDisplayHandler([&errors](const std::exception& AError) {
      ++errors;
      std::cerr << "qelTutorial: " << AError.what() << "\n";
    });
  try {
    // Lives until the end: destroying it frees the provider and the main connection.
    TcrmModMain module;
    if (!module.ActionStartup()) return 1;
    TfrmCrmMain main;
    main.show();
    if (screenshot.empty()) return QApplication::exec();
    WaitUntilShown(main);
    if (!main.grab().save(QString::fromStdString(screenshot), "PNG")) {
      std::cerr << "qelTutorial: cannot save " << screenshot << "\n";
      return 1;
    }
    return errors == 0 ? 0 : 1;
  } catch (const std::exception& E) {
    // Start-up failed (no configuration, no database): said where someone sees it.
    std::cerr << "qelTutorial: " << E.what() << "\n";
    if (screenshot.empty()) ShowStandardError(E);
    return 1;
  }
}
