#include "showcase/scShowcaseProgram.h"

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <memory>
#include <ostream>

#include "appdb/qelAppServiceProviderDB.h"
#include "forms/qelErrorDisplay.h"
#include "forms/qelUserDateFormat.h"
#include "platform/rtl/Exception.h"
#include "showcase/FLibFormMain.h"
#include "showcase/FLibFormMainContainer.h"
#include "showcase/FobjObjectList.h"
#include "showcase/modShowcaseMain.h"

namespace {

const char* const Usage =
    "Aufruf: qelShowcase [--screenshots VERZEICHNIS] | --help\n"
    "  (ohne Angabe)              zeigt das Hauptfenster mit den fünf Beispiellisten\n"
    "  --screenshots VERZEICHNIS  zeigt jede Seite einmal, speichert danach je ein Bild des\n"
    "                             Hauptfensters und eines des Bearbeitungsfensters eines\n"
    "                             Objekts als PNG in VERZEICHNIS und endet\n"
    "Rückgabewert: 0 ohne Fehler, 1 bei einem Fehler, 2 bei falschem Aufruf.\n";

// Letters, digits and "-" of a page caption; everything else becomes "_".
std::string FileNamePart(const QString& ACaption) {
  std::string r;
  for (QChar c : ACaption) {
    if (c.unicode() < 128 && (c.isLetterOrNumber() || c == u'-'))
      r += static_cast<char>(c.unicode());
    else
      r += '_';
  }
  return r;
}

// Lets the window lay itself out and paint.
void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Waits until AWindow is on the (offscreen) screen and can be painted.
void WaitExposed(QWidget& AWindow) {
  for (int i = 0; i < 200 && !(AWindow.windowHandle() && AWindow.windowHandle()->isExposed()); ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  Settle();
}

// Waits until every list of the container has loaded its rows: a picture shows them all.
void WaitForLists(TfrmLibFormMainContainer& AContainer) {
  for (const auto& page : AContainer.FormList())
    if (auto* list = dynamic_cast<TqelFrmCommonList*>(page->Form())) list->WaitForLoad();
}

// Opens the edit form of the object list's focused row, as Return on the row does, saves a
// picture of its modal window into AFile and closes it with Cancel. False when no window was
// shown or the picture could not be written.
bool SaveEditFormScreenshot(TfrmLibFormMainContainer& AContainer, const std::string& AFile) {
  for (const auto& page : AContainer.FormList()) {
    auto* list = dynamic_cast<TfrmObjectList*>(page->Form());
    if (!list) continue;
    AContainer.ActivateForm(list);
    // Activating the page loads the list again; the edit form is for a row it shows.
    list->WaitForLoad();
    Settle();
    // Shared: when opening fails before the window runs its loop, the step may come later.
    auto saved = std::make_shared<bool>(false);
    // Runs inside the modal window's event loop.
    QTimer::singleShot(0, list, [saved, AFile] {
      QPointer<QWidget> window = QApplication::activeModalWidget();
      if (!window) return;
      WaitExposed(*window);
      if (window) *saved = window->grab().save(QString::fromStdString(AFile), "PNG");
      if (auto* dialog = qobject_cast<QDialog*>(window.data())) dialog->reject();
    });
    list->ActionEdit(TqelEditMode::emEdit);
    list->WaitForLoad();  // the list reloads after its edit form closed
    return *saved;
  }
  return false;
}

}  // namespace

std::vector<std::string> ShowcaseSaveScreenshots(TfrmLibFormMain& AMain, const std::string& ADir) {
  std::filesystem::create_directories(ADir);
  std::vector<std::string> files;
  TfrmLibFormMainContainer* container = AMain.FrmContainer();
  if (!container) return files;
  QTabWidget* pages = container->pgcMain;
  for (int i = 0; i < pages->count(); ++i) {
    container->ActivateContainer(pages->widget(i));
    WaitForLists(*container);
    Settle();
    const std::string file =
        (std::filesystem::path(ADir) /
         (std::to_string(i + 1) + "-" + FileNamePart(pages->tabText(i)) + ".png"))
            .string();
    if (!AMain.grab().save(QString::fromStdString(file), "PNG"))
      throw Exception("Bild \"" + file + "\" kann nicht gespeichert werden");
    files.push_back(file);
  }
  const std::string edit = (std::filesystem::path(ADir) /
                            (std::to_string(pages->count() + 1) + "-Objekt-bearbeiten.png"))
                               .string();
  if (!SaveEditFormScreenshot(*container, edit))
    throw Exception("Bild \"" + edit + "\" kann nicht gespeichert werden");
  files.push_back(edit);
  return files;
}

int ShowcaseRun(const std::vector<std::string>& AArgs, std::ostream& AOut, std::ostream& AErr) {
  std::string screenshots;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    if (AArgs[i] == "--help") {
      AOut << Usage;
      return 0;
    }
    if (AArgs[i] == "--screenshots" && i + 1 < AArgs.size() && !AArgs[i + 1].empty()) {
      screenshots = AArgs[++i];
      continue;
    }
    AErr << "qelShowcase: unbekannte oder unvollständige Angabe \"" << AArgs[i] << "\"\n" << Usage;
    return 2;
  }
  // Without a person watching, errors go to the error stream instead of message boxes, and
  // any of them fails the run.
  int shownErrors = 0;
  TqelErrorDisplayHandler previous;
  if (!screenshots.empty())
    previous = SetErrorDisplayHandler([&](const std::exception& AError) {
      ++shownErrors;
      AErr << "qelShowcase: " << AError.what() << "\n";
    });
  // Dates are shown and read in the user's short format (the VAT list's due date).
  ApplyUserDateFormat(QLocale::system());
  int result = 1;
  try {
    TmodShowcaseMain module;
    if (module.ActionStartup()) {
      AppServiceProviderDB()->SetDOTraceEnabled(true);
      TfrmLibFormMain main;
      main.show();
      if (screenshots.empty()) {
        result = QApplication::exec();
      } else {
        // The window must be on the (offscreen) screen before it can be painted.
        WaitExposed(main);
        const std::vector<std::string> files = ShowcaseSaveScreenshots(main, screenshots);
        for (const std::string& file : files) AOut << file << "\n";
        // Five pages and the object edit form.
        result = shownErrors == 0 && files.size() == 6 ? 0 : 1;
        if (files.size() != 6) AErr << "qelShowcase: " << files.size() << " statt 6 Bilder\n";
      }
    }
  } catch (const std::exception& E) {
    // The start-up's errors end the program, reported as the platform would report them.
    AErr << "qelShowcase: " << E.what() << "\n";
    if (screenshots.empty()) ShowStandardError(E);
    result = 1;
  }
  if (!screenshots.empty()) SetErrorDisplayHandler(std::move(previous));
  return result;
}
