#pragma once
// The file-system wake in the windows' event loop: a job cycle as soon as a
// command file appears, besides the ticks of TimerSearchFile.
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kelunord::bridge {
class CommandFileWake;
}

namespace kelunord::ui {

class QtCommandWake : public QObject {
  Q_OBJECT
 public:
  // `cycle` runs when a command file appears in watchDir() while running().
  // Throws std::system_error when the system gives no watch.
  QtCommandWake(std::function<std::string()> watchDir, std::function<bool()> running, std::function<void()> cycle,
                QObject* parent = nullptr);
  ~QtCommandWake() override;

  // Follows a changed Path or a directory that came back; the job cycle calls it.
  void Follow();

 private:
  void Changed();
  void Listen();

  std::function<std::string()> watchDir_;
  std::function<bool()> running_;
  std::function<void()> cycle_;
  std::unique_ptr<bridge::CommandFileWake> wake_;
  QObject* notifier_ = nullptr;
  intptr_t handle_ = -1;
};

}  // namespace kelunord::ui
