// The main program of the GUI tests (forms and demo).
#include <gtest/gtest.h>

#include <QApplication>

// The GUI tests run real widgets: a QApplication on the offscreen platform (unless the
// caller chose a platform) lives for the whole run.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform reports every window feature it lacks; those notes are noise here.
  static const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType AType, const QMessageLogContext& AContext, const QString& AText) {
        if (!AText.startsWith(QLatin1String("This plugin does not support")))
          previous(AType, AContext, AText);
      });
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
