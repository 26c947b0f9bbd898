/*
 * Routes reported errors through one replaceable handler and falls back to a message box while
 * none is set. RunGuarded catches, ShowCurrentException recovers the exception as an object, and
 * ShowStandardError displays it.
 */
#include "forms/qelErrorDisplay.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <utility>

#include "platform/rtl/Exception.h"

namespace {

void ShowMessageBox(const std::exception& AError) {
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                        QString::fromStdString(AError.what()));
}

// Built at first use, so it does not depend on the order of static initialization.
TqelErrorDisplayHandler& Handler() {
  static TqelErrorDisplayHandler handler;
  return handler;
}

}  // namespace

void ShowStandardError(const std::exception& AError) {
  // A copy: the handler may replace itself while it runs.
  TqelErrorDisplayHandler handler = Handler();
  if (handler)
    handler(AError);
  else
    ShowMessageBox(AError);
}

void ShowCurrentException() {
  try {
    // Rethrows the exception being handled to sort it by type; with none active this would end in
    // std::terminate.
    throw;
  } catch (const std::exception& e) {
    ShowStandardError(e);
  } catch (...) {
    ShowStandardError(Exception("Unbekannter Fehler"));
  }
}

TqelErrorDisplayHandler SetErrorDisplayHandler(TqelErrorDisplayHandler AHandler) {
  return std::exchange(Handler(), std::move(AHandler));
}

void RunGuarded(const std::function<void()>& AStep) {
  try {
    AStep();
  } catch (...) {
    ShowCurrentException();
  }
}
