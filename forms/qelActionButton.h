#pragma once
/// \file
/// A push button that stands for an action: it shows the action's caption, hint and enabled
/// state and triggers the action when clicked.

class QAction;
class QPushButton;
class QWidget;

/// A new button in AParent (owned by it) for AAction.
QPushButton* NewActionButton(QAction& AAction, QWidget* AParent);
