#include "http/api/api.h"

#include <chrono>
#include <optional>
#include <string_view>

#include "http/api/openapi_document.h"
#include "http/api/responses.h"
#include "http/pages/favicon.h"
#include "http/pages/metrics_page.h"
#include "http/pages/page_session.h"
#include "http/pages/status_page.h"
#include "platform/case_insensitive.h"
#include "settings/token_digest.h"

namespace kelunord::http {
namespace {

// The stream of a HEAD: its head is all that is sent.
class EndedStream : public EventStream {
 public:
  void Start(std::function<void()>) override {}
  std::optional<std::string> Next() override { return std::nullopt; }
};

}  // namespace

// The settings are copied and the origins derived from them once, so later changes to the caller's
// settings have no effect here. Queue, store and log are held by reference and must outlive this
// object.
Api::Api(const settings::HttpSettings& settings, RequestQueue& queue, IdempotencyStore& store, RequestLog& log,
         Executor executor)
    : settings_(settings),
      origins_(settings::AllowedOrigins(settings)),
      queue_(queue),
      store_(store),
      log_(log),
      executor_(std::move(executor)) {}

void Api::SetWatchDir(const std::string& dir) {
  std::lock_guard lock(mutex_);
  watchDir_ = dir;
}

// Compares whole strings, so another port, letter case or a trailing slash makes a different
// origin. An empty list allows none.
bool Api::OriginAllowed(const std::string& origin) const {
  for (const auto& o : origins_)
    if (o == origin || o == "*") return true;
  return false;
}

bool Api::Authorised(const ApiRequest& request) const {
  // No digest configured means no token is asked for, and every request passes.
  if (settings_.HttpTokenDigest.empty()) return true;
  static constexpr std::string_view kScheme = "Bearer ";
  // The scheme with its space is 7 bytes, so a header of 7 or fewer carries no token and is
  // refused. Only the scheme ignores case: "bearer abc" goes on with the token "abc" as written.
  if (request.authorization.size() <= kScheme.size() ||
      !platform::EqualsIgnoringAsciiCase(request.authorization.substr(0, kScheme.size()), std::string(kScheme)))
    return false;
  return settings::ConstantTimeEquals(settings::Sha256Hex(request.authorization.substr(kScheme.size())),
                                      settings_.HttpTokenDigest);
}

bool Api::SessionAuthorised(const ApiRequest& request) const {
  // SameSite=Strict keeps the cookie off other sites' requests; what a
  // browser still marks as coming from elsewhere is refused all the same.
  const bool ownSite = request.fetchSite.empty() || request.fetchSite == "same-origin" || request.fetchSite == "none";
  // Limited to GET, so the cookie alone can neither post a request nor settle a key; those need
  // the Authorization header.
  return request.method == "GET" && ownSite &&
         SessionValid(request.cookie, settings_.HttpTokenDigest, std::chrono::system_clock::now());
}

namespace {

constexpr std::string_view kSessionPath = "/v1/session";
constexpr std::string_view kRequestsPath = "/v1/requests";

}  // namespace

ApiResponse Api::SignIn(const ApiRequest& request) {
  if (settings_.HttpTokenDigest.empty()) {
    ApiResponse r = JsonResponse(303, "");
    // Relative to the request's own path: from /v1/session it leads to "/", and under a proxy's
    // prefix it stays below that prefix. A 303 makes the browser fetch it with GET.
    r.headers = {{"Location", "../"}};
    return r;
  }
  const std::optional<std::string> token = FormField(request.body, "token");
  if (!token || token->empty() ||
      !settings::ConstantTimeEquals(settings::Sha256Hex(*token), settings_.HttpTokenDigest))
    return PageResponse(401, SignInPageHtml(true));
  ApiResponse r = JsonResponse(303, "");
  r.contentType.clear();
  r.headers = {{"Location", "../"},
               {"Set-Cookie", SessionCookieHeader(settings_.HttpTokenDigest, std::chrono::system_clock::now())},
               {"Cache-Control", "no-store"}};
  return r;
}

namespace {

// The page's own form posts carry its origin, which is this server's.
bool CrossOrigin(const std::string& origin, const std::string& host) {
  // The scheme is not known here, so either one counts as this server's. The port takes part: host
  // "localhost:8080" does not match an origin on port 9090. A request with an origin but no host
  // counts as cross-origin.
  const bool sameOrigin = !host.empty() && (origin == "http://" + host || origin == "https://" + host);
  return !origin.empty() && !sameOrigin;
}

}  // namespace

ApiResponse Api::Handle(const ApiRequest& request) {
  ApiResponse response;
  const bool crossOrigin = CrossOrigin(request.origin, request.host);
  bool counted = true;
  if (crossOrigin && !OriginAllowed(request.origin)) {
    // A page of another site may send a form that needs no preflight; it is
    // refused here, not merely hidden from its script.
    response = ErrorResponse(403, "origem não permitida: " + request.origin);
    if (hooks_.log) hooks_.log("HTTP: origem recusada " + request.origin + " (não está em HttpOrigins)");
  } else if (request.method == "OPTIONS") {
    response.code = 204;
    response.contentType.clear();
    response.headers = {{"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                        {"Access-Control-Allow-Headers", "Authorization, Content-Type, Idempotency-Key"},
                        {"Access-Control-Max-Age", "600"}};
  } else if (request.method == "GET" && request.path == "/favicon.ico") {
    // Asked by every browser beside the page, before any sign-in.
    response = JsonResponse(200, std::string(FaviconBytes()));
    response.contentType = "image/x-icon";
    response.headers = {{"Cache-Control", "max-age=86400"}};
  } else if (request.method == "POST" && request.path == kSessionPath) {
    response = SignIn(request);
  } else if (!Authorised(request) && !SessionAuthorised(request)) {
    if (request.method == "GET" && request.path == "/") {
      // A browser without a session: the sign-in, which is no refused request.
      response = PageResponse(401, SignInPageHtml(false));
      counted = false;
    } else {
      response = ErrorResponse(401, std::string("autorização ausente ou inválida. ") + kNewTokenText);
    }
    response.headers.emplace_back("WWW-Authenticate", "Bearer");
  } else {
    response = Route(request);
  }
  if (response.later) return response;  // finished when it is given
  return Finish(request.origin, request.host, counted, std::move(response));
}

bool Api::HandedOverAtOnce(const ApiRequest& request) const {
  return request.method == "POST" && request.path == kRequestsPath && !request.hasIdempotencyKey &&
         request.answerLater && Authorised(request);
}

ApiResponse Api::Finish(const std::string& origin, const std::string& host, bool counted, ApiResponse response) {
  // 409, 422 and 424 are answers about a request that was let in, not refusals: a 404 is counted,
  // a 409 is not.
  if (counted && response.code >= 400 && response.code != 409 && response.code != 422 && response.code != 424) {
    log_.AddRefused();
    if (metrics_) metrics_->CountRefusal(RefusalOf(response.code));
  }
  if (CrossOrigin(origin, host) && OriginAllowed(origin)) {
    // Names the caller's origin even when the list holds "*", so the answer differs by origin; the
    // Vary header below keeps a cache from handing it to another one.
    response.headers.emplace_back("Access-Control-Allow-Origin", origin);
    // Without this a page's script cannot see that a keyed retry was a replay.
    response.headers.emplace_back("Access-Control-Expose-Headers", "Idempotent-Replayed");
    response.headers.emplace_back("Vary", "Origin");
  }
  return response;
}

ApiResponse Api::Route(const ApiRequest& request) {
  struct RouteRow {
    const char* method;
    const char* path;
    ApiResponse (*handle)(Api&, const ApiRequest&);
  };
  static const RouteRow kRoutes[] = {
      {"POST", kRequestsPath.data(), [](Api& api, const ApiRequest& r) { return api.PostRequest(r); }},
      {"GET", "/v1/status", [](Api& api, const ApiRequest&) { return JsonResponse(200, api.StatusJson()); }},
      {"GET", "/v1/openapi.json", [](Api&, const ApiRequest&) { return JsonResponse(200, std::string(OpenApiDocument())); }},
      {"GET", "/v1/events",
       [](Api& api, const ApiRequest& r) {
         if (!api.feed_) return ErrorResponse(404, "caminho desconhecido: " + r.path);
         // A HEAD takes no viewer place, not even until its head is written:
         // many at once would leave none for a viewer.
         std::unique_ptr<EventStream> stream =
             r.headOnly ? (api.feed_->Viewers() < kMaxViewers ? std::make_unique<EndedStream>() : nullptr)
                        : api.feed_->Open();
         if (!stream) return ErrorResponse(503, "espectadores demais");
         ApiResponse e;
         e.contentType = "text/event-stream; charset=utf-8";
         e.headers = {{"Cache-Control", "no-store"}};
         e.stream = std::move(stream);
         return e;
       }},
      {"GET", "/metrics",
       [](Api& api, const ApiRequest& r) {
         if (!api.metrics_) return ErrorResponse(404, "caminho desconhecido: " + r.path);
         ApiResponse m = JsonResponse(200, MetricsText(api.metrics_->Snapshot(), api.store_.Size(), api.listenerRefusals_.load()) +
                                               (api.extensionMetrics_ ? api.extensionMetrics_() : std::string()));
         m.contentType = kMetricsContentType;
         return m;
       }},
      {"GET", "/",
       [](Api& api, const ApiRequest&) {
         const Tape tape = ReadTape(TapePath());
         return PageResponse(200, StatusPageHtml(api.LiveStatusJson(&tape)));
       }},
  };
  if (extension_)
    if (std::optional<ApiResponse> answer = extension_(request)) return std::move(*answer);
  // /v1/requests/{key} and /v1/requests/{key}/settle: the key is the rest of
  // the path as the server decoded it.
  static constexpr std::string_view kKeyPrefix = "/v1/requests/";
  if (request.path.size() > kKeyPrefix.size() && request.path.compare(0, kKeyPrefix.size(), kKeyPrefix) == 0) {
    std::string key = request.path.substr(kKeyPrefix.size());
    static constexpr std::string_view kSettle = "/settle";
    if (request.method == "POST" && key.size() > kSettle.size() &&
        key.compare(key.size() - kSettle.size(), kSettle.size(), kSettle) == 0) {
      key.resize(key.size() - kSettle.size());
      return SettleKey(key, request);
    }
    if (request.method == "GET") return KeyStateResponse(key);
    return ErrorResponse(405, "método não permitido");
  }
  bool pathKnown = false;
  for (const RouteRow& row : kRoutes) {
    if (request.path != row.path) continue;
    pathKnown = true;
    if (request.method == row.method) return row.handle(*this, request);
  }
  if (pathKnown) return ErrorResponse(405, "método não permitido");
  return ErrorResponse(404, "caminho desconhecido: " + request.path);
}

}  // namespace kelunord::http
