#include "showcase/modShowcaseMain.h"

#include <QApplication>
#include <QProgressDialog>
#include <ostream>
#include <streambuf>

#include "appdb/qelAppServiceProviderDB.h"
#include "dal/qelCreateDatabase.h"
#include "dal/qelDALConnection.h"

namespace {

// Shows every line written to it as the progress dialog's text; the dialog has no end value,
// since the number of statements is known only while the scripts run.
class TProgressBuffer : public std::streambuf {
 public:
  explicit TProgressBuffer(QProgressDialog& ADialog) : FDialog(ADialog) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (c != '\n') {
      FLine += static_cast<char>(c);
      return c;
    }
    FDialog.setLabelText(QString::fromStdString(FLine).left(100));
    FLine.clear();
    QApplication::processEvents();
    return c;
  }

 private:
  QProgressDialog& FDialog;
  std::string FLine;
};

}  // namespace

TmodShowcaseMain::TmodShowcaseMain(std::string ACfgPath) : FCfgPath(std::move(ACfgPath)) {}

bool TmodShowcaseMain::StartupRun() {
  // Before the inherited step, which builds the main connection from the folder's INI file.
  if (!FCfgPath.empty()) ASP()->SetCfgPath(FCfgPath);
  return TdmMain::StartupRun();
}

void TmodShowcaseMain::MainConnectionPrepare() {
  TdmMain::MainConnectionPrepare();
  TqelDALConnection& connection = *ASPDB()->Connection();
  const std::string database = connection.ActiveDatabase();
  if (database.empty() || connection.DatabaseExists(database)) return;
  QProgressDialog dialog(QStringLiteral("Die Beispieldatenbank wird angelegt ..."), QString(), 0,
                         0);
  dialog.setWindowTitle(QStringLiteral("Beispieldatenbank anlegen"));
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setMinimumDuration(0);
  dialog.setMinimumWidth(480);
  dialog.show();
  QApplication::processEvents();
  TProgressBuffer buffer(dialog);
  std::ostream progress(&buffer);
  TqelCreateDatabase job(connection, ASP()->CfgPath(), progress);
  job.Execute();
}
