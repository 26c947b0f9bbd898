#pragma once
/// \file
/// The general dialog form: a white title band with an icon, a title and a description, the
/// dialog's content below it, and OK and Cancel buttons at the bottom. Esc cancels.

#include <string>

#include "forms/qelFCommon.h"

class QAction;
class QLabel;
class QPushButton;

/// A modal dialog form: a title band with picture, title and description, the content area pnlMain
/// and the buttons OK and Abbruch.
class TfrmCommonDialog : public TfrmCommon {
  Q_OBJECT

 public:
  QEL_DECLARE_CLASS(TfrmCommonClass)
  /// A form freed with AOwner when one is given; Create() runs its creation steps.
  explicit TfrmCommonDialog(QWidget* AOwner = nullptr);

  /// @{
  /// The texts of the title band.
  void SetDialogTitle(const std::string& AValue);
  void SetDialogDescription(const std::string& AValue);
  /// @}

  QWidget* pnlTop = nullptr;               ///< the title band
  QLabel* imgMain = nullptr;               ///< the band's picture
  QLabel* lblDialogTitle = nullptr;        ///< the dialog's title
  QLabel* lblDialogDescription = nullptr;  ///< the description under the title
  QWidget* pnlMain = nullptr;              ///< the dialog's content goes here
  QWidget* pnlBottom = nullptr;            ///< the strip of the buttons
  QWidget* pnlBottomButton = nullptr;      ///< holds the buttons, right-aligned
  QPushButton* btnOK = nullptr;            ///< the button of actOK
  QPushButton* btnCancel = nullptr;        ///< the button of actCancel
  QAction* actOK = nullptr;                ///< "OK": closes the dialog as accepted
  QAction* actCancel = nullptr;            ///< "Abbruch", Esc: closes the dialog as cancelled
};
