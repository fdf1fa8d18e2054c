// POST /v1/requests, with or without an Idempotency-Key, and the keys' own
// routes: a key's state, and its settlement by a person or by the printer.
#include <chrono>
#include <future>
#include <nlohmann/json.hpp>

#include "bridge/command_table.h"
#include "bridge/request_parser.h"
#include "bridge/witness_table.h"
#include "http/api/api.h"
#include "http/api/iso_time.h"
#include "http/api/outcome_json.h"
#include "http/api/request_body.h"
#include "http/api/responses.h"
#include "http/api/settlement_log.h"
#include "settings/token_digest.h"

namespace kelunord::http {

using nlohmann::json;

ApiResponse Api::PostRequest(const ApiRequest& request) {
  if (request.body.size() > kMaxBodyBytes) return ErrorResponse(413, "corpo maior que 64 KiB");
  if (request.hasIdempotencyKey && !ValidIdempotencyKey(request.idempotencyKey))
    return ErrorResponse(400, "Idempotency-Key deve ter de 1 a 200 caracteres ASCII imprimíveis");
  BridgeRequest call;
  try {
    call = ParseRequestBody(request.body);
  } catch (const BadRequest& bad) {
    return ErrorResponse(bad.code, bad.text);
  }
  KeyClaim key;
  if (request.hasIdempotencyKey) {
    key = ClaimKey(request.idempotencyKey, settings::Sha256Hex(request.body), call.number);
    // Known already: answered without running. A new key runs, its start
    // written when its call starts.
    if (key.Found().state != IdempotencyStore::State::Fresh) return KnownKeyResponse(request.idempotencyKey, key.Found());
  }
  // A witnessed command's start line carries what the printer's witnesses
  // read just before the call: it is written on the bridge's thread then.
  const bool witnessed = request.hasIdempotencyKey && hooks_.read && !call.legacy && bridge::FindWitnessRow(call.number);
  return RunOnBridge(call, request, std::move(key), witnessed);
}

KeyClaim Api::ClaimKey(const std::string& name, const std::string& bodyDigest, int32_t number) {
  KeyClaim key(store_, name, bodyDigest, number);
  // An unknown outcome the printer can tell: settled first, then answered as settled.
  if (key.Found().state == IdempotencyStore::State::Unknown && key.Found().judgeable && Resolve(name, true))
    key = KeyClaim(store_, name, bodyDigest, number);
  return key;
}

ApiResponse Api::KnownKeyResponse(const std::string& name, const IdempotencyStore::Claim& found) {
  switch (found.state) {
    case IdempotencyStore::State::Fresh:
      break;
    case IdempotencyStore::State::Busy:
      return ErrorResponse(409, "pedido com esta Idempotency-Key em andamento");
    case IdempotencyStore::State::Unknown:
      // The printer can still tell once the bridge runs (just after a
      // restart, say): this retry did not run, and a later one is settled.
      if (settlement_ && !queue_.Accepting() && found.judgeable)
        return ErrorResponse(503, "o monitor não está atendendo: o resultado desta Idempotency-Key será "
                                  "conferido na impressora quando ele atender; o pedido não foi executado, "
                                  "tente de novo");
      return OutcomeUnknown(name, found);
    case IdempotencyStore::State::OtherBody:
      return ErrorResponse(422, "Idempotency-Key já usada com outro pedido");
    case IdempotencyStore::State::Full:
      return ErrorResponse(503, "o registro de Idempotency-Key está cheio (" + std::to_string(store_.MaxRecords()) +
                                    " chaves); o pedido não foi executado: tente de novo quando chaves antigas "
                                    "expirarem, ou sem a chave");
    case IdempotencyStore::State::Recorded: {
      ApiResponse r = JsonResponse(found.reply.code, found.reply.body);
      r.headers.emplace_back("Idempotent-Replayed", "true");
      return r;
    }
  }
  return ErrorResponse(500, "");
}

ApiResponse Api::RunOnBridge(const BridgeRequest& call, const ApiRequest& request, KeyClaim key, bool witnessed) {
  // The answer is given once: to this thread, which waits for it, or through
  // the request's answerLater, finished there.
  std::future<ApiResponse> answer;
  Answer give;
  if (request.answerLater) {
    give = [this, origin = request.origin, host = request.host, later = request.answerLater](ApiResponse r) {
      later(Finish(origin, host, true, std::move(r)));
    };
  } else {
    auto done = std::make_shared<std::promise<ApiResponse>>();
    answer = done->get_future();
    give = [done](ApiResponse r) { done->set_value(std::move(r)); };
  }
  BridgeRequest timed = call;
  timed.queued = std::chrono::steady_clock::now();
  // The job owns the claim: one never run (refused, or dropped by a Stop)
  // lets its key go with it.
  auto claim = std::make_shared<KeyClaim>(std::move(key));
  auto job = [this, call = std::move(timed), claim, witnessed, give](bool run) {
    KeyClaim key = std::move(*claim);
    ApiResponse response = run ? RunCall(call, key, witnessed) : ErrorResponse(503, "monitor parado");
    key.Answer(response.code, response.body);
    give(std::move(response));
    // The key's end writes the answer's line, after the answer went out: a
    // crash in between leaves the outcome unknown, which is safe.
  };
  switch (queue_.Submit(std::move(job))) {
    case RequestQueue::Admission::Queued:
      if (request.answerLater) return LaterResponse();
      return answer.get();
    case RequestQueue::Admission::Stopped:
      return ErrorResponse(503, "monitor parado");
    case RequestQueue::Admission::Full:
      return ErrorResponse(503, "fila cheia");
  }
  return ErrorResponse(500, "");
}

ApiResponse Api::RunCall(const BridgeRequest& call, KeyClaim& key, bool witnessed) {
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
    key.Start(witness);  // on the disk before the driver is called
  } catch (const std::exception& e) {
    return ErrorResponse(
        500, "não foi possível registrar a Idempotency-Key (" + WriteFailureText(e) + "); o pedido não foi executado");
  }
  try {
    // The bridge counts the request and tells the request log.
    BridgeOutcome outcome = executor_(call);
    return JsonResponse(200, OutcomeJson(outcome, outcome.ms));
  } catch (const bridge::ParameterConversionError& e) {
    return ErrorResponse(400, "o parâmetro P" + std::to_string(e.parameter) + " não é um inteiro");
  } catch (const bridge::ConversionError& e) {
    return ErrorResponse(400, "parâmetro inteiro inválido");
  } catch (const PrinterHeld& e) {
    return ErrorResponse(503, std::string(e.what()) + "; o pedido não foi executado: tente de novo");
  } catch (const RequestNotRun& e) {
    return ErrorResponse(500, std::string("pedido não executado: ") + e.what());
  } catch (const std::exception&) {
    // The executor throws only before the driver is called; its texts may name host paths.
    return ErrorResponse(500, "pedido não executado");
  }
}

// A retry of a key whose first request began and never finished. A 409
// would say that the first request with this key is still running, which
// invites retrying for ever; 5xx, 408, 425 and 429 are retried by common
// policies. 424 (Failed Dependency) says that this request depends on an
// earlier one whose outcome is not known, and is retried by none of them.
ApiResponse Api::OutcomeUnknown(const std::string& key, const IdempotencyStore::Claim& found) {
  ApiResponse r = JsonResponse(
      424, json{{"type", "urn:kelunord:problem:outcome-unknown"},
                {"title", "resultado desconhecido"},
                {"status", 424},
                {"detail",
                 "o pedido com esta Idempotency-Key começou e não terminou: verifique na impressora (bobina, "
                 "cupom aberto) se ele foi executado, e acerte a chave com POST /v1/requests/{chave}/settle; "
                 "esta chave não será executada de novo"},
                {"number", found.number},
                {"key", key},
                {"taken", IsoSeconds(found.created)}}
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
  if (!settlement_) return false;
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  if (queue_.Submit([this, key, done](bool run) {
        if (run) settlement_->Settle(key);
        done->set_value();
      }) != RequestQueue::Admission::Queued)
    return false;
  if (wait) finished.get();
  return true;
}

ApiResponse Api::KeyStateResponse(const std::string& key) {
  if (!ValidIdempotencyKey(key))
    return ErrorResponse(400, "Idempotency-Key deve ter de 1 a 200 caracteres ASCII imprimíveis");
  // Answered from the store: a lookup never waits for the bridge. A key the
  // printer may still settle is settled in the background, and says so.
  const auto state = store_.Inspect(key);
  const bool settling = state.phase == IdempotencyStore::KeyState::Phase::Unknown && state.judgeable && Resolve(key, false);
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
    case IdempotencyStore::KeyState::Phase::NotRun:
      doc["state"] = "not run";
      doc["detail"] = "acertada como não executada: a repetição com esta chave executa o pedido uma vez";
      break;
  }
  // Who settled it, when and what, for as long as the key is kept.
  if (!state.settled.empty()) doc["settled"] = json::parse(state.settled, nullptr, false);
  doc["number"] = state.number;
  doc["taken"] = IsoSeconds(state.created);
  if (state.phase != IdempotencyStore::KeyState::Phase::Unknown) doc["expires"] = IsoSeconds(state.expires);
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
    before = store_.Settle(key, outcome == "done", {200, answer.dump()}, settled.dump());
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
    case IdempotencyStore::KeyState::Phase::NotRun:
      return ErrorResponse(409, "esta chave já tem resultado");
  }
  LogFromBridge(queue_, hooks_.log,
                PersonSettlementLine("Idempotency-Key", key, outcome + " (comando " + std::to_string(number) + ")", by, now));
  RequestEntry entry{now, bridge::Transport::Http, number, "acerto manual: " + outcome + " por " + by, 0, outcome == "done", 0};
  log_.AddSettlement(entry);
  return JsonResponse(200, json{{"key", key}, {"settled", settled}}.dump());
}

}  // namespace kelunord::http
