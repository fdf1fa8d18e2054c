/*
 * Turns SIGINT and SIGTERM into a readable descriptor that can be waited on together with others.
 * StopRequests blocks both signals and opens a signalfd for them; WaitForAny polls a list of such
 * handles.
 */
#include "platform/event_wait.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kelunord::platform {

struct StopRequests::Impl {
  int sigfd = -1;
};

StopRequests::StopRequests() : impl_(std::make_unique<Impl>()) {
  // They stay blocked afterwards: a second signal during the shutdown duties
  // must not cut them short.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // The mask is inherited only by threads started afterwards, so this object has to be made before
  // them.
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  impl_->sigfd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (impl_->sigfd < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
}

StopRequests::~StopRequests() { ::close(impl_->sigfd); }

intptr_t StopRequests::WaitHandle() const { return impl_->sigfd; }

// Returns the index of the first readable handle in list order: with 0 and 2 both ready, 0.
// Nothing is read here, so a handle stays ready until its owner drains it.
int WaitForAny(const std::vector<intptr_t>& handles, int timeoutMs) {
  std::vector<pollfd> fds;
  for (intptr_t h : handles) fds.push_back({static_cast<int>(h), POLLIN, 0});
  if (::poll(fds.data(), fds.size(), timeoutMs < 0 ? -1 : timeoutMs) <= 0) return -1;  // EINTR: a short wait
  for (size_t i = 0; i < fds.size(); ++i)
    if (fds[i].revents & POLLIN) return static_cast<int>(i);
  return -1;
}

}  // namespace kelunord::platform
