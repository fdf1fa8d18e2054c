#pragma once
// The HTTP interface as a host owns it: the server, the queue to the bridge's
// thread, the idempotency store and the request log. Off unless HttpPort is
// set.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bridge/UnitComandos.h"
#include "bridge/run_control.h"
#include "http/api/api.h"
#include "http/api/receipts_route.h"
#include "http/handoff/bridge_call.h"
#include "http/listener/http_server.h"
#include "http/keys/idempotency_store.h"
#include "http/pages/request_log.h"
#include "http/handoff/request_queue.h"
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

// The store's bounds: the defaults, or for tests a key lifetime in seconds
// from KELUNORD_HTTP_KEY_LIFETIME and a count of keys from
// KELUNORD_HTTP_KEY_LIMIT (positive integers; anything else is ignored).
StoreLimits StoreLimitsFromEnvironment();

// As the run control's companion it hears of Start and Stop (stopped:
// requests get 503) and runs the waiting requests after every job cycle; a
// host may also run them as soon as the queue's handle turns ready.
class HttpInterface : public bridge::CycleCompanion {
 public:
  // Listens as the settings say, and serves requests through this bridge;
  // its file requests appear in the status too. watchDir is the Path setting
  // as stored, read on the bridge's thread. Throws HttpRefused or ListenError.
  // feedProbe: the live feed's, for tests.
  HttpInterface(const settings::HttpSettings& settings, bridge::CommandBridge& bridge, const std::string& watchDir,
                const std::filesystem::path& storeDir = DefaultStoreDir(), LiveFeed::Probe feedProbe = {});
  // Answers what still waits with 503, then closes the server. On the
  // bridge's thread.
  ~HttpInterface() override;

  void RunStateChanged(bool running) override;
  void AfterCycle() override {
    receipts_.Settler().RetryPending();
    queue_.RunPending();
  }

  // The bridge's thread runs the waiting requests from here between job
  // cycles; its handle turns ready when one waits.
  RequestQueue& Queue() { return queue_; }
  RequestLog& Log() { return log_; }
  // What the listener refused, by reason.
  const RefusalCounters& Refusals() const { return server_->Refusals(); }

 private:
  // What the interface hangs on the bridge (the observer of its requests, the
  // guard of printer calls), taken off when it goes.
  class BridgeHooks {
   public:
    BridgeHooks(bridge::CommandBridge& bridge, RequestLog& log, ReceiptSettler& settler, IdempotencyStore& store);
    ~BridgeHooks();
    BridgeHooks(const BridgeHooks&) = delete;
    BridgeHooks& operator=(const BridgeHooks&) = delete;

   private:
    bridge::CommandBridge& bridge_;
  };

  // In the order of who calls whom: a member is called only by those declared
  // after it and by their threads, and members go in reverse order (also when
  // the constructor throws), so every thread has ended before what it calls
  // goes. The server's workers call the Api; the Api's live feed calls the
  // receipts, the log, the store and the queue; the bridge calls the hooks.
  bridge::CommandBridge& bridge_;
  const std::string& watchDir_;
  RequestQueue queue_;
  IdempotencyStore store_;
  RequestLog log_;
  ReceiptsRoute receipts_;
  BridgeHooks hooks_;
  Api api_;                             // joins its live feed's thread
  std::unique_ptr<HttpServer> server_;  // last: joins its I/O thread and workers first
};

// Starts the interface when HttpPort is set; nullptr when it is off.
std::unique_ptr<HttpInterface> StartHttpInterface(const settings::HttpSettings& settings,
                                                  bridge::CommandBridge& bridge, const std::string& watchDir);

}  // namespace kelunord::http
