#include "http/listener/http_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "http/api/api.h"
#include "http/listener/host_check.h"
#include "http/handoff/request_queue.h"
#include "http/listener/request_reader.h"

namespace kelunord::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using error_code = beast::error_code;

constexpr size_t kReadChunk = 8 * 1024;
// A request head must fit; a body passes through a piece at a time.
constexpr size_t kReadBufferBytes = kMaxHeaderBytes + kReadChunk;
// After a reply that ends a connection, what the client still sends is read
// and dropped for a moment, so that its reading end gets the reply rather
// than a reset.
constexpr size_t kDrainBytes = 1024 * 1024;
constexpr std::chrono::seconds kDrainTime{1};
// A worker for each request the bridge's queue can hold and two more, so that
// a full queue is answered at once; the other requests have workers of their
// own that a waiting POST never holds.
constexpr size_t kBridgeWorkers = kQueueCapacity + 2;
constexpr size_t kOtherWorkers = 2;

bool IsLoopback(const asio::ip::address& a) {
  if (a.is_loopback()) return true;
  return a.is_v6() && a.to_v6().is_v4_mapped() &&
         asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()).is_loopback();
}

class Connection;

// Hands work to the I/O thread from any thread, as long as the server lives:
// a stream's wake may come from another thread at any time, even later.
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

// One client connection, on the I/O thread: reads requests one after another,
// hands each complete one to a worker, writes its reply.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Core& core, tcp::socket socket, const asio::ip::address& peer)
      : core_(core),
        socket_(std::move(socket)),
        deadline_(core.io),
        heartbeat_(core.io),
        buffer_(kReadBufferBytes),
        peer_(peer) {
    slot_ = core_.connections.insert(core_.connections.end(), this);
    if (!IsLoopback(peer_)) ++core_.perClient[peer_];
  }
  ~Connection() {
    core_.connections.erase(slot_);
    if (!IsLoopback(peer_)) {
      auto it = core_.perClient.find(peer_);
      if (it != core_.perClient.end() && --it->second == 0) core_.perClient.erase(it);
    }
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Start() { BeginRequest(kRequestDeadline); }

  // Waiting for (the rest of) a request, or watching a stream, which its
  // viewer opens again: nothing is lost by closing it.
  bool Waiting() const { return state_ == State::Reading || state_ == State::Streaming; }

  // A stream ends with a reset: what its viewer has not taken goes with the
  // socket instead of staying queued in the kernel after a graceful close.
  void Close() {
    if (state_ == State::Closed) return;
    const bool streaming = state_ == State::Streaming;
    state_ = State::Closed;
    deadline_.cancel();
    heartbeat_.cancel();
    stream_.reset();
    error_code ignored;
    if (streaming) socket_.set_option(asio::socket_base::linger(true, 0), ignored);
    socket_.close(ignored);
  }

 private:
  enum class State { Reading, Handling, Writing, Streaming, Draining, Closed };

  // Until `limit`, a request must begin (a new connection: be complete).
  void BeginRequest(std::chrono::steady_clock::duration limit) {
    reader_.emplace();
    started_ = continued_ = false;
    headOnly_ = false;
    state_ = State::Reading;
    ArmDeadline(limit);
    Parse();
  }

  // At the deadline whatever is under way is cancelled; its handler sees timedOut_.
  void ArmDeadline(std::chrono::steady_clock::duration limit) {
    timedOut_ = false;
    deadline_.expires_after(limit);
    deadline_.async_wait([self = shared_from_this()](const error_code& ec) {
      if (ec) return;  // re-armed or cancelled
      self->timedOut_ = true;
      error_code ignored;
      self->socket_.cancel(ignored);
    });
  }

  void Parse() {
    error_code ec;
    while (buffer_.size() > 0 && !reader_->is_done()) {
      if (!started_) {
        started_ = true;
        if (requests_ > 0) ArmDeadline(kRequestDeadline);  // a kept connection's next request begins
      }
      const size_t used = reader_->put(buffer_.data(), ec);
      buffer_.consume(used);
      if (ec == bhttp::error::need_more) break;
      if (ec) return Refuse(ec);
      if (reader_->is_header_done() && !reader_->is_done() && reader_->expectContinue && !continued_)
        return Continue();
      if (used == 0) break;
    }
    if (reader_->is_done()) return Dispatch();
    Read();
  }

  void Read() {
    if (timedOut_) return TimedOut();
    const size_t room = buffer_.max_size() - buffer_.size();
    if (room == 0) return Refuse(bhttp::error::header_limit);
    socket_.async_read_some(buffer_.prepare(std::min(room, kReadChunk)),
                            [self = shared_from_this()](const error_code& ec, size_t n) {
                              self->buffer_.commit(n);
                              if (self->state_ != State::Reading) return;  // closed meanwhile
                              if (self->timedOut_) return self->TimedOut();
                              if (ec) return self->Close();  // gone, or reset
                              self->Parse();
                            });
  }

  // The client waits for a word before it sends its body.
  void Continue() {
    continued_ = true;
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                      [self = shared_from_this()](const error_code& ec, size_t) {
                        if (self->state_ != State::Reading) return;
                        if (self->timedOut_) return self->TimedOut();
                        if (ec) return self->Close();
                        self->Parse();
                      });
  }

  void TimedOut() {
    if (!started_) return Close();  // idle: closed without a word
    ++core_.refusals.timedOut;
    Reply(ErrorResponse(400, "pedido HTTP não concluído no prazo"), false);
  }

  void Refuse(const error_code& ec) {
    if (ec == bhttp::error::header_limit) {
      ++core_.refusals.headersTooLarge;
      Reply(ErrorResponse(431, "cabeçalho do pedido grande demais"), false);
    } else if (ec == bhttp::error::body_limit) {
      ++core_.refusals.bodyTooLarge;
      Reply(ErrorResponse(413, "corpo maior que 64 KiB"), false);
    } else {
      ++core_.refusals.malformed;
      Reply(ErrorResponse(400, "pedido HTTP inválido"), false);
    }
  }

  void Dispatch() {
    deadline_.cancel();
    state_ = State::Handling;
    ++requests_;
    RequestReader& r = *reader_;
    keepAlive_ = r.keep_alive() && requests_ < kKeepAliveRequests;
    // Host first: a page under a name rebound to this machine learns nothing.
    if (!r.hasHost && r.version >= 11) {
      ++core_.refusals.malformed;
      return Reply(ErrorResponse(400, "falta o cabeçalho Host"), false);
    }
    if (r.hasHost && !core_.hosts.Allowed(r.host)) {
      ++core_.refusals.badHost;
      return Reply(ErrorResponse(421, "nome de host não permitido"), false);
    }
    headOnly_ = r.method == "HEAD";
    ApiRequest request;
    request.method = headOnly_ ? "GET" : std::move(r.method);
    request.path = TargetPath(r.target);
    request.body = std::move(r.body);
    request.authorization = std::move(r.authorization);
    request.origin = std::move(r.origin);
    request.host = r.host;
    request.cookie = std::move(r.cookie);
    request.fetchSite = std::move(r.fetchSite);
    request.hasIdempotencyKey = r.hasIdempotencyKey;
    request.idempotencyKey = std::move(r.idempotencyKey);
    asio::thread_pool& workers = request.method == "POST" ? core_.bridgeWorkers : core_.otherWorkers;
    asio::post(workers, [self = shared_from_this(), request = std::move(request)]() mutable {
      ApiResponse response;
      try {
        response = self->core_.api.Handle(request);
      } catch (...) {
        // Whatever went wrong stays here: the client learns only that it failed.
        ++self->core_.refusals.handlerFailed;
        response = ErrorResponse(500, "erro interno");
      }
      Connection& c = *self;
      asio::post(c.core_.io, [self = std::move(self), response = std::move(response)]() mutable {
        self->Reply(std::move(response), self->keepAlive_);
      });
    });
  }

  // Sends the reply; then the next request, or the end of the connection.
  void Reply(ApiResponse response, bool keepAlive) {
    if (state_ == State::Closed) return;
    // A HEAD of a stream gets the stream's head alone; the stream, and with it
    // a viewer's place, is given back at once.
    const bool stream = response.stream != nullptr;
    if (stream && !headOnly_) return StartStream(std::move(response));
    response.stream.reset();
    state_ = State::Writing;
    reply_ = {};
    reply_.version(reader_ && reader_->version == 10 ? 10 : 11);
    reply_.result(static_cast<unsigned>(response.code));
    for (const auto& [name, value] : response.headers) reply_.insert(name, value);
    if (!response.contentType.empty()) reply_.set(bhttp::field::content_type, response.contentType);
    reply_.body() = std::move(response.body);
    reply_.keep_alive(keepAlive);
    if (!stream) reply_.prepare_payload();  // a stream's head has no length
    if (headOnly_ && !stream) {
      const size_t size = reply_.body().size();
      reply_.body().clear();
      reply_.content_length(size);
    }
    ArmDeadline(kWriteDeadline);
    bhttp::async_write(socket_, reply_, [self = shared_from_this(), keepAlive](const error_code& ec, size_t) {
      if (self->state_ == State::Closed) return;
      if (ec || self->timedOut_) return self->Close();
      if (keepAlive) return self->BeginRequest(kKeepAliveIdle);
      self->Drain();
    });
  }

  // A reply that goes on: the head (the body ends with the connection), then
  // the stream's pieces as they come, each under the write deadline, and a
  // comment line after a quiet while. It ends with the stream or the viewer.
  void StartStream(ApiResponse response) {
    state_ = State::Streaming;
    buffer_.consume(buffer_.size());
    stream_ = std::move(response.stream);
    error_code ignored;
    socket_.set_option(asio::socket_base::send_buffer_size(kStreamSendBufferBytes), ignored);
    bhttp::response<bhttp::empty_body> head{static_cast<bhttp::status>(response.code), 11};
    for (const auto& [name, value] : response.headers) head.insert(name, value);
    if (!response.contentType.empty()) head.set(bhttp::field::content_type, response.contentType);
    head.keep_alive(false);
    std::ostringstream text;
    text << head.base();
    pending_ = text.str();
    stream_->Start([waker = core_.waker, weak = weak_from_this()] {
      waker->Post([weak] {
        if (auto self = weak.lock()) self->Woken();
      });
    });
    WatchForEnd();
    Pump();
  }

  // The viewer sends nothing more; its end (or a write cut off) ends the stream.
  void WatchForEnd() {
    socket_.async_read_some(buffer_.prepare(kReadChunk), [self = shared_from_this()](const error_code& ec, size_t n) {
      self->buffer_.commit(n);
      self->buffer_.consume(self->buffer_.size());
      if (self->state_ != State::Streaming) return;
      if (ec) return self->Close();
      self->WatchForEnd();
    });
  }

  // Something new: written at once, unless the last piece still waits for a
  // viewer that may have stopped reading.
  void Woken() {
    if (state_ != State::Streaming) return;
    if (writing_ && ++behind_ > kMaxWakesBehind) return Close();
    Pump();
  }

  void Pump() {
    if (state_ != State::Streaming || writing_) return;
    if (pending_.empty()) {
      std::optional<std::string> piece = stream_->Next();
      if (!piece) return Close();  // all of it written
      pending_ = std::move(*piece);
    }
    if (pending_.empty()) {
      heartbeat_.expires_after(std::chrono::seconds(kEventHeartbeatSeconds));
      heartbeat_.async_wait([self = shared_from_this()](const error_code& ec) {
        if (ec || self->state_ != State::Streaming || self->writing_ || !self->pending_.empty()) return;
        self->pending_ = ":\n\n";
        self->Pump();
      });
      return;
    }
    writing_ = true;
    ArmDeadline(kWriteDeadline);
    asio::async_write(socket_, asio::buffer(pending_), [self = shared_from_this()](const error_code& ec, size_t) {
      self->writing_ = false;
      self->behind_ = 0;
      self->pending_.clear();
      if (self->state_ != State::Streaming) return;
      if (ec || self->timedOut_) return self->Close();
      self->deadline_.cancel();
      self->Pump();
    });
  }

  void Drain() {
    state_ = State::Draining;
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    ArmDeadline(kDrainTime);
    DrainSome();
  }

  void DrainSome() {
    buffer_.clear();
    socket_.async_read_some(buffer_.prepare(kReadChunk), [self = shared_from_this()](const error_code& ec, size_t n) {
      self->drained_ += n;
      if (ec || self->timedOut_ || self->drained_ > kDrainBytes || self->state_ != State::Draining)
        return self->Close();
      self->DrainSome();
    });
  }

  Core& core_;
  tcp::socket socket_;
  asio::steady_timer deadline_;
  asio::steady_timer heartbeat_;  // a stream's comment line after a quiet while
  beast::flat_buffer buffer_;
  const asio::ip::address peer_;
  std::list<Connection*>::iterator slot_;
  std::optional<RequestReader> reader_;
  bhttp::response<bhttp::string_body> reply_;
  std::shared_ptr<EventStream> stream_;
  std::string pending_;  // the stream's piece being written
  bool writing_ = false;
  int behind_ = 0;  // wakes while the piece being written waits
  State state_ = State::Reading;
  bool started_ = false;    // a byte of the current request arrived
  bool continued_ = false;  // "100 Continue" sent
  bool timedOut_ = false;
  bool keepAlive_ = false;
  bool headOnly_ = false;
  int requests_ = 0;
  size_t drained_ = 0;
};

void Core::Accept() {
  acceptor.async_accept([this](const error_code& ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors, say: a moment's pause rather than a busy loop.
      acceptPause.expires_after(std::chrono::milliseconds(100));
      acceptPause.async_wait([this](const error_code& e) {
        if (!e) Accept();
      });
      return;
    }
    Admit(std::move(socket));
    Accept();
  });
}

void Core::Admit(tcp::socket socket) {
  error_code ec;
  const asio::ip::address peer = socket.remote_endpoint(ec).address();
  if (ec) return;
  // Clients on loopback all share one address: they are bounded only in all.
  if (!IsLoopback(peer)) {
    auto it = perClient.find(peer);
    if (it != perClient.end() && it->second >= kMaxConnectionsPerClient) {
      ++refusals.clientAtCap;
      return;
    }
  }
  if (connections.size() >= kMaxConnections) {
    // The connection that has waited longest without a request being served
    // makes room; a newcomer is refused only when every one is being served.
    Connection* oldest = nullptr;
    for (Connection* c : connections)
      if (c->Waiting()) {
        oldest = c;
        break;
      }
    if (!oldest) {
      ++refusals.full;
      return;
    }
    ++refusals.evicted;
    oldest->Close();
  }
  socket.set_option(tcp::no_delay(true), ec);
  std::make_shared<Connection>(*this, std::move(socket), peer)->Start();
}

}  // namespace

struct HttpServer::Impl : Core {
  using Core::Core;
};

HttpServer::HttpServer(Api& api, const settings::HttpSettings& settings)
    : impl_(std::make_unique<Impl>(api, settings)) {
  Core& core = *impl_;
  error_code ec;
  tcp::resolver resolver(core.io);
  const auto found = resolver.resolve(settings.HttpBind, std::to_string(settings.HttpPort),
                                      tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) throw ListenError(settings, ListenCause::NoSuchAddress);
  const tcp::endpoint endpoint = found.begin()->endpoint();
  core.acceptor.open(endpoint.protocol(), ec);
#ifndef _WIN32
  // A restarted monitor takes its port back at once (on Windows the same
  // option would let another program take a port in use).
  if (!ec) core.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
  if (!ec) core.acceptor.bind(endpoint, ec);
  if (!ec) core.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec == asio::error::address_in_use) throw ListenError(settings, ListenCause::InUse);
  if (ec == asio::error::access_denied) throw ListenError(settings, ListenCause::NotAllowed);
  if (ec == boost::system::errc::address_not_available) throw ListenError(settings, ListenCause::NoSuchAddress);
  if (ec) throw ListenError(settings, ListenCause::Other);
  core.Accept();
  core.thread = std::thread([&core] { core.io.run(); });
}

HttpServer::~HttpServer() {
  Core& core = *impl_;
  core.waker->Forget();
  core.io.stop();
  if (core.thread.joinable()) core.thread.join();
  // Now, not with the I/O context: its end would close streams gracefully.
  for (Connection* c : core.connections) c->Close();
  // Workers still in a request finish it; their replies go nowhere.
  core.bridgeWorkers.join();
  core.otherWorkers.join();
}

const RefusalCounters& HttpServer::Refusals() const { return impl_->refusals; }

}  // namespace kelunord::http
