/*
 * Keeps a push button in step with an action through two signal connections.
 */
#include "forms/qelActionButton.h"

#include <QAction>
#include <QPushButton>

QPushButton* NewActionButton(QAction& AAction, QWidget* AParent) {
  auto* button = new QPushButton(AParent);  // owned by AParent
  auto update = [button, &AAction] {
    button->setText(AAction.text());
    button->setToolTip(AAction.toolTip());
    button->setEnabled(AAction.isEnabled());
  };
  update();
  // With button as the context, Qt drops this connection when the button is destroyed.
  QObject::connect(&AAction, &QAction::changed, button, update);
  QObject::connect(button, &QPushButton::clicked, &AAction, [&AAction] { AAction.trigger(); });
  return button;
}
