#include "http/api/api.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <future>
#include <optional>
#include <string_view>
#include <nlohmann/json.hpp>

#include "bridge/command_table.h"
#include "bridge/request_parser.h"
#include "bridge/witness_table.h"
#include "http/pages/favicon.h"
#include "http/pages/live_status.h"
#include "http/api/outcome_json.h"
#include "http/pages/metrics_page.h"
#include "http/api/openapi_document.h"
#include "http/pages/page_session.h"
#include "http/pages/status_page.h"
#include "platform/text_1252.h"
#include "platform/case_insensitive.h"
#include "settings/token_digest.h"

namespace kelunord::http {
namespace {

using nlohmann::json;

// A request body that cannot be taken: the reply says why.
struct BadRequest {
  int code;
  std::string text;
};

int32_t NumberOf(const json& value) {
  if (value.is_number_integer()) {
    const auto n = value.get<int64_t>();
    if (n >= INT32_MIN && n <= INT32_MAX && !(value.is_number_unsigned() && value.get<uint64_t>() > INT32_MAX))
      return static_cast<int32_t>(n);
  } else if (value.is_string()) {
    // The text a command file would carry, through the same conversion.
    try {
      return bridge::StrToIntStrict(value.get<std::string>());
    } catch (const bridge::ConversionError&) {
    }
  }
  throw BadRequest{400, "\"number\" não é um número de comando inteiro"};
}

BridgeRequest ParseBody(const std::string& body) {
  const json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded()) throw BadRequest{400, "o corpo não é JSON válido"};
  if (!doc.is_object()) throw BadRequest{400, "o corpo deve ser um objeto JSON"};
  BridgeRequest call;
  if (!doc.contains("number")) throw BadRequest{400, "falta \"number\""};
  call.number = NumberOf(doc["number"]);
  if (doc.contains("params")) {
    const json& params = doc["params"];
    if (!params.is_array()) throw BadRequest{400, "\"params\" deve ser uma lista de textos"};
    if (params.size() > kMaxParams)
      throw BadRequest{400, "mais de " + std::to_string(kMaxParams) + " parâmetros"};
    for (size_t i = 0; i < params.size(); ++i) {
      const std::string name = "params[" + std::to_string(i) + "] (P" + std::to_string(i + 1) + ")";
      if (params[i].is_null()) {
        call.params.emplace_back();
        continue;
      }
      if (!params[i].is_string()) throw BadRequest{400, name + " deve ser um texto"};
      auto text = platform::Utf8ToWindows1252(params[i].get<std::string>());
      if (!text) throw BadRequest{400, name + " tem caracteres que o Windows-1252 não representa"};
      if (text->size() > kMaxParamBytes)
        throw BadRequest{400, name + " passa de " + std::to_string(kMaxParamBytes) + " bytes"};
      // As in a command file, "(NULL)" stands for an empty parameter.
      if (platform::EqualsIgnoringAsciiCase(*text, "(NULL)")) text->clear();
      call.params.push_back(std::move(*text));
    }
  }
  if (doc.contains("legacy")) {
    if (!doc["legacy"].is_boolean()) throw BadRequest{400, "\"legacy\" deve ser true ou false"};
    call.legacy = doc["legacy"].get<bool>();
  }
  return call;
}

// Who settled a key, as people write names ("João técnico"): 1 to 200
// characters of UTF-8 (the JSON parser has checked the encoding), none of
// them a control character.
bool ValidSettlerName(const std::string& name) {
  size_t characters = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0) return false;  // C1
    if ((c & 0xC0) != 0x80) ++characters;
  }
  return characters >= 1 && characters <= 200;
}

ApiResponse JsonResponse(int code, std::string body) {
  ApiResponse r;
  r.code = code;
  r.body = std::move(body);
  return r;
}

}  // namespace

// The text may quote the request (a path, an origin): bytes that are not
// UTF-8 go out as U+FFFD rather than as an exception.
ApiResponse ErrorResponse(int code, const std::string& text) {
  return JsonResponse(code, json{{"error", text}}.dump(-1, ' ', false, json::error_handler_t::replace));
}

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

bool Api::OriginAllowed(const std::string& origin) const {
  for (const auto& o : origins_)
    if (o == origin || o == "*") return true;
  return false;
}

bool Api::Authorised(const ApiRequest& request) const {
  if (settings_.HttpTokenDigest.empty()) return true;
  static constexpr std::string_view kScheme = "Bearer ";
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
  return request.method == "GET" && ownSite &&
         SessionValid(request.cookie, settings_.HttpTokenDigest, std::chrono::system_clock::now());
}

namespace {

// The page itself, and the sign-in form in its place: never cached, never
// framed by another page.
ApiResponse PageResponse(int code, std::string html) {
  ApiResponse r = JsonResponse(code, std::move(html));
  r.contentType = "text/html; charset=utf-8";
  r.headers = {{"Cache-Control", "no-store"}, {"Content-Security-Policy", "frame-ancestors 'none'"},
               {"X-Frame-Options", "DENY"}};
  return r;
}

constexpr std::string_view kSessionPath = "/v1/session";

}  // namespace

ApiResponse Api::SignIn(const ApiRequest& request) {
  if (settings_.HttpTokenDigest.empty()) {
    ApiResponse r = JsonResponse(303, "");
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

ApiResponse Api::Handle(const ApiRequest& request) {
  ApiResponse response;
  // The page's own form posts carry its origin, which is this server's.
  const bool sameOrigin = !request.host.empty() &&
                          (request.origin == "http://" + request.host || request.origin == "https://" + request.host);
  const bool crossOrigin = !request.origin.empty() && !sameOrigin;
  bool counted = true;
  if (crossOrigin && !OriginAllowed(request.origin)) {
    // A page of another site may send a form that needs no preflight; it is
    // refused here, not merely hidden from its script.
    response = ErrorResponse(403, "origem não permitida: " + request.origin);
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
      response = ErrorResponse(401, "autorização ausente ou inválida");
    }
    response.headers.emplace_back("WWW-Authenticate", "Bearer");
  } else {
    response = Route(request);
  }
  if (counted && response.code >= 400 && response.code != 409 && response.code != 422 && response.code != 424) {
    log_.AddRefused();
    if (metrics_) metrics_->CountRefusal(RefusalOf(response.code));
  }
  if (crossOrigin && OriginAllowed(request.origin)) {
    response.headers.emplace_back("Access-Control-Allow-Origin", request.origin);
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
      {"POST", "/v1/requests", [](Api& api, const ApiRequest& r) { return api.PostRequest(r); }},
      {"GET", "/v1/status", [](Api& api, const ApiRequest&) { return JsonResponse(200, api.StatusJson()); }},
      {"GET", "/v1/openapi.json", [](Api&, const ApiRequest&) { return JsonResponse(200, std::string(OpenApiDocument())); }},
      {"GET", "/v1/events",
       [](Api& api, const ApiRequest& r) {
         if (!api.feed_) return ErrorResponse(404, "caminho desconhecido: " + r.path);
         std::unique_ptr<EventStream> stream = api.feed_->Open();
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

ApiResponse Api::PostRequest(const ApiRequest& request) {
  if (request.body.size() > kMaxBodyBytes) return ErrorResponse(413, "corpo maior que 64 KiB");
  if (request.hasIdempotencyKey && !ValidIdempotencyKey(request.idempotencyKey))
    return ErrorResponse(400, "Idempotency-Key deve ter de 1 a 200 caracteres ASCII imprimíveis");
  BridgeRequest call;
  try {
    call = ParseBody(request.body);
  } catch (const BadRequest& bad) {
    return ErrorResponse(bad.code, bad.text);
  }
  std::string digest;
  // A witnessed command's start line carries what the printer's witnesses
  // read just before the call: it is written on the bridge's thread then.
  const bool witnessed = hooks_.read && !call.legacy && bridge::FindWitnessRow(call.number);
  if (request.hasIdempotencyKey) {
    digest = settings::Sha256Hex(request.body);
    auto claim = store_.Lookup(request.idempotencyKey, digest, call.number);
    // An unknown outcome the printer can tell: settled first, then answered as settled.
    if (claim.state == IdempotencyStore::State::Unknown && Resolve(request.idempotencyKey, true))
      claim = store_.Lookup(request.idempotencyKey, digest, call.number);
    switch (claim.state) {
      case IdempotencyStore::State::Fresh:
        break;  // its start is written when its call starts
      case IdempotencyStore::State::Busy:
        return ErrorResponse(409, "pedido com esta Idempotency-Key em andamento");
      case IdempotencyStore::State::Unknown:
        // The printer can still tell once the bridge runs (just after a
        // restart, say): this retry did not run, and a later one is settled.
        if (settlement_ && !queue_.Accepting() && store_.Inspect(request.idempotencyKey).judgeable)
          return ErrorResponse(503, "o monitor não está atendendo: o resultado desta Idempotency-Key será "
                                    "conferido na impressora quando ele atender; o pedido não foi executado, "
                                    "tente de novo");
        return OutcomeUnknown(request.idempotencyKey);
      case IdempotencyStore::State::OtherBody:
        return ErrorResponse(422, "Idempotency-Key já usada com outro pedido");
      case IdempotencyStore::State::Full:
        return ErrorResponse(503, "o registro de Idempotency-Key está cheio (" +
                                      std::to_string(store_.MaxRecords()) +
                                      " chaves); o pedido não foi executado: tente de novo quando chaves antigas "
                                      "expirarem, ou sem a chave");
      case IdempotencyStore::State::Recorded: {
        ApiResponse r = JsonResponse(claim.reply.code, claim.reply.body);
        r.headers.emplace_back("Idempotent-Replayed", "true");
        return r;
      }
    }
  }
  return RunOnBridge(call, request, digest, witnessed);
}

ApiResponse Api::RunOnBridge(const BridgeRequest& call, const ApiRequest& request, const std::string& digest,
                             bool witnessed) {
  const bool keyed = request.hasIdempotencyKey;
  const std::string key = request.idempotencyKey;
  auto done = std::make_shared<std::promise<ApiResponse>>();
  auto answer = done->get_future();
  const auto submitted = std::chrono::steady_clock::now();
  auto job = [this, call, keyed, key, digest, witnessed, done, submitted](bool run) {
    if (!run) {
      if (keyed) store_.Release(key);
      done->set_value(ErrorResponse(503, "monitor parado"));
      return;
    }
    if (keyed) {
      try {
        // The start is written when the call starts, not while the request
        // waits: a crash before its turn leaves the key never run.
        std::string witness;
        if (witnessed) {
          // Read just before the call, on the disk with the key's start.
          try {
            witness = hooks_.read(call.number);
          } catch (const std::exception&) {
            // Not read: the key goes without witnesses, and a crash leaves its outcome unknown.
          }
        }
        store_.MarkStarted(key, digest, call.number, witness);
        store_.MakeDurable(key);  // on the disk before the driver is called
      } catch (const std::exception& e) {
        store_.Release(key);
        done->set_value(ErrorResponse(
            500, "não foi possível registrar a Idempotency-Key (" + WriteFailureText(e) + "); o pedido não foi executado"));
        return;
      }
    }
    ApiResponse response;
    RequestEntry entry{std::chrono::system_clock::now(), Source::Http, call.number, {}, -1, false, 0};
    const auto start = std::chrono::steady_clock::now();
    try {
      BridgeOutcome outcome = executor_(call);
      entry.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      entry.function = outcome.function;
      entry.result = outcome.result;
      entry.refused = outcome.ok && PrinterRefused(outcome.statusLine);
      entry.ok = outcome.ok && !entry.refused;
      response = JsonResponse(200, OutcomeJson(outcome, entry.ms));
    } catch (const bridge::ParameterConversionError& e) {
      response = ErrorResponse(400, "o parâmetro P" + std::to_string(e.parameter) + " não é um inteiro");
    } catch (const bridge::ConversionError& e) {
      response = ErrorResponse(400, "parâmetro inteiro inválido");
    } catch (const RequestNotRun& e) {
      response = ErrorResponse(500, std::string("pedido não executado: ") + e.what());
    } catch (const std::exception&) {
      // The executor throws only before the driver is called; its texts may name host paths.
      response = ErrorResponse(500, "pedido não executado");
    }
    if (response.code == 200) log_.Add(entry);
    if (metrics_) {
      const auto result = response.code == 200 ? (entry.ok ? bridge::RequestResult::Ok : bridge::RequestResult::Failed)
                          : response.code == 400 ? bridge::RequestResult::Rejected
                                                 : bridge::RequestResult::Failed;
      metrics_->CountRequest(bridge::Transport::Http, result,
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - submitted).count());
    }
    // A 5xx from the bridge means the request did not run: a retry with this
    // key runs it. Any other answer is the key's from now on.
    const bool kept = response.code < 500;
    if (keyed && !kept) store_.Release(key);
    if (keyed && kept) store_.Answer(key, {response.code, response.body});
    // The answer goes out before its line is written: a crash in between
    // leaves the outcome unknown, which is safe.
    done->set_value(std::move(response));
    if (keyed && kept) {
      try {
        store_.Record(key);
      } catch (const std::exception&) {
        // The answer went out and a retry gets it while the program runs;
        // after a restart the outcome is unknown.
      }
    }
  };
  switch (queue_.Submit(job)) {
    case RequestQueue::Admission::Queued:
      return answer.get();
    case RequestQueue::Admission::Stopped:
      if (keyed) store_.Release(key);
      return ErrorResponse(503, "monitor parado");
    case RequestQueue::Admission::Full:
      if (keyed) store_.Release(key);
      return ErrorResponse(503, "fila cheia");
  }
  return ErrorResponse(500, "");
}

namespace {

std::string IsoSeconds(int64_t seconds) {
  return IsoTime(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
}

}  // namespace

// A retry of a key whose first request began and never finished: the draft's
// 409 would invite retrying for ever, and 5xx, 408, 425 and 429 are retried by
// common policies. 424 (Failed Dependency) says that this request depends on
// an earlier one whose outcome is not known, and is retried by none of them.
ApiResponse Api::OutcomeUnknown(const std::string& key) {
  const auto state = store_.Inspect(key);
  ApiResponse r = JsonResponse(
      424, json{{"type", "urn:kelunord:problem:outcome-unknown"},
                {"title", "resultado desconhecido"},
                {"status", 424},
                {"detail",
                 "o pedido com esta Idempotency-Key começou e não terminou: verifique na impressora (bobina, "
                 "cupom aberto) se ele foi executado, e acerte a chave com POST /v1/requests/{chave}/settle; "
                 "esta chave não será executada de novo"},
                {"number", state.number},
                {"key", key},
                {"taken", IsoSeconds(state.created)}}
               .dump());
  r.contentType = "application/problem+json; charset=utf-8";
  return r;
}

void Api::SetWitnessHooks(WitnessHooks hooks) {
  hooks_ = hooks;
  settlement_ = std::make_unique<KeySettlement>(store_, std::move(hooks), &log_);
}

void Api::SettleUnknownKeys() {
  if (settlement_) settlement_->SettleAll();
}

bool Api::Resolve(const std::string& key, bool wait) {
  if (!settlement_ || !store_.Inspect(key).judgeable) return false;
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  if (queue_.Submit([this, key, done](bool run) {
        if (run) settlement_->Settle(key);
        done->set_value();
      }) != RequestQueue::Admission::Queued)
    return false;
  if (!wait) return true;
  finished.get();
  return store_.Inspect(key).phase != IdempotencyStore::KeyState::Phase::Unknown;
}

ApiResponse Api::KeyStateResponse(const std::string& key) {
  if (!ValidIdempotencyKey(key))
    return ErrorResponse(400, "Idempotency-Key deve ter de 1 a 200 caracteres ASCII imprimíveis");
  // Answered from the store: a lookup never waits for the bridge. A key the
  // printer may still settle is settled in the background, and says so.
  const auto state = store_.Inspect(key);
  const bool settling = state.phase == IdempotencyStore::KeyState::Phase::Unknown && Resolve(key, false);
  json doc = {{"key", key}};
  switch (state.phase) {
    case IdempotencyStore::KeyState::Phase::Unseen:
      // Expired keys are forgotten: the two cannot be told apart.
      doc["state"] = "unseen";
      doc["detail"] = "chave nunca vista, ou expirada (guardadas por " +
                      std::to_string(store_.Lifetime().count()) + " s)";
      return JsonResponse(200, doc.dump());
    case IdempotencyStore::KeyState::Phase::Running:
      doc["state"] = "running";
      break;
    case IdempotencyStore::KeyState::Phase::Unknown:
      doc["state"] = "unknown";
      // It does not expire: it waits for the printer or a person.
      doc["settling"] = settling;
      break;
    case IdempotencyStore::KeyState::Phase::Done: {
      doc["state"] = "done";
      doc["code"] = state.reply.code;
      json answer = json::parse(state.reply.body, nullptr, false);
      doc["answer"] = answer.is_discarded() ? json(state.reply.body) : answer;
      break;
    }
  }
  doc["number"] = state.number;
  doc["taken"] = IsoSeconds(state.created);
  if (state.phase != IdempotencyStore::KeyState::Phase::Unknown)
    doc["expires"] = IsoSeconds(state.created + store_.Lifetime().count());
  return JsonResponse(200, doc.dump());
}

// A person's decision on an unknown key, after looking at the printer. Only
// with the token, even on loopback: it lets a sale run again.
ApiResponse Api::SettleKey(const std::string& key, const ApiRequest& request) {
  if (settings_.HttpTokenDigest.empty())
    return ErrorResponse(403, "acertar uma chave exige HttpToken definido (kelunord-monitor --set HttpToken=...)");
  if (!ValidIdempotencyKey(key))
    return ErrorResponse(400, "Idempotency-Key deve ter de 1 a 200 caracteres ASCII imprimíveis");
  const json doc = json::parse(request.body, nullptr, false);
  const std::string outcome = doc.is_object() ? doc.value("outcome", "") : "";
  const std::string by = doc.is_object() && doc.contains("by") && doc["by"].is_string() ? doc["by"].get<std::string>() : "";
  if ((outcome != "done" && outcome != "not run") || !ValidSettlerName(by))
    return ErrorResponse(400, "o corpo deve ser {\"outcome\": \"done\" ou \"not run\", \"by\": quem decidiu (1 a 200 "
                              "caracteres, sem caracteres de controle)}");
  const auto now = std::chrono::system_clock::now();
  const json settled = {{"outcome", outcome}, {"by", by}, {"at", IsoTime(now)}};
  // The answer a retry of a key settled "done" gets: the printer's status and
  // return are not known.
  const json answer = {{"ok", true},
                       {"status", json::array()},
                       {"statusLine", ""},
                       {"return", json::array()},
                       {"return_error", "não disponível: resultado acertado por um operador"},
                       {"settled", settled}};
  const int32_t number = store_.Inspect(key).number;
  IdempotencyStore::KeyState::Phase before;
  try {
    before = store_.Settle(key, outcome == "done", {200, answer.dump()});
  } catch (const std::exception& e) {
    return ErrorResponse(500, "não foi possível registrar o acerto (" + WriteFailureText(e) + ")");
  }
  switch (before) {
    case IdempotencyStore::KeyState::Phase::Unknown:
      break;
    case IdempotencyStore::KeyState::Phase::Unseen:
      return ErrorResponse(404, "chave nunca vista, ou expirada");
    case IdempotencyStore::KeyState::Phase::Running:
      return ErrorResponse(409, "o pedido com esta chave ainda está em andamento");
    case IdempotencyStore::KeyState::Phase::Done:
      return ErrorResponse(409, "esta chave já tem resultado");
  }
  RequestEntry entry{now, Source::Http, number, "acerto manual: " + outcome + " por " + by, 0, outcome == "done", 0};
  log_.AddSettlement(entry);
  return JsonResponse(200, json{{"key", key}, {"settled", settled}}.dump());
}

void Api::EnableLiveFeed() {
  feed_ = std::make_unique<LiveFeed>(
      log_,
      [this](bool withTape) {
        if (!withTape) return LiveStatusJson(nullptr);
        const Tape tape = ReadTape(TapePath());
        return LiveStatusJson(&tape);
      },
      [] {
        const auto s = platform::StampOf(TapePath());
        return s ? std::to_string(s->id) + ":" + std::to_string(s->size) + ":" + std::to_string(s->modifiedNs)
                 : std::string();
      });
}

std::string Api::LiveStatusJson(const Tape* tape) const {
  LiveFacts facts;
  {
    std::lock_guard lock(mutex_);
    facts.watchDir = platform::Windows1252ToUtf8(watchDir_);
  }
  facts.running = queue_.Accepting();
  facts.port = settings_.HttpPort;
  facts.counts = log_.Counts();
  facts.recent = log_.Recent();
  if (metrics_) facts.metrics = metrics_->Snapshot();
  for (const auto& k : store_.UnknownKeys(kRecentRequests))
    facts.unknownKeys.push_back(
        {k.key, k.number, std::chrono::system_clock::time_point(std::chrono::seconds(k.created))});
  facts.tape = tape;
  return LiveJson(facts);
}

std::string Api::StatusJson() const {
  std::string dir;
  {
    std::lock_guard lock(mutex_);
    dir = watchDir_;
  }
  const RequestCounts c = log_.Counts();
  json recent = json::array();
  for (const RequestEntry& e : log_.Recent())
    recent.push_back({{"time", IsoTime(e.time)},
                      {"source", SourceName(e.source)},
                      {"number", e.number},
                      {"function", e.function},
                      {"result", e.result},
                      {"ok", e.ok},
                      {"ms", std::round(e.ms * 1000) / 1000}});
  // Keys a person has to settle after looking at the printer.
  json unknown = json::array();
  for (const auto& k : store_.UnknownKeys(kRecentRequests))
    unknown.push_back({{"key", k.key}, {"number", k.number}, {"taken", IsoSeconds(k.created)}});
  return json{{"running", queue_.Accepting()},
              {"watchDir", platform::Windows1252ToUtf8(dir)},
              {"port", settings_.HttpPort},
              {"counts",
               {{"file", c.file},
                {"legacy", c.legacy},
                {"http", c.http},
                {"ok", c.ok},
                {"failed", c.failed},
                {"refused", c.refused}}},
              {"recent", recent},
              {"keyLifetimeSeconds", store_.Lifetime().count()},
              {"unknownKeys", unknown}}
      .dump();
}

}  // namespace kelunord::http
