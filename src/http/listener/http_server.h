#pragma once
// The listening side of the HTTP interface: one thread reads and writes every
// connection without blocking; only complete requests reach the Api, on
// worker threads. Each request must arrive whole within a deadline, a kept
// connection is closed soon when idle, and the number of connections is
// bounded, per client and in all, so that slow or idle clients cannot keep a
// point of sale waiting.
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "http/listener/listen_failure.h"
#include "http/listener/refusal_counters.h"
#include "settings/http_settings.h"

namespace kelunord::http {

class Api;

// The whole request, head and body, from its first byte (on a new
// connection, from the connection).
inline constexpr std::chrono::seconds kRequestDeadline{5};
// Silence allowed between requests on a kept connection: shorter than the
// status page's refresh (2 s), so a viewer's page holds no connection.
inline constexpr std::chrono::milliseconds kKeepAliveIdle{1000};
inline constexpr std::chrono::seconds kWriteDeadline{5};  // a reply the client does not take in time is dropped
inline constexpr int kKeepAliveRequests = 1000;  // requests on one connection before the server closes it
inline constexpr size_t kMaxConnections = 512;   // in all; beyond, the longest-waiting idle one is closed
inline constexpr size_t kMaxConnectionsPerClient = 16;  // per remote address other than loopback

// The interface cannot listen; what() is ListenFailureText's.
struct ListenError : std::runtime_error {
  explicit ListenError(const settings::HttpSettings& settings, ListenCause why = ListenCause::Other)
      : std::runtime_error(ListenFailureText(settings, why)), cause(why) {}
  ListenCause cause;
};

class HttpServer {
 public:
  // Binds HttpBind:HttpPort (throws ListenError) and serves on threads of its
  // own until destroyed; Host is checked as HttpBind and HttpHosts say.
  HttpServer(Api& api, const settings::HttpSettings& settings);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  const RefusalCounters& Refusals() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelunord::http
