#include "forms/qelWaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

// Override cursors stack, so nested operations each restore exactly what they found.
TqelWaitCursor::TqelWaitCursor() {
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TqelWaitCursor::~TqelWaitCursor() {
  QGuiApplication::restoreOverrideCursor();
}
