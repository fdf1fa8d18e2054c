#pragma once
// Start and Stop of the bridge, and the job cycle that each timer tick runs.
// The bridge is running exactly while its polling timer is enabled.
#include <string>

#include "bridge/UnitComandos.h"

namespace kelunord::bridge {

inline constexpr int kPollIntervalMs = 50;

// The polling timer TimerSearchFile as the host provides it (a Qt timer in
// the windows, the headless host's own loop). A tick comes kPollIntervalMs
// after the timer was last enabled.
class PollTimer {
 public:
  virtual ~PollTimer() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
};

// "Não foi possível abrir a porta de comunicação "COM1"" (UTF-8).
std::string PortMessage(const std::string& port);

// Work that shares the bridge's thread with the job cycles (the HTTP
// interface's queue): told of every Start and Stop, and given a turn after
// every job cycle, so whatever host drives the timer serves it too.
class CycleCompanion {
 public:
  virtual ~CycleCompanion() = default;
  virtual void RunStateChanged(bool running) = 0;
  virtual void AfterCycle() = 0;
};

class RunControl {
 public:
  RunControl(CommandBridge& bridge, PollTimer& timer) : bridge_(bridge), timer_(timer) {}

  // Opens the port; on success enables the timer and returns true. On failure
  // returns false with nothing else done: the caller shows the port message,
  // then performs Stop.
  bool Start();
  // Disables the timer and closes the port (also when already stopped).
  void Stop();
  bool Running() const { return timer_.Enabled(); }

  // The job cycle (TimerSearchFileTimer): timer off, the command files, timer
  // on again whatever happened.
  void TimerSearchFileTimer(const std::string& watchDir);

  // nullptr: none. The companion must outlive its turns.
  void SetCompanion(CycleCompanion* companion) { companion_ = companion; }

 private:
  CommandBridge& bridge_;
  PollTimer& timer_;
  CycleCompanion* companion_ = nullptr;
};

}  // namespace kelunord::bridge
