/*
 * Keeps the counts and a short list of the latest requests under one mutex, and the listeners
 * under another. A counted change updates the data and the version together, releases the data
 * lock and only then calls Changed, so a listener may read the log.
 */
#include "http/pages/request_log.h"

#include <cstdio>

namespace kelunord::http {

void RequestLog::Add(RequestEntry entry) {
  {
    std::lock_guard lock(mutex_);
    (entry.source == bridge::Transport::File     ? counts_.file
   : entry.source == bridge::Transport::Legacy ? counts_.legacy
                                               : counts_.http)++;
    (entry.ok ? counts_.ok : counts_.failed)++;
    if (entry.refused) counts_.printerRefused++;
    recent_.push_front(std::move(entry));
    // The newest entry is at the front, so the oldest drops out once there are more than
    // kRecentRequests.
    if (recent_.size() > kRecentRequests) recent_.pop_back();
    ++version_;
  }
  Changed();
}

// A command the printer refused counts as failed even when its result is Ok, and as refused by the
// printer besides.
void RequestLog::Add(const bridge::RequestReport& r) {
  if (!r.dispatched) return;
  Add({std::chrono::system_clock::now(), r.transport, r.number, r.function, r.driverResult,
       r.result == bridge::RequestResult::Ok && !r.refused, r.ms, r.refused});
}

void RequestLog::AddSettlement(RequestEntry entry) {
  std::lock_guard lock(mutex_);
  recent_.push_front(std::move(entry));
  if (recent_.size() > kRecentRequests) recent_.pop_back();
}

void RequestLog::AddRefused() {
  {
    std::lock_guard lock(mutex_);
    counts_.refused++;
    ++version_;
  }
  Changed();
}

void RequestLog::Touch() {
  {
    std::lock_guard lock(mutex_);
    ++version_;
  }
  Changed();
}

uint64_t RequestLog::Version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

uint64_t RequestLog::Listen(Listener listener) {
  std::lock_guard lock(listenersMutex_);
  listeners_.emplace(nextListener_, std::move(listener));
  return nextListener_++;
}

void RequestLog::Unlisten(uint64_t id) {
  std::lock_guard lock(listenersMutex_);
  listeners_.erase(id);
}

// The lock is held while the listeners run, so none is called once Unlisten has returned. A
// listener must not call Listen or Unlisten itself, as it would wait for its own lock.
void RequestLog::Changed() {
  std::lock_guard lock(listenersMutex_);
  for (auto& [id, listener] : listeners_) listener();
}

RequestCounts RequestLog::Counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

std::vector<RequestEntry> RequestLog::Recent() const {
  std::lock_guard lock(mutex_);
  return {recent_.begin(), recent_.end()};
}

}  // namespace kelunord::http
