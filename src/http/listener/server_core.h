#pragma once
// The listener's inside, shared by the server and its connections: the I/O
// context and its thread, the acceptor, the workers, the bounds' books.
// Everything but the refusal counters and the waker is the I/O thread's only.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "http/handoff/request_queue.h"
#include "http/listener/http_server.h"
#include "http/listener/host_check.h"
#include "http/listener/refusal_counters.h"
#include "http/listener/request_reader.h"
#include "settings/http_settings.h"

namespace kelunord::http {

class Api;

namespace listener {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

inline constexpr size_t kReadChunk = 8 * 1024;
// A request head must fit; a body passes through a piece at a time.
inline constexpr size_t kReadBufferBytes = kMaxHeaderBytes + kReadChunk;
// After a reply that ends a connection, what the client still sends is read
// and dropped for a moment, so that its reading end gets the reply rather
// than a reset.
inline constexpr size_t kDrainBytes = 1024 * 1024;
inline constexpr std::chrono::seconds kDrainTime{1};
// A worker for each request the bridge's queue can hold and two more, so that
// a full queue is answered at once; the other requests have workers of their
// own that a waiting POST never holds.
inline constexpr size_t kBridgeWorkers = kQueueCapacity + 2;
inline constexpr size_t kOtherWorkers = 2;

bool IsLoopback(const asio::ip::address& a);

// Hands work to the I/O thread from any thread, as long as the server lives:
// a stream's wake or the bridge's answer may come from another thread at any
// time, even after the server is gone.
struct Waker {
  explicit Waker(asio::io_context& context) : io(&context) {}
  void Post(std::function<void()> work) {
    std::lock_guard lock(mutex);
    if (io) asio::post(*io, std::move(work));
  }
  void Forget() {
    std::lock_guard lock(mutex);
    io = nullptr;
  }
  std::mutex mutex;
  asio::io_context* io;
};

class Connection;

struct Core {
  Core(Api& a, const settings::HttpSettings& s) : api(a), hosts(s) {}

  void Accept();
  void Admit(tcp::socket socket);

  Api& api;
  const HostCheck hosts;
  RefusalCounters refusals;
  // The I/O thread's only. Declared before the I/O context, whose end may
  // still end connections.
  std::list<Connection*> connections;  // oldest first
  std::map<asio::ip::address, size_t> perClient;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer acceptPause{io};
  asio::thread_pool bridgeWorkers{kBridgeWorkers};
  asio::thread_pool otherWorkers{kOtherWorkers};
  const std::shared_ptr<Waker> waker = std::make_shared<Waker>(io);
  std::thread thread;
};

}  // namespace listener
}  // namespace kelunord::http
