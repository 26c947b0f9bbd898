#pragma once
/// \file
/// The demo program's main window: the tabbed container fills it and hosts the five sample
/// lists, the object list in front and loaded.

#include <QWidget>

class TfrmLibFormMainContainer;

/// The demo program's main window (see the file comment).
class TfrmLibFormMain : public QWidget {
  Q_OBJECT

 public:
  /// Builds the window and runs FormCreate.
  explicit TfrmLibFormMain(QWidget* AParent = nullptr);

  /// The container (owned by the window), or null when it could not be created.
  TfrmLibFormMainContainer* FrmContainer() const { return FFrmContainer; }

 protected:
  /// Creates and embeds the container and adds the lists in their order. An error of one
  /// AddForm goes to the standard error display and the pages not yet added stay missing.
  void FormCreate();

 private:
  TfrmLibFormMainContainer* FFrmContainer = nullptr;
};
