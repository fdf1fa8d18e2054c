/*
 * Answers the receipt paths over HTTP and settles receipts that were cut off midway. A posted
 * receipt claims its key in the journal, runs as one job on the bridge's thread, and its outcome
 * returns through a promise to the waiting connection. The journal's phase for a key decides what
 * a repetition gets: a replay, a refusal or a new run. ReceiptSettler's pending flag, shared by
 * both sides, holds the printer back while an interrupted receipt is unsettled. A receipt in the
 * Person phase does not set that flag, but Post still refuses new receipts until somebody settles
 * it.
 */
#include "http/api/iso_time.h"
#include "http/api/receipts_route.h"
#include "http/api/settlement_log.h"

#include <future>
#include <nlohmann/json.hpp>

#include "bridge/command_table.h"
#include "bridge/request_parser.h"
#include "http/handoff/bridge_executor.h"
#include "http/keys/idempotency_store.h"
#include "http/pages/request_log.h"
#include "platform/private_dir.h"
#include "platform/text_codes.h"
#include "receipts/receipt_runner.h"
#include "settings/token_digest.h"

namespace kelunord::http {
namespace {

using nlohmann::json;
using receipts::ReceiptJournal;

// Twelve characters long; Handle takes its offsets from this size and the Location headers are
// built on it.
constexpr std::string_view kReceipts = "/v1/receipts";

// Bytes that are not UTF-8 go out as U+FFFD, since a strict dump would throw on them.
ApiResponse Json(int code, const json& body, const char* type = "application/json; charset=utf-8") {
  ApiResponse r;
  r.code = code;
  r.contentType = type;
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

constexpr const char* kProblem = "application/problem+json; charset=utf-8";

// The key in the body is that of the waiting receipt, which may differ from the one the client
// sent: Post also answers this way when another receipt blocks the new one.
ApiResponse NeedsPerson(const std::string& key, const ReceiptJournal::Entry& e) {
  return Json(424,
              {{"type", "urn:kelunord:problem:receipt-needs-person"},
               {"title", "cupom interrompido à espera de uma pessoa"},
               {"status", 424},
               {"detail", "um cupom interrompido não pôde ser conferido pelos contadores da impressora: " + e.why +
                              ". Verifique a bobina e acerte-o com POST /v1/receipts/{chave}/settle; até lá nenhum "
                              "cupom novo é impresso"},
               {"key", key}},
              kProblem);
}

}  // namespace

// Every standard exception from the executor becomes PrinterNotCalled, so the receipt code has one
// type to tell "never reached the printer" from an answer with a failing result.
receipts::PrinterAnswer BridgeReceiptPrinter::Call(int32_t number, const std::vector<std::string>& params) {
  BridgeRequest request;
  request.number = number;
  request.params = params;
  BridgeOutcome outcome;
  try {
    outcome = executor_(request);
  } catch (const RequestNotRun& e) {
    throw receipts::PrinterNotCalled(e.what());
  } catch (const bridge::ConversionError&) {
    throw receipts::PrinterNotCalled("parâmetro inteiro inválido");
  } catch (const std::exception&) {
    throw receipts::PrinterNotCalled("a chamada não chegou à impressora");
  }
  receipts::PrinterAnswer answer;
  answer.result = outcome.result;
  answer.function = outcome.function;
  // The status line is decoded for a successful call alone; after any other result answer.status
  // keeps its default.
  if (outcome.result == driver::kSuccess) answer.status = receipts::StatusValues(outcome.statusLine);
  answer.lines = outcome.returnLines;
  return answer;
}

// A witness that cannot be read is left at its default instead of failing the whole reading, so
// the caller sees which ones are missing.
receipts::DocumentWitnesses BridgeReceiptPrinter::Witnesses() {
  receipts::DocumentWitnesses w;
  auto read = [this](int32_t number) {
    // Parsing is told not to throw: an empty or broken text gives a discarded value, which the
    // next line turns into an empty object, and the contains() checks below then find nothing.
    json doc = json::parse(hooks_.read ? hooks_.read(number) : std::string(), nullptr, false);
    return doc.is_object() ? doc : json::object();
  };
  const json opening = read(3), item = read(89), cancel = read(9);  // coo and open; items; cancelled receipts
  if (opening.contains("coo")) w.coo = opening["coo"].get<int64_t>();
  if (opening.contains("open")) w.open = opening["open"].get<int64_t>();
  if (item.contains("items")) w.items = item["items"].get<int64_t>();
  if (cancel.contains("cancelled")) w.cancelled = cancel["cancelled"].get<int64_t>();
  try {
    // A subtotal is asked for just when the counters say a receipt is open. The amount paid is
    // asked for either way. If the first call throws PrinterNotCalled, the second is skipped too
    // and both amounts stay unset.
    if (w.open == 1) {
      const receipts::PrinterAnswer subtotal = Call(80, {});  // SubTotal
      if (subtotal.result == driver::kSuccess) w.subtotal = receipts::CentsAnswer(subtotal.lines);
    }
    const receipts::PrinterAnswer paid = Call(88, {});  // ValorPagoUltimoCupom
    if (paid.result == driver::kSuccess) w.paid = receipts::CentsAnswer(paid.lines);
  } catch (const receipts::PrinterNotCalled&) {
  }
  return w;
}

// Goes through the keys in the Interrupted phase one by one; a failure on one does not stop the
// others. Runs on the bridge's thread, as ownWork_ and lastTry_ have no lock.
bool ReceiptSettler::SettleAll() {
  // Without this mark BeforePrinterCall would refuse the settlement's own calls while pending_ is
  // set, and the receipt could never be settled.
  OwnWork own(*this);
  lastTry_ = std::chrono::steady_clock::now();
  bool left = false;
  for (const std::string& key : journal_.KeysIn(ReceiptJournal::Phase::Interrupted)) {
    // Taken before SettleReceipt works on the entry, because the step reached decides the count
    // and the wording below: with step 0 the receipt never opened, with step 3 it was open and
    // counts as cancelled.
    const ReceiptJournal::Entry before = journal_.Inspect(key);
    // Starting from Unreadable means that an exception below leaves the receipt pending, to be
    // tried again.
    receipts::Settled settled = receipts::Settled::Unreadable;
    try {
      settled = receipts::SettleReceipt(key, printer_, journal_);
    } catch (const std::exception& e) {
      if (hooks_.log)
        hooks_.log(TimedLine(std::chrono::system_clock::now(),
                             std::string("cupom ") + key + ": não foi possível registrar a conferência (" + e.what() + ")"));
    }
    const char* said = "a impressora não respondeu; nada mais vai à impressora até conferir";
    switch (settled) {
      case receipts::Settled::Done:
        ++recovered;
        said = "impresso e fechado antes da interrupção: resposta refeita";
        break;
      case receipts::Settled::Released:
        ++recovered;
        if (before.step > 0) ++cancelled;
        said = before.step > 0 ? "estava aberto e foi cancelado; a repetição imprime o cupom inteiro"
                               : "não chegou a abrir; a repetição imprime o cupom";
        break;
      // Does not set left: trying again would not help, so the printer is released for other
      // calls, while Post keeps refusing new receipts.
      case receipts::Settled::Person:
        said = "os contadores não explicam o estado: espera uma pessoa";
        break;
      case receipts::Settled::Unreadable:
        left = true;
        break;
    }
    if (hooks_.log) hooks_.log(TimedLine(std::chrono::system_clock::now(), "cupom interrompido " + key + ": " + said));
  }
  // Written after the whole pass, so the hold is not lifted halfway. With no interrupted keys,
  // left is false and the hold ends.
  pending_ = left;
  return !left;
}

void ReceiptSettler::RetryPending() {
  // The second counts from the start of the last attempt: after one begun at 10.0 s, a cycle at
  // 10.4 s does nothing and one at 11.0 s tries again.
  if (!pending_ || std::chrono::steady_clock::now() - lastTry_ < std::chrono::seconds(1)) return;
  SettleAll();
}

void ReceiptSettler::BeforePrinterCall() const {
  if (pending_ && !ownWork_)
    throw PrinterHeld("um cupom interrompido ainda espera ser conferido na impressora");
}

// The comma expression makes the private directory before the journal is constructed in it. The
// settler holds references to the journal and the printer, so both must stay declared before it in
// the class.
OfflineReceipts::OfflineReceipts(bridge::CommandBridge& bridge, const std::filesystem::path& storeDir)
    : journal_((platform::EnsureOwnPrivateDir(storeDir), storeDir)),
      printer_(BridgeExecutor(bridge), BridgeWitnessHooks(bridge)),
      settler_(journal_, printer_, BridgeWitnessHooks(bridge)) {}

// The hooks are copied rather than moved, since the printer, the settler and log_ each need them.
ReceiptsRoute::ReceiptsRoute(const settings::HttpSettings& settings, RequestQueue& queue, Executor executor,
                             WitnessHooks hooks, const std::filesystem::path& storeDir, receipts::JournalLimits limits)
    : settings_(settings),
      queue_(queue),
      journal_((platform::EnsureOwnPrivateDir(storeDir), storeDir), limits),
      printer_(std::move(executor), hooks),
      settler_(journal_, printer_, hooks),
      log_(hooks.log) {}

std::optional<ApiResponse> ReceiptsRoute::Handle(const ApiRequest& request) {
  const std::string& path = request.path;
  if (path.compare(0, kReceipts.size(), kReceipts) != 0) return std::nullopt;
  if (path.size() == kReceipts.size()) {
    if (request.method != "POST") return ErrorResponse(405, "método não permitido");
    return Post(request);
  }
  // Turns away "/v1/receiptsX", where the thirteenth character is not a slash, and
  // "/v1/receipts/", where no key follows; both are left to other routes.
  if (path[kReceipts.size()] != '/' || path.size() == kReceipts.size() + 1) return std::nullopt;
  std::string key = path.substr(kReceipts.size() + 1);
  static constexpr std::string_view kSettle = "/settle";
  // The key must be longer than the suffix, so an empty key is not settled. For "abc/settle", 10
  // characters against 7, the resize leaves "abc".
  if (request.method == "POST" && key.size() > kSettle.size() &&
      key.compare(key.size() - kSettle.size(), kSettle.size(), kSettle) == 0) {
    key.resize(key.size() - kSettle.size());
    return Settle(key, request);
  }
  if (request.method == "GET") return State(key);
  return ErrorResponse(405, "método não permitido");
}

// Blocks the connection's thread until the job has finished, so it must not be called on the
// bridge's thread, which would then wait for itself. After a fresh claim, each exit before the job
// runs must unclaim the key, or a repetition would find it busy.
ApiResponse ReceiptsRoute::Post(const ApiRequest& request) {
  if (request.body.size() > kMaxBodyBytes) return ErrorResponse(413, "corpo maior que 64 KiB");
  if (!request.hasIdempotencyKey)
    return ErrorResponse(400, "um cupom exige Idempotency-Key: é ela que garante que uma repetição não imprime de novo");
  if (!ValidIdempotencyKey(request.idempotencyKey))
    return ErrorResponse(400, "Idempotency-Key deve ter de 1 a 200 caracteres ASCII imprimíveis");
  const std::string& key = request.idempotencyKey;
  // Parsed here, but its problems are reported after the claim, so a key already known is answered
  // from its record first.
  receipts::ParsedReceipt parsed = receipts::ParseReceipt(request.body);
  // Taken over the raw bytes, so the same receipt with one more space in its JSON counts as
  // another body.
  const std::string digest = settings::Sha256Hex(request.body);
  ReceiptJournal::Entry found;
  ReceiptJournal::Claim claim;
  try {
    claim = journal_.TryClaim(key, digest, &found);
  } catch (const std::exception& e) {
    return ErrorResponse(503, "não foi possível registrar o cupom (" + WriteFailureText(e) + "); nada foi impresso");
  }
  switch (claim) {
    case ReceiptJournal::Claim::Fresh:
      break;
    case ReceiptJournal::Claim::Busy:
      return ErrorResponse(409, "cupom com esta Idempotency-Key em andamento");
    case ReceiptJournal::Claim::OtherBody:
      return ErrorResponse(422, "Idempotency-Key já usada com outro cupom");
    case ReceiptJournal::Claim::Replay: {
      // The recorded code and answer go out again and nothing is queued; the Idempotent-Replayed
      // header lets the client tell this from a fresh print.
      ApiResponse r = Json(found.code, json::parse(found.answer, nullptr, false));
      r.headers = {{"Idempotent-Replayed", "true"},
                   {"Location", std::string(kReceipts) + "/" + platform::PathSegment(key)}};
      return r;
    }
    case ReceiptJournal::Claim::Interrupted:
      return ErrorResponse(503, "este cupom foi interrompido e está sendo conferido na impressora; nada foi impresso "
                                "agora: tente de novo em instantes");
    case ReceiptJournal::Claim::Person:
      return NeedsPerson(key, found);
    case ReceiptJournal::Claim::Full:
      return ErrorResponse(503, "o registro de cupons está cheio (" + std::to_string(journal_.MaxEntries()) +
                                    " cupons); nada foi impresso: tente de novo quando respostas antigas expirarem");
  }
  // A malformed receipt gives its key back, so the client can correct the body and send it under
  // the same key.
  if (!parsed.problems.empty()) {
    journal_.Unclaim(key);
    return Json(422, json::parse(receipts::ProblemsJson(parsed.problems)), kProblem);
  }
  // A receipt that only a person can settle holds every new one back.
  for (const std::string& other : journal_.KeysIn(ReceiptJournal::Phase::Person)) {
    journal_.Unclaim(key);
    return NeedsPerson(other, journal_.Inspect(other));
  }
  // An early refusal that spares the queue; the job checks again, as this may change while it
  // waits.
  if (settler_.Pending()) {
    journal_.Unclaim(key);
    return ErrorResponse(503, "um cupom interrompido espera a impressora responder para ser conferido; nada foi "
                              "impresso: tente de novo");
  }
  // Shared pointers keep the job copyable, which a promise held by value would not allow.
  auto done = std::make_shared<std::promise<receipts::ReceiptOutcome>>();
  auto answer = done->get_future();
  auto receipt = std::make_shared<receipts::ReceiptRequest>(std::move(parsed.receipt));
  auto job = [this, receipt, key, digest, done](bool run) {
    // The queue passes false when it drops the job. The promise must be fulfilled here too, or
    // Post would wait for ever.
    if (!run) {
      journal_.Unclaim(key);
      done->set_value({receipts::ReceiptOutcome::Kind::NotRun, 503, json{{"error", "monitor parado"}}.dump()});
      return;
    }
    if (settler_.Pending()) {  // left open by a receipt that ran while this one waited its turn
      journal_.Unclaim(key);
      done->set_value({receipts::ReceiptOutcome::Kind::NotRun, 503,
                       json{{"error", "um cupom interrompido espera a impressora responder para ser conferido; nada "
                                      "foi impresso: tente de novo"}}
                           .dump()});
      return;
    }
    // Lasts to the end of the job and is cleared by its destructor, even when something throws.
    ReceiptSettler::OwnWork own(settler_);
    receipts::ReceiptOutcome outcome;
    try {
      outcome = receipts::RunReceipt(*receipt, key, digest, printer_, journal_);
    } catch (const std::exception&) {
      // SettleAll looks for keys in the Interrupted phase, so the receipt must be put there to be
      // found. How far it got is unknown, hence LeftOpen and not NotRun.
      journal_.Interrupt(key);
      outcome = {receipts::ReceiptOutcome::Kind::LeftOpen, 500,
                 json{{"error", "falha inesperada no cupom; ele será conferido na impressora"}}.dump()};
    }
    // Set on the bridge's thread before this job ends, so the next receipt job already sees the
    // hold.
    if (outcome.kind == receipts::ReceiptOutcome::Kind::LeftOpen) settler_.MarkPending();
    done->set_value(std::move(outcome));
  };
  switch (queue_.Submit(job)) {
    case RequestQueue::Admission::Queued:
      break;
    case RequestQueue::Admission::Stopped:
      // The job was not accepted and will not run, so the key is given back here instead of in the
      // lambda.
      journal_.Unclaim(key);
      return ErrorResponse(503, "monitor parado");
    case RequestQueue::Admission::Full:
      journal_.Unclaim(key);
      return ErrorResponse(503, "fila cheia");
  }
  const receipts::ReceiptOutcome outcome = answer.get();
  // Counts receipts that reached the queue; refusals and replays answered earlier in Post do not
  // enter these totals.
  switch (outcome.kind) {
    case receipts::ReceiptOutcome::Kind::Printed: ++printed_; break;
    case receipts::ReceiptOutcome::Kind::Cancelled: ++cancelledByRefusal_; break;
    case receipts::ReceiptOutcome::Kind::Refused: ++refused_; break;
    case receipts::ReceiptOutcome::Kind::NotRun: ++notRun_; break;
    case receipts::ReceiptOutcome::Kind::LeftOpen: ++leftOpen_; break;
  }
  ApiResponse r;
  r.code = outcome.code;
  r.body = outcome.body;
  if (outcome.code == 422) r.contentType = kProblem;
  if (outcome.code == 200) r.headers = {{"Location", std::string(kReceipts) + "/" + platform::PathSegment(key)}};
  return r;
}

// Reads the journal and changes nothing. An unseen key is answered with 200 and its state, unlike
// Settle, which gives 404.
ApiResponse ReceiptsRoute::State(const std::string& key) {
  if (!ValidIdempotencyKey(key))
    return ErrorResponse(400, "Idempotency-Key deve ter de 1 a 200 caracteres ASCII imprimíveis");
  const ReceiptJournal::Entry e = journal_.Inspect(key);
  json doc = {{"key", key}, {"state", receipts::PhaseName(e.phase)}};
  switch (e.phase) {
    case ReceiptJournal::Phase::Unseen:
      doc["detail"] = "cupom nunca visto, ou expirado";
      break;
    case ReceiptJournal::Phase::Running:
      // A negative step means that none has been recorded yet, so the field is left out.
      if (e.step >= 0) doc["step"] = e.stepName;
      break;
    case ReceiptJournal::Phase::Interrupted:
      if (e.step >= 0) doc["step"] = e.stepName;
      doc["detail"] = "interrompido com o cupom talvez aberto: será conferido pelos contadores da impressora (e "
                      "cancelado, se estiver aberto) assim que ela responder e aceitar, antes de qualquer outro "
                      "pedido; depois disso a repetição com a mesma chave imprime o cupom inteiro";
      break;
    case ReceiptJournal::Phase::Done: {
      doc["code"] = e.code;
      // Parsed so that the answer is nested as JSON and not as a quoted string.
      doc["answer"] = json::parse(e.answer, nullptr, false);
      break;
    }
    case ReceiptJournal::Phase::NotRun:
      doc["detail"] = "acertado como não impresso: a repetição com esta chave imprime o cupom inteiro";
      break;
    case ReceiptJournal::Phase::Person:
      doc["step"] = e.stepName;
      doc["detail"] = "os contadores da impressora não explicam o estado deste cupom: " + e.why +
                      ". Verifique a bobina e acerte-o com POST /v1/receipts/{chave}/settle; até lá nenhum cupom "
                      "novo é impresso";
      break;
  }
  // Who settled it, when and what, for as long as the key is kept.
  if (e.settled.is_object()) doc["settled"] = e.settled;
  return Json(200, doc);
}

ApiResponse ReceiptsRoute::Settle(const std::string& key, const ApiRequest& request) {
  // With no token configured nobody can settle a receipt over HTTP, whatever the body says.
  if (settings_.HttpTokenDigest.empty())
    return ErrorResponse(403, "acertar um cupom exige HttpToken definido (kelunord-monitor --set HttpToken=...)");
  if (!ValidIdempotencyKey(key))
    return ErrorResponse(400, "Idempotency-Key deve ter de 1 a 200 caracteres ASCII imprimíveis");
  const json doc = json::parse(request.body, nullptr, false);
  const std::string outcome = doc.is_object() ? doc.value("outcome", "") : "";
  const std::string by = doc.is_object() && doc.contains("by") && doc["by"].is_string() ? doc["by"].get<std::string>() : "";
  // The limit is in bytes: 800 hold 200 characters of four bytes each.
  bool byValid = !by.empty() && by.size() <= 800;
  // The unsigned type matters: the "ã" of "João" is the bytes C3 A3, which as signed chars would
  // be negative and fail the test against 0x20.
  for (unsigned char c : by) byValid = byValid && c >= 0x20 && c != 0x7F;
  if ((outcome != "done" && outcome != "not run") || !byValid)
    return ErrorResponse(400, "o corpo deve ser {\"outcome\": \"done\" ou \"not run\", \"by\": quem decidiu}");
  const ReceiptJournal::Entry e = journal_.Inspect(key);
  if (e.phase == ReceiptJournal::Phase::Unseen) return ErrorResponse(404, "cupom nunca visto, ou expirado");
  // Also refuses a receipt still in the Interrupted phase, which the printer's counters may yet
  // explain.
  if (e.phase != ReceiptJournal::Phase::Person) return ErrorResponse(409, "este cupom não espera uma pessoa");
  // One reading of the clock serves the journal, the log line and the reply, so the three agree.
  const auto now = std::chrono::system_clock::now();
  const std::string at = IsoTime(now);
  try {
    // "done" stores a 200 answer for repetitions to replay; "not run" releases the key, so a
    // repetition prints the whole receipt.
    if (outcome == "done")
      journal_.Answer(key, 200, receipts::PersonSettledAnswer(by, at));
    else
      journal_.Release(key, {{"outcome", outcome}, {"by", by}, {"at", at}});
  } catch (const std::exception& ex) {
    return ErrorResponse(500, "não foi possível registrar o acerto (" + WriteFailureText(ex) + ")");
  }
  // Reached after the journal has taken the decision, so the log does not report a settlement that
  // failed to be recorded.
  LogFromBridge(queue_, log_, PersonSettlementLine("cupom", key, outcome, by, now));
  return Json(200, {{"key", key}, {"settled", {{"outcome", outcome}, {"by", by}, {"at", at}}}});
}

std::vector<WaitingReceiptFact> ReceiptsRoute::WaitingForPerson() const {
  std::vector<WaitingReceiptFact> waiting;
  for (const std::string& key : journal_.KeysIn(ReceiptJournal::Phase::Person)) {
    const ReceiptJournal::Entry e = journal_.Inspect(key);
    // The entry keeps its time as whole seconds since the epoch. The counters seen go out beside
    // those expected had the receipt been printed, for the person to compare.
    waiting.push_back({key, e.why, std::chrono::system_clock::time_point(std::chrono::seconds(e.at)),
                       e.seen.ToJson().dump(), receipts::ExpectedWhenPrinted(e).dump()});
  }
  return waiting;
}

std::string ReceiptsRoute::MetricsText() const {
  std::string text =
      "# HELP kelunord_receipts_total Whole receipts asked over HTTP, by how they ended.\n"
      "# TYPE kelunord_receipts_total counter\n";
  // Each counter is read on its own, so a receipt ending meanwhile may show in one figure and not
  // yet in another.
  const std::pair<const char*, uint64_t> outcomes[] = {{"printed", printed_}, {"cancelled", cancelledByRefusal_},
                                                      {"refused", refused_},  {"not_run", notRun_},
                                                      {"left_open", leftOpen_}};
  for (const auto& [name, value] : outcomes)
    text += "kelunord_receipts_total{outcome=\"" + std::string(name) + "\"} " + std::to_string(value) + "\n";
  // The two recovery counters live in the settler and start from zero with it, while the waiting
  // gauge is counted from the journal at each call.
  text += "# HELP kelunord_receipts_recovered_total Interrupted receipts settled from the printer's counters.\n"
          "# TYPE kelunord_receipts_recovered_total counter\n"
          "kelunord_receipts_recovered_total " + std::to_string(settler_.recovered.load()) + "\n"
          "# HELP kelunord_receipts_recovered_cancelled_total Interrupted receipts found open and cancelled.\n"
          "# TYPE kelunord_receipts_recovered_cancelled_total counter\n"
          "kelunord_receipts_recovered_cancelled_total " + std::to_string(settler_.cancelled.load()) + "\n"
          "# HELP kelunord_receipts_waiting_for_person Interrupted receipts that a person must settle.\n"
          "# TYPE kelunord_receipts_waiting_for_person gauge\n"
          "kelunord_receipts_waiting_for_person " +
          std::to_string(journal_.KeysIn(ReceiptJournal::Phase::Person).size()) + "\n";
  return text;
}

}  // namespace kelunord::http
