#pragma once
// The main window: the library's tabbed container fills it, with the customers in front and
// the regions on a second page.

#include <QWidget>

class TfrmCommonContainer;

class TfrmCrmMain : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmCrmMain(QWidget* AParent = nullptr);

  // The container (owned by the window), or null when it could not be created.
  TfrmCommonContainer* FrmContainer() const { return FFrmContainer; }

 private:
  TfrmCommonContainer* FFrmContainer = nullptr;
};
