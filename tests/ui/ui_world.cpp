#include "ui_world.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <utility>

#include "ui/UnitPrincipal.h"
#include "recording_settings.h"

namespace kelunord::testing {
namespace {

std::string SwapEnv(const char* name, const std::string& value) {
  std::string old = qEnvironmentVariable(name).toStdString();
  qputenv(name, QByteArray::fromStdString(value));
  return old;
}

// SwapEnv reads an unset variable as empty, so an empty old value is restored by unsetting.
void RestoreEnv(const char* name, const std::string& old) {
  if (old.empty()) qunsetenv(name);
  else qputenv(name, QByteArray::fromStdString(old));
}

}  // namespace

UiWorld::UiWorld() {
  // The offscreen platform has no notification area; a tray icon that the
  // tests pretend is shown makes Qt complain about a missing signal.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qobject.connect.warning=false"));
  // Nothing reaches the machine's own prefix or autostart entries.
  savedPrefix_ = SwapEnv("KELUNORD_PREFIX", (dir_.path() / "prefix").string());
  savedConfig_ = SwapEnv("XDG_CONFIG_HOME", (dir_.path() / "config").string());
  driver.onCall = [this](driver::DriverFnId id) {
    journal.emplace_back(driver::kDriverFunctions[static_cast<size_t>(id)].name);
  };
  ui::shell::Handlers h;
  h.box = [this](const ui::BoxRequest& box) {
    boxes.push_back(box);
    if (auto act = std::exchange(whileBox, nullptr)) act();
    if (box.buttons == ui::BoxButtons::Ok) return ui::BoxAnswer::Ok;
    if (answers.empty()) return ui::BoxAnswer::No;
    ui::BoxAnswer a = answers.front();
    answers.pop_front();
    return a;
  };
  h.folder = [this](const QString& title, const QString& startDir) {
    folderTitles.push_back(title);
    folderStarts.push_back(startDir);
    return folderAnswer;
  };
  h.open = [this](const QString& target) { opened.push_back(target); };
  handlers_ = std::make_unique<ui::shell::ScopedHandlers>(std::move(h));
  ui::HelpSystem::Application().SetHelpFile(QStringLiteral(".\\ZAROVI32.chm"));
  ui::HelpSystem::Application().SetViewer([this](const ui::HelpRequest& r) { help.push_back(r); });
}

UiWorld::~UiWorld() {
  *alive_ = false;
  // The windows go while the handlers, the driver and the temporary prefix still exist. The viewer
  // is cleared next because it captures this object.
  forms_.reset();
  ui::HelpSystem::Application().SetViewer({});
  RestoreEnv("KELUNORD_PREFIX", savedPrefix_);
  RestoreEnv("XDG_CONFIG_HOME", savedConfig_);
}

ui::PrincipalDeps UiWorld::Deps() {
  ui::PrincipalDeps deps;
  deps.api = &driver.Api();
  // Pointers, not copies: a test can change the stored record or the refusals after the windows
  // are built.
  UseRecordedSettings(deps, {&stored, &refusedIni, &refuseSave, &journal});
  deps.log = bridge::ActivityLog((dir_.path() / "KelunordMonitor.log").string());
  deps.trayAvailable = [this] { return trayAvailable; };
  deps.trayActivationOpens = [this] { return trayActivationOpens; };
  return deps;
}

ui::ApplicationForms& UiWorld::Forms() {
  // Built once on first use, so a later UseDeps has no effect on these windows.
  if (!forms_) forms_ = std::make_unique<ui::ApplicationForms>(customDeps_ ? *customDeps_ : Deps());
  return *forms_;
}

ui::TFormPrincipal& UiWorld::Main() { return Forms().FormPrincipal(); }

void UiWorld::Start() { Main().FormCreate(); }

std::shared_ptr<bool> UiWorld::WhenModal(std::function<void(QWidget*)> act) {
  auto ran = std::make_shared<bool>(false);
  std::weak_ptr<bool> alive = alive_;
  // The function refers to itself weakly, as a strong pointer would form a cycle and never be
  // freed. The pending timer keeps it alive between tries.
  auto poll = std::make_shared<std::function<void(int)>>();
  *poll = [act, ran, alive, weakPoll = std::weak_ptr<std::function<void(int)>>(poll)](int triesLeft) {
    if (alive.expired() || !*alive.lock()) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
      // Each try costs one turn of the event loop, the dialog's own loop included. When the tries
      // run out, `ran` stays false.
      if (auto p = weakPoll.lock(); p && triesLeft > 0) QTimer::singleShot(0, [p, triesLeft] { (*p)(triesLeft - 1); });
      return;
    }
    // One more turn of the loop: the dialog's queued work comes first.
    QTimer::singleShot(0, modal, [act, ran, alive, modal] {
      if (alive.expired() || !*alive.lock()) return;
      *ran = true;
      act(modal);
    });
  };
  QTimer::singleShot(0, [poll] { (*poll)(1000); });
  return ran;
}

std::vector<std::string> UiWorld::JournalFrom(size_t from) const {
  // A position past the end is clamped and gives an empty list.
  return std::vector<std::string>(journal.begin() + static_cast<std::ptrdiff_t>(std::min(from, journal.size())),
                                  journal.end());
}

std::vector<std::string> Strings(std::initializer_list<const char*> items) { return {items.begin(), items.end()}; }

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace kelunord::testing
