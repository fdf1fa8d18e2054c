#include "http/listener/connection.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/write.hpp>
#include <sstream>

namespace kelunord::http::listener {

namespace beast = boost::beast;
namespace bhttp = beast::http;

Connection::Connection(Core& core, tcp::socket socket, const asio::ip::address& peer)
    : core_(core),
      socket_(std::move(socket)),
      deadline_(core.io),
      heartbeat_(core.io),
      buffer_(kReadBufferBytes),
      peer_(peer) {
  slot_ = core_.connections.insert(core_.connections.end(), this);
  if (!IsLoopback(peer_)) ++core_.perClient[peer_];
}

Connection::~Connection() {
  core_.connections.erase(slot_);
  if (!IsLoopback(peer_)) {
    auto it = core_.perClient.find(peer_);
    if (it != core_.perClient.end() && --it->second == 0) core_.perClient.erase(it);
  }
}

void Connection::Close() {
  if (state_ == State::Closed) return;
  const bool streaming = state_ == State::Streaming;
  state_ = State::Closed;
  deadline_.cancel();
  heartbeat_.cancel();
  stream_.reset();
  // Let go later, never inside a walk over the connections (the server's end,
  // a newcomer making room); a stopped I/O context lets go at its end.
  if (anchor_) asio::post(core_.io, [anchor = std::move(anchor_)] {});
  error_code ignored;
  if (streaming) socket_.set_option(asio::socket_base::linger(true, 0), ignored);
  socket_.close(ignored);
}

void Connection::BeginRequest(std::chrono::steady_clock::duration limit) {
  reader_.emplace();
  started_ = continued_ = false;
  headOnly_ = false;
  state_ = State::Reading;
  ArmDeadline(limit);
  Parse();
}

void Connection::ArmDeadline(std::chrono::steady_clock::duration limit) {
  timedOut_ = false;
  deadline_.expires_after(limit);
  deadline_.async_wait([self = shared_from_this()](const error_code& ec) {
    if (ec) return;  // re-armed or cancelled
    self->timedOut_ = true;
    error_code ignored;
    self->socket_.cancel(ignored);
  });
}

void Connection::Parse() {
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

void Connection::Read() {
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

void Connection::Continue() {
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

void Connection::TimedOut() {
  if (!started_) return Close();  // idle: closed without a word
  ++core_.refusals.timedOut;
  Reply(ErrorResponse(400, "pedido HTTP não concluído no prazo"), false);
}

void Connection::Refuse(const error_code& ec) {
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

void Connection::Dispatch() {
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
  request.headOnly = headOnly_;
  request.path = TargetPath(r.target);
  request.body = std::move(r.body);
  request.authorization = std::move(r.authorization);
  request.origin = std::move(r.origin);
  request.host = r.host;
  request.cookie = std::move(r.cookie);
  request.fetchSite = std::move(r.fetchSite);
  request.hasIdempotencyKey = r.hasIdempotencyKey;
  request.idempotencyKey = std::move(r.idempotencyKey);
  // The answer comes to the I/O thread from the worker, or from the bridge's
  // thread once the request ran there: one crossing back either way. The
  // waker drops it once the server is gone, the weak hold once the
  // connection is.
  anchor_ = shared_from_this();
  auto deliver = [waker = core_.waker, weak = weak_from_this()](ApiResponse response) {
    waker->Post([weak, response = std::move(response)]() mutable {
      if (auto self = weak.lock()) self->Answer(std::move(response));
    });
  };
  request.answerLater = deliver;
  // Its way to the bridge's queue waits for nothing: handed over from here,
  // one crossing of threads less.
  const bool atOnce = core_.api.HandedOverAtOnce(request);
  const bool post = request.method == "POST";
  auto handle = [&core = core_, deliver = std::move(deliver), request = std::move(request)]() mutable {
    ApiResponse response;
    try {
      response = core.api.Handle(request);
    } catch (...) {
      // Whatever went wrong stays here: the client learns only that it failed.
      ++core.refusals.handlerFailed;
      response = ErrorResponse(500, "erro interno");
    }
    if (!response.later) deliver(std::move(response));
  };
  if (atOnce) return handle();
  asio::thread_pool& workers = post ? core_.bridgeWorkers : core_.otherWorkers;
  asio::post(workers, std::move(handle));
}

void Connection::Answer(ApiResponse response) {
  if (!anchor_) return;  // closed meanwhile
  const std::shared_ptr<Connection> self = std::move(anchor_);
  Reply(std::move(response), keepAlive_);
}

void Connection::Reply(ApiResponse response, bool keepAlive) {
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
void Connection::StartStream(ApiResponse response) {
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
void Connection::WatchForEnd() {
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
void Connection::Woken() {
  if (state_ != State::Streaming) return;
  if (writing_ && ++behind_ > kMaxWakesBehind) return Close();
  Pump();
}

void Connection::Pump() {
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

void Connection::Drain() {
  state_ = State::Draining;
  error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  ArmDeadline(kDrainTime);
  DrainSome();
}

void Connection::DrainSome() {
  buffer_.clear();
  socket_.async_read_some(buffer_.prepare(kReadChunk), [self = shared_from_this()](const error_code& ec, size_t n) {
    self->drained_ += n;
    if (ec || self->timedOut_ || self->drained_ > kDrainBytes || self->state_ != State::Draining)
      return self->Close();
    self->DrainSome();
  });
}

}  // namespace kelunord::http::listener
