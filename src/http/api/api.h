#pragma once
// The HTTP interface's behaviour, apart from the server library: routes,
// authorisation, CORS, request checks, idempotency and the hand-over to the
// bridge's thread. The server adapter turns each HTTP request into an
// ApiRequest and sends back the ApiResponse.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/bridge_metrics.h"
#include "http/api/key_settlement.h"
#include "http/handoff/bridge_call.h"
#include "http/handoff/request_queue.h"
#include "http/keys/idempotency_store.h"
#include "http/keys/key_claim.h"
#include "http/listener/refusal_counters.h"
#include "http/pages/event_stream.h"
#include "http/pages/live_feed.h"
#include "http/pages/live_status.h"
#include "http/pages/request_log.h"
#include "settings/http_settings.h"

namespace kelunord::http {

inline constexpr size_t kMaxBodyBytes = 64 * 1024;
inline constexpr size_t kMaxParams = 15;
inline constexpr size_t kMaxParamBytes = 4095;

struct ApiResponse;
// Where an answer given later goes; called once.
using Answer = std::function<void(ApiResponse)>;

struct ApiRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;
  std::string body;
  std::string authorization;   // the header's value; empty when absent
  std::string origin;          // the Origin header; empty when absent
  std::string host;            // the Host header; empty when absent
  std::string cookie;          // the Cookie header; empty when absent
  std::string fetchSite;       // Sec-Fetch-Site, which a browser sets and a page cannot; empty when absent
  bool hasIdempotencyKey = false;
  std::string idempotencyKey;
  bool headOnly = false;  // a HEAD, asked as the GET whose head alone is sent
  // Set: a request that waits for the bridge is answered through it, on the
  // bridge's thread (or the thread that stops it), and Handle returns a
  // response marked `later` at once. Unset: Handle waits for the answer.
  Answer answerLater;
};

struct ApiResponse {
  int code = 200;
  std::string contentType = "application/json; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::shared_ptr<EventStream> stream;  // set: after the head, the stream's pieces instead of the body
  bool later = false;  // the answer goes to the request's answerLater
};

inline ApiResponse LaterResponse() {
  ApiResponse r;
  r.later = true;
  return r;
}

// A JSON error reply: {"error": text}.
ApiResponse ErrorResponse(int code, const std::string& text);

class Api {
 public:
  Api(const settings::HttpSettings& settings, RequestQueue& queue, IdempotencyStore& store, RequestLog& log,
      Executor executor);

  // From the server's threads.
  ApiResponse Handle(const ApiRequest& request);
  // A request that Handle only hands to the bridge's queue, waiting for
  // nothing (no key store, no disk, no answer): a command POST without a
  // key, authorised, to be answered later. The server's I/O thread may
  // handle it itself; everything else goes to a worker.
  bool HandedOverAtOnce(const ApiRequest& request) const;

  // The watch directory shown by the status (as stored), set by the host.
  void SetWatchDir(const std::string& dir);
  // The bridge's counters: HTTP requests and refusals are counted there, and
  // GET /metrics shows them. Without them GET /metrics is 404.
  void SetMetrics(bridge::BridgeMetrics* metrics) { metrics_ = metrics; }
  // What the listener refused before the Api, shown by GET /metrics too.
  void SetListenerRefusals(const RefusalCounters* refusals) { listenerRefusals_ = refusals; }
  // GET /v1/events: the live status page's updates (Server-Sent Events), for
  // a server that can stream. Without it GET /v1/events is 404. probe: the
  // feed's, for tests.
  void EnableLiveFeed(LiveFeed::Probe probe = {});
  // The printer's witnesses of keyed calls: read before each witnessed call,
  // and read again to settle a key whose outcome is unknown. Without them
  // such a key stays unknown until a person settles it.
  void SetWitnessHooks(WitnessHooks hooks);
  // On the bridge's thread, at Start and before it serves anything: settles
  // every unknown key whose witnesses may still tell its outcome.
  void SettleUnknownKeys();
  // Routes of another room (the receipts), tried before the API's own
  // (nullopt: not theirs), and their families for GET /metrics. Set before
  // the server and the live feed start.
  using RouteExtension = std::function<std::optional<ApiResponse>(const ApiRequest&)>;
  // And the receipts that wait for a person, for the status and the live page.
  void SetRouteExtension(RouteExtension route, std::function<std::string()> metrics,
                         std::function<std::vector<WaitingReceiptFact>()> waiting = {}) {
    extension_ = std::move(route);
    extensionMetrics_ = std::move(metrics);
    extensionWaiting_ = std::move(waiting);
  }

 private:
  // api.cpp: the door (origin, token, session) and the routes.
  ApiResponse Route(const ApiRequest& request);
  // The refusal counts and the CORS headers of an answer.
  ApiResponse Finish(const std::string& origin, const std::string& host, bool counted, ApiResponse response);
  bool Authorised(const ApiRequest& request) const;
  bool OriginAllowed(const std::string& origin) const;
  // The status page's own calls with its sign-in cookie: reads only, never
  // from another site.
  bool SessionAuthorised(const ApiRequest& request) const;
  // POST v1/session: the sign-in form's token.
  ApiResponse SignIn(const ApiRequest& request);

  // api_status.cpp: what GET /v1/status and the live status page show,
  // gathered once for both.
  LiveFacts GatherFacts() const;
  std::string StatusJson() const;
  // One update of the live status page; tape: nullptr when unchanged since the viewer's last update.
  std::string LiveStatusJson(const Tape* tape) const;

  // keyed_requests.cpp: POST /v1/requests, with or without a key, and the
  // keys' own routes.
  ApiResponse PostRequest(const ApiRequest& request);
  // The key looked up and, when new, claimed; an unknown outcome the
  // printer's witnesses can tell is settled first.
  KeyClaim ClaimKey(const std::string& name, const std::string& bodyDigest, int32_t number);
  // The answer to a key the store knows already (a replay, a conflict, an
  // unknown outcome): the request does not run.
  ApiResponse KnownKeyResponse(const std::string& name, const IdempotencyStore::Claim& found);
  // The call queued for the bridge's thread; answered to this thread, or
  // later through the request's answerLater.
  ApiResponse RunOnBridge(const BridgeRequest& call, const ApiRequest& request, KeyClaim key, bool witnessed);
  // On the bridge's thread: the call with the key's start before it.
  ApiResponse RunCall(const BridgeRequest& call, KeyClaim& key, bool witnessed);
  ApiResponse OutcomeUnknown(const std::string& key, const IdempotencyStore::Claim& found);
  ApiResponse KeyStateResponse(const std::string& key);
  ApiResponse SettleKey(const std::string& key, const ApiRequest& request);
  // Settles an unknown key by its witnesses when they may tell (on the
  // bridge's thread). wait: until it ran (true when it ran); otherwise only
  // queued (true when it was).
  bool Resolve(const std::string& key, bool wait);

  const settings::HttpSettings settings_;
  const std::vector<std::string> origins_;
  RequestQueue& queue_;
  IdempotencyStore& store_;
  RequestLog& log_;
  Executor executor_;
  WitnessHooks hooks_;
  std::unique_ptr<KeySettlement> settlement_;
  mutable std::mutex mutex_;
  std::string watchDir_;
  bridge::BridgeMetrics* metrics_ = nullptr;
  std::atomic<const RefusalCounters*> listenerRefusals_{nullptr};  // set once the listener runs
  RouteExtension extension_;
  std::function<std::string()> extensionMetrics_;
  std::function<std::vector<WaitingReceiptFact>()> extensionWaiting_;
  // Last: its thread builds updates from everything above (the extension's
  // functions too), so it is joined before any of it goes.
  std::unique_ptr<LiveFeed> feed_;
};

}  // namespace kelunord::http
