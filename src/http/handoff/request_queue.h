#pragma once
// Hands HTTP requests to the bridge's thread. The driver is called only from
// that thread, between job cycles, so file and HTTP requests interleave and
// never run at the same time.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/wake_signal.h"

namespace kelunord::http {

inline constexpr size_t kQueueCapacity = 64;

class RequestQueue {
 public:
  // Called once: with true on the bridge's thread to do the work, or with
  // false when the bridge stopped before the work's turn came.
  using Job = std::function<void(bool run)>;
  enum class Admission { Queued, Stopped, Full };

  explicit RequestQueue(size_t capacity = kQueueCapacity) : capacity_(capacity) {}

  // From any thread; a refused job is not kept and never called.
  Admission Submit(Job job);

  // The bridge's run state: while stopped, Submit refuses, and stopping
  // answers the waiting jobs with false.
  void SetAccepting(bool accepting);
  bool Accepting() const;

  // On the bridge's thread: runs waiting jobs, at most `limit` (the host runs
  // a job cycle in between when one is due); returns how many. The handle
  // stays ready while more wait.
  size_t RunPending(size_t limit = kQueueCapacity);

  size_t Waiting() const;

  // Ready while jobs wait.
  intptr_t WaitHandle() const { return wake_.Handle(); }

 private:
  const size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<Job> jobs_;
  bool accepting_ = false;
  platform::WakeSignal wake_;
};

}  // namespace kelunord::http
