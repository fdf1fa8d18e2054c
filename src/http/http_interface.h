#pragma once
// The HTTP interface as a host owns it: the server, the queue to the bridge's
// thread, the idempotency store and the request log. Off unless HttpPort is
// set.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "http/api.h"
#include "http/bridge_call.h"
#include "http/http_server.h"
#include "http/idempotency_store.h"
#include "http/request_log.h"
#include "http/request_queue.h"
#include "settings/http_settings.h"

namespace kelunord::http {

// The settings forbid starting (a non-loopback address without a token); the
// message says why, in Portuguese.
struct HttpRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where the idempotency store lies: <prefix>/http-keys, or on Windows
// %ProgramData%\Kelunord\VuvAvirer\http-keys.
std::filesystem::path DefaultStoreDir();

class HttpInterface {
 public:
  // Listens as the settings say. Throws HttpRefused or ListenError.
  HttpInterface(const settings::HttpSettings& settings, Executor executor,
                const std::filesystem::path& storeDir = DefaultStoreDir());
  // Answers what still waits with 503, then closes the server.
  ~HttpInterface();

  // The bridge's thread runs the waiting requests from here between job
  // cycles; its handle turns ready when one waits.
  RequestQueue& Queue() { return queue_; }
  RequestLog& Log() { return log_; }

  // The host tells whether the bridge runs (stopped: requests get 503) and
  // which directory it watches.
  void SetBridgeState(bool running, const std::string& watchDir);

 private:
  RequestQueue queue_;
  IdempotencyStore store_;
  RequestLog log_;
  Api api_;
  std::unique_ptr<HttpServer> server_;
};

// Starts the interface when HttpPort is set; nullptr when it is off.
std::unique_ptr<HttpInterface> StartHttpInterface(const settings::HttpSettings& settings, Executor executor);

}  // namespace kelunord::http
