#pragma once
// The general dialog form: a white title band with an icon, a title and a description, the
// dialog's content below it, and OK and Cancel buttons at the bottom. Esc cancels.

#include <string>

#include "forms/qelFCommon.h"

class QAction;
class QLabel;
class QPushButton;

class TfrmCommonDialog : public TfrmCommon {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  explicit TfrmCommonDialog(QWidget* AOwner = nullptr);

  // The texts of the title band.
  void SetDialogTitle(const std::string& AValue);
  void SetDialogDescription(const std::string& AValue);

  QWidget* pnlTop = nullptr;
  QLabel* imgMain = nullptr;
  QLabel* lblDialogTitle = nullptr;
  QLabel* lblDialogDescription = nullptr;
  QWidget* pnlMain = nullptr;  // the dialog's content goes here
  QWidget* pnlBottom = nullptr;
  QWidget* pnlBottomButton = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QAction* actOK = nullptr;      // "OK": closes the dialog as accepted
  QAction* actCancel = nullptr;  // "Abbruch", Esc: closes the dialog as cancelled
};
