#pragma once
// The windows on a recording driver, with fake settings and driver INI access
// and handlers that answer every message box, folder browser and shell open.
// One journal holds the driver calls and INI writes in the order they happened.
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "recording_driver.h"
#include "settings/TStatus.h"
#include "temp_dir.h"
#include "ui/application_forms.h"
#include "ui/help_system.h"
#include "ui/shell_seam.h"

class QWidget;

namespace kelunord::testing {

class UiWorld {
 public:
  UiWorld();
  ~UiWorld();

  // What the settings load gives.
  settings::TStatus stored;
  bool trayAvailable = true;
  // The notification area reports clicks as one activation (a D-Bus tray).
  bool trayActivationOpens = false;
  // INI writes of these keys (or "key=value") are refused.
  std::set<std::string> refusedIni;
  // The settings save is refused.
  bool refuseSave = false;

  RecordingDriver driver;
  std::vector<std::string> journal;  // "Kelunord_FI_...", "INI key=value", "SAVE ..."
  std::vector<ui::BoxRequest> boxes;
  std::deque<ui::BoxAnswer> answers;  // for Yes/No boxes; empty means No
  // What happens while the next message box is open.
  std::function<void()> whileBox;
  std::optional<QString> folderAnswer;
  std::vector<QString> folderTitles;
  std::vector<QString> folderStarts;  // where each folder browser opened
  std::vector<QString> opened;
  std::vector<ui::HelpRequest> help;

  ui::PrincipalDeps Deps();
  // The windows use these instead of Deps() (the program's own, say).
  void UseDeps(ui::PrincipalDeps deps) { customDeps_ = std::move(deps); }
  // The five windows on Deps(); Start() also runs the start-up.
  ui::ApplicationForms& Forms();
  ui::TFormPrincipal& Main();
  void Start();

  // Runs `act` on the next modal dialog once it is shown and its own queued
  // work (the printer test) has run. Returns a flag that tells whether it ran.
  std::shared_ptr<bool> WhenModal(std::function<void(QWidget*)> act);

  // Journal entries from position `from` on.
  std::vector<std::string> JournalFrom(size_t from) const;

  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string savedPrefix_, savedConfig_;
  std::unique_ptr<ui::shell::ScopedHandlers> handlers_;
  std::optional<ui::PrincipalDeps> customDeps_;
  std::unique_ptr<ui::ApplicationForms> forms_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

std::vector<std::string> Strings(std::initializer_list<const char*> items);
QString Text(const std::string& utf8);

}  // namespace kelunord::testing
