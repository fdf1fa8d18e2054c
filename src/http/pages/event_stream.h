#pragma once
// A reply that does not end: Server-Sent Events. The server writes the head,
// then each piece that Next gives, as long as the client takes them; the
// stream tells it through `wake` when there is something new.
#include <functional>
#include <optional>
#include <string>

namespace kelunord::http {

// A comment line every so often keeps proxies from closing a quiet stream
// and lets a server notice a viewer that went away.
inline constexpr int kEventHeartbeatSeconds = 15;

// What the kernel may hold for one viewer: its stream's socket gets this send
// buffer, so a viewer that does not read costs no more than this.
inline constexpr int kStreamSendBufferBytes = 64 * 1024;
// Wakes that may come while a piece still waits to be taken; a viewer that
// falls further behind is dropped. Any stream ends with a reset, so that what
// a viewer did not take is dropped at once rather than left to the kernel.
inline constexpr int kMaxWakesBehind = 4;

class EventStream {
 public:
  virtual ~EventStream() = default;
  // Once, before the first Next. `wake` may be called from any thread, also
  // just after the stream was destroyed (so it must not rely on it); the
  // server then calls Next.
  virtual void Start(std::function<void()> wake) = 0;
  // The next piece to write; empty when there is nothing new now; nullopt
  // when the stream has ended. Quick: it runs on the server's I/O thread.
  virtual std::optional<std::string> Next() = 0;
};

}  // namespace kelunord::http
