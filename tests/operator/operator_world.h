#pragma once
// The operator flows over recording views, a recording driver and fake
// settings and driver INI access. One journal holds, in order, what the views
// were asked to do, the driver calls and the INI writes and saves.
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "operator/main_flow.h"
#include "operator/printer_test.h"
#include "settings/settings_check.h"
#include "recording_driver.h"
#include "temp_dir.h"

namespace kelunord::testing {

using Journal = std::vector<std::string>;

class OperatorWorld;

// Every view of the main window in one recorder.
class RecordingViews : public op::MainView, public op::TrayView, public op::HelpView, public op::ShellView {
 public:
  explicit RecordingViews(OperatorWorld& world) : w_(world) {}
  op::MessageAnswer ShowMessage(const op::Message& m) override;
  void ShowRunLook(op::RunLook look) override;
  void CentreWindow() override;
  void ShowWindow() override;
  void RestoreWindow() override;
  void HideWindow() override;
  void CloseWindow() override;
  void EndApplication() override;
  void ModalToFront() override;
  bool Add(const op::TrayLook& look) override;
  void Modify(const op::TrayLook& look) override;
  void Remove() override;
  void OpenMenu() override;
  void ShowTopic(const std::string& topic) override;
  void ShowKeyword(const std::string& keyword) override;
  void Open(const std::string& target) override;

 private:
  OperatorWorld& w_;
};

class RecordingTimer : public bridge::PollTimer {
 public:
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool Enabled() const override { return enabled_; }

 private:
  bool enabled_ = false;
};

class RecordingSettingsDialog : public op::SettingsView {
 public:
  explicit RecordingSettingsDialog(OperatorWorld& world) : w_(world) {}
  void Fill(const op::SettingsControls& controls) override;
  op::SettingsControls Read() const override { return controls; }
  bool ShowModal() override;
  void SetCaminho(const std::string& path) override { controls.EdCaminho = path; }
  std::optional<std::string> PickFolder(const std::string& title, const std::string& startAt) override;

  op::SettingsControls controls;
  // What the operator does while the dialog is open; returns OK or not.
  std::function<bool(RecordingSettingsDialog&)> operatorActs = [](RecordingSettingsDialog&) { return false; };
  std::optional<std::string> folderAnswer;

 private:
  OperatorWorld& w_;
};

class RecordingDialog : public op::ModalDialog {
 public:
  RecordingDialog(OperatorWorld& world, std::string name) : w_(world), name_(std::move(name)) {}
  void ShowModal() override;
  std::function<void()> whileOpen;

 private:
  OperatorWorld& w_;
  std::string name_;
};

class OperatorWorld {
 public:
  OperatorWorld();

  // The watch directory, a fresh one: Start takes it for this monitor alone.
  TempDir watch;
  // What the settings load gives; Path is the watch directory.
  settings::TStatus stored;
  bool trayAvailable = true;
  // INI writes of these keys (or "key=value") are refused.
  std::set<std::string> refusedIni;
  bool refuseSave = false;
  // Set: the settings load fills the record, then refuses it with this.
  std::optional<settings::SettingsRefused> refusal;
  std::string httpRefusal;  // set: the HTTP interface does not start, with this text
  std::deque<op::MessageAnswer> answers;  // for Yes/No boxes; empty means No
  // What the operator does while a message box is open.
  std::function<void()> whileBox;

  RecordingDriver driver;
  Journal journal;
  TempDir logs;  // the activity log's folder
  RecordingViews views{*this};
  RecordingTimer timer;
  RecordingSettingsDialog settingsDialog{*this};
  RecordingDialog printerTest{*this, "printer test"};
  RecordingDialog about{*this, "about"};
  RecordingDialog shortcuts{*this, "shortcuts"};
  op::MainFlow flow;

  op::OperatorDeps Deps();
  std::filesystem::path LogPath() const { return logs.path() / "KelunordMonitor.log"; }
  // The activity log; empty when there is none.
  std::string LogText() const;
  // The flow started; the journal is then emptied.
  void Up(int exeMode, bool running);
};

Journal Lines(std::initializer_list<const char*> items);
Journal operator+(Journal a, const Journal& b);

}  // namespace kelunord::testing
