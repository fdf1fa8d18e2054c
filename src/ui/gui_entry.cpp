#include "ui/gui_entry.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <exception>
#include <memory>

#include "driver/UnitDeclaracoes.h"
#include "ui/UnitPrincipal.h"
#include "ui/application_forms.h"
#include "ui/form_helpers.h"
#include "ui/help_system.h"
#include "ui/shell_seam.h"

namespace kelunord::ui {

int RunGui(int argc, char** argv, const std::string& driverPath, bool fileWake) {
  QApplication app(argc, argv);
  InitUiResources();
  QApplication::setApplicationName(QStringLiteral("Kelunord MONITOR"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/app_icon.png")));
  // The program lives on in the tray while no window is on screen; it ends
  // only through the main window's confirmed close.
  QApplication::setQuitOnLastWindowClosed(false);
  HelpSystem::Application().SetHelpFile(QString::fromUtf8(kHelpFile));

  std::unique_ptr<driver::DriverLibrary> library;
  try {
    library = std::make_unique<driver::DriverLibrary>(driverPath.empty() ? driver::DefaultDriverPath() : driverPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelunord-monitor: %s\n", e.what());
    shell::ShowFailure(nullptr, QString::fromUtf8(e.what()));
    return 1;
  }

  PrincipalDeps deps = ProgramPrincipalDeps(library->Api());
  deps.fileWake = fileWake;
  ApplicationForms forms(std::move(deps));
  QObject::connect(&forms.FormPrincipal(), &TFormPrincipal::ApplicationEnding, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  forms.FormPrincipal().FormCreate();
  return QApplication::exec();
}

}  // namespace kelunord::ui
