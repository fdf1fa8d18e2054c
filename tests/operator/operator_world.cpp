/*
 * Turns what the operator flow asks of its views, dialogs, driver and settings into lines of one
 * journal, so a test can compare the order across them. The constructor builds the flow from
 * Deps() and the recorders, then hooks the driver calls and attaches the dialogs. A test sets the
 * world's fields, starts the flow, performs an action and reads the journal. Hooks run in the
 * middle of a call, which lets a test act while a box or dialog is open.
 */
#include "operator_world.h"
#include "recording_settings.h"

#include <stdexcept>
#include <utility>

namespace kelunord::testing {
namespace {

const char* Kind(op::MessageKind kind) { return kind == op::MessageKind::Error ? "error" : "information"; }
const char* Look(op::RunLook look) {
  switch (look) {
    case op::RunLook::Running: return "Running";
    case op::RunLook::Served: return "Served";
    case op::RunLook::Stopped: break;
  }
  return "Stopped";
}

}  // namespace

op::MessageAnswer RecordingViews::ShowMessage(const op::Message& m) {
  const bool yesNo = m.buttons == op::MessageButtons::YesNo;
  w_.journal.push_back(std::string("box ") + Kind(m.kind) + (yesNo ? " yes/no" : "") + " [" + m.title + "] " + m.text);
  // The hook is cleared before it runs, so it acts once: a box raised from inside it does not run
  // it again.
  if (auto act = std::exchange(w_.whileBox, nullptr)) act();
  if (!yesNo) return op::MessageAnswer::Ok;
  // Only a Yes/No box takes from the queue; an Ok box has returned above and leaves the answers
  // for later boxes.
  if (w_.answers.empty()) return op::MessageAnswer::No;
  const op::MessageAnswer a = w_.answers.front();
  w_.answers.pop_front();
  return a;
}

void RecordingViews::ShowRunLook(op::RunLook look) { w_.journal.push_back(std::string("look ") + Look(look)); }
void RecordingViews::CentreWindow() { w_.journal.push_back("centre"); }
void RecordingViews::ShowWindow() { w_.journal.push_back("show"); }
void RecordingViews::RestoreWindow() { w_.journal.push_back("restore"); }
void RecordingViews::HideWindow() { w_.journal.push_back("hide"); }
void RecordingViews::CloseWindow() {
  // Journaled before the nested FormClose, so whatever closing causes follows this line.
  w_.journal.push_back("close window");
  w_.flow.FormClose();  // the toolkit's close request comes back at once
}
void RecordingViews::EndApplication() { w_.journal.push_back("end"); }
void RecordingViews::ModalToFront() { w_.journal.push_back("modal to front"); }
bool RecordingViews::Add(const op::TrayLook& look) {
  w_.journal.push_back(std::string("tray add ") + Look(look.look) + " [" + look.tip + "]");
  return w_.trayAvailable;
}
void RecordingViews::Modify(const op::TrayLook& look) {
  w_.journal.push_back(std::string("tray ") + Look(look.look) + " [" + look.tip + "]");
}
void RecordingViews::Remove() { w_.journal.push_back("tray remove"); }
void RecordingViews::OpenMenu() { w_.journal.push_back("tray menu"); }
void RecordingViews::ShowTopic(const std::string& topic) { w_.journal.push_back("help topic " + topic); }
void RecordingViews::ShowKeyword(const std::string& keyword) { w_.journal.push_back("help keyword " + keyword); }
void RecordingViews::Open(const std::string& target) { w_.journal.push_back("open " + target); }

void RecordingSettingsDialog::Fill(const op::SettingsControls& c) {
  controls = c;
  w_.journal.push_back("fill");
}

bool RecordingSettingsDialog::ShowModal() {
  w_.journal.push_back("settings dialog");
  return operatorActs(*this);
}

std::optional<std::string> RecordingSettingsDialog::PickFolder(const std::string& title, const std::string& startAt) {
  w_.journal.push_back("folder browser [" + title + "] at " + startAt);
  return folderAnswer;
}

void RecordingDialog::ShowModal() {
  w_.journal.push_back(name_);
  if (whileOpen) whileOpen();
}

// flow is the last member declared, so the fields Deps() uses and the views passed here are
// already built.
OperatorWorld::OperatorWorld() : flow(Deps(), views, views, timer) {
  stored.Path = watch.str();
  driver.onCall = [this](driver::DriverFnId id) {
    const std::string name(driver::kDriverFunctions[static_cast<size_t>(id)].name);
    // Kelunord_FI_NumeroCaixa, for example, has FI_ at 9 and is cut at 12, leaving NumeroCaixa.
    journal.push_back(name.substr(name.find("FI_") + 3));
  };
  flow.Attach({&settingsDialog, &printerTest, &about, &shortcuts, &views, &views});
}

op::OperatorDeps OperatorWorld::Deps() {
  op::OperatorDeps deps;
  deps.api = &driver.Api();
  UseRecordedSettings(deps, {&stored, &refusedIni, &refuseSave, &journal});
  // Wraps the load installed by UseRecordedSettings, so it must come after that call. The old
  // function is captured by value, because calling through the field would enter this lambda
  // again.
  deps.settings.load = [this, load = deps.settings.load](settings::TStatus& s, bool& logEnabled) {
    load(s, logEnabled);
    if (refusal) throw *refusal;
  };
  deps.log = bridge::ActivityLog(LogPath().string());
  deps.startHttp = [this](bridge::CommandBridge&, const std::string&) -> std::unique_ptr<op::HttpHost> {
    if (!httpRefusal.empty()) throw std::runtime_error(httpRefusal);
    return nullptr;  // off
  };
  return deps;
}

// Other stored values must be set before this call, since FormCreate loads them. A Start that
// fails is not reported here; a test has to ask flow.Running().
void OperatorWorld::Up(int exeMode, bool running) {
  stored.ExeMode = exeMode;
  flow.FormCreate();
  if (running) flow.Perform(op::Action::Start);
  journal.clear();
}

std::string OperatorWorld::LogText() const { return std::filesystem::exists(LogPath()) ? ReadFile(LogPath()) : ""; }

Journal Lines(std::initializer_list<const char*> items) { return {items.begin(), items.end()}; }

Journal operator+(Journal a, const Journal& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace kelunord::testing
