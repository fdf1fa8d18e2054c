#pragma once
// The listening side of the HTTP interface, on the server library; every
// request goes to the Api as it is.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace kelunord::http {

class Api;

inline constexpr int kHeaderTimeoutSeconds = 5;  // a client that sends its request slower is cut off
inline constexpr int kKeepAliveRequests = 1000;  // requests on one connection before the server closes it

// The interface cannot listen (address in use, an address that is not ours,
// or no server in this build).
struct ListenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class HttpServer {
 public:
  // Binds the address and port (throws ListenError) and serves on threads of
  // its own until destroyed.
  HttpServer(Api& api, const std::string& bind, uint16_t port);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelunord::http
