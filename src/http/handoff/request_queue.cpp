/*
 * Passes jobs from other threads to the bridge's thread in arrival order, changing the deque and
 * the wake signal under one mutex but calling the jobs outside it.
 */
#include "http/handoff/request_queue.h"

namespace kelunord::http {

RequestQueue::Admission RequestQueue::Submit(Job job) {
  std::lock_guard lock(mutex_);
  if (!accepting_) return Admission::Stopped;
  if (jobs_.size() >= capacity_) return Admission::Full;
  jobs_.push_back(std::move(job));
  wake_.Raise();
  return Admission::Queued;
}

void RequestQueue::SetAccepting(bool accepting) {
  // Swapped out under the lock and called after it, so a job may use the queue without
  // deadlocking.
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    accepting_ = accepting;
    if (!accepting) {
      dropped.swap(jobs_);
      wake_.Clear();
    }
  }
  for (Job& job : dropped) job(false);
}

bool RequestQueue::Accepting() const {
  std::lock_guard lock(mutex_);
  return accepting_;
}

size_t RequestQueue::Waiting() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

size_t RequestQueue::RunPending(size_t limit) {
  size_t done = 0;
  while (done < limit) {
    Job job;
    {
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) {
        // Cleared under the same lock that saw the deque empty; otherwise a Submit in between
        // could have its wake erased.
        wake_.Clear();
        break;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job(true);
    ++done;
  }
  return done;
}

}  // namespace kelunord::http
