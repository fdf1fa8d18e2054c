#pragma once
// One client connection, on the I/O thread: reads requests one after another,
// hands each complete one to a worker, writes its answer, which comes back
// from the worker or straight from the bridge's thread.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "http/api/api.h"
#include "http/listener/request_reader.h"
#include "http/listener/server_core.h"

namespace kelunord::http::listener {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Core& core, tcp::socket socket, const asio::ip::address& peer);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Start() { BeginRequest(kRequestDeadline); }

  // Waiting for (the rest of) a request, or watching a stream, which its
  // viewer opens again: nothing is lost by closing it.
  bool Waiting() const { return state_ == State::Reading || state_ == State::Streaming; }

  // A stream ends with a reset: what its viewer has not taken goes with the
  // socket instead of staying queued in the kernel after a graceful close.
  void Close();

 private:
  using error_code = boost::beast::error_code;
  enum class State { Reading, Handling, Writing, Streaming, Draining, Closed };

  // Until `limit`, a request must begin (a new connection: be complete).
  void BeginRequest(std::chrono::steady_clock::duration limit);
  // At the deadline whatever is under way is cancelled; its handler sees timedOut_.
  void ArmDeadline(std::chrono::steady_clock::duration limit);
  void Parse();
  void Read();
  // The client waits for a word before it sends its body.
  void Continue();
  void TimedOut();
  void Refuse(const error_code& ec);
  void Dispatch();
  // The answer to the request being handled, on the I/O thread.
  void Answer(ApiResponse response);
  // Sends the reply; then the next request, or the end of the connection.
  void Reply(ApiResponse response, bool keepAlive);
  void StartStream(ApiResponse response);
  void WatchForEnd();
  void Woken();
  void Pump();
  void Drain();
  void DrainSome();

  Core& core_;
  tcp::socket socket_;
  asio::steady_timer deadline_;
  asio::steady_timer heartbeat_;  // a stream's comment line after a quiet while
  boost::beast::flat_buffer buffer_;
  const asio::ip::address peer_;
  std::list<Connection*>::iterator slot_;
  std::optional<RequestReader> reader_;
  boost::beast::http::response<boost::beast::http::string_body> reply_;
  std::shared_ptr<EventStream> stream_;
  // The connection itself while its request is handled: nothing else holds
  // it then (the worker and the bridge's thread hold it weakly). Let go on
  // the I/O thread, at the answer or at the close.
  std::shared_ptr<Connection> anchor_;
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

}  // namespace kelunord::http::listener
