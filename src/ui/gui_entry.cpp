/*
 * Owns the application object and runs the windows inside it. The constructor prepares what they
 * rely on: pictures, icon, quit rule and help file. Run then builds the forms, starts the main
 * window and stays in the event loop until quit.
 */
#include "ui/gui_entry.h"

#include <QApplication>
#include <QIcon>
#include <utility>

#include "ui/UnitPrincipal.h"
#include "ui/application_forms.h"
#include "ui/form_helpers.h"
#include "ui/help_system.h"
#include "ui/shell_seam.h"

namespace kelunord::ui {

GuiEntry::GuiEntry(int& argc, char** argv) : app_(std::make_unique<QApplication>(argc, argv)) {
  // Must precede the icon below, which is loaded from these resources.
  InitUiResources();
  QApplication::setApplicationName(QStringLiteral("Kelunord MONITOR"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/app_icon.png")));
  // The program lives on in the tray while no window is on screen; it ends
  // only through the main window's confirmed close.
  QApplication::setQuitOnLastWindowClosed(false);
  HelpSystem::Application().SetHelpFile(QString::fromUtf8(kHelpFile));
}

GuiEntry::~GuiEntry() = default;

void GuiEntry::ShowFailure(const std::string& text) { shell::ShowFailure(nullptr, QString::fromUtf8(text)); }

int GuiEntry::Run(op::OperatorDeps deps, bool fileWake) {
  PrincipalDeps principal = DesktopDeps(std::move(deps));
  principal.fileWake = fileWake;
  ApplicationForms forms(std::move(principal));
  // Queued, so quit waits for the event loop; called directly before exec it would be lost.
  QObject::connect(&forms.FormPrincipal(), &TFormPrincipal::ApplicationEnding, app_.get(), &QCoreApplication::quit,
                   Qt::QueuedConnection);
  forms.FormPrincipal().FormCreate();
  return QApplication::exec();
}

}  // namespace kelunord::ui
