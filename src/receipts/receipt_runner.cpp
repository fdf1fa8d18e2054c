#include "receipts/receipt_runner.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "bridge/status_table.h"
#include "platform/text_1252.h"
#include "receipts/money.h"
#include "receipts/receipt_steps.h"

namespace kelunord::receipts {
namespace {

using nlohmann::json;

// None of these queries is a step of the receipt: the first two run before the open, the last once
// the receipt is closed.
constexpr int32_t kRatesQuery = 76;     // RetornoAliquotas
constexpr int32_t kFormsQuery = 96;     // VerificaFormasPagamento
constexpr int32_t kDateTimeQuery = 19;  // DataHoraImpressora

// Sets a point before the last two digits, whatever separator FormatDecimal put there: 1234 cents
// gives 12.34. The index counts on exactly two decimals.
std::string Money(int64_t cents) {
  std::string text = FormatDecimal(cents, 2);
  text[text.size() - 3] = '.';
  return text;
}

// A result of 1 is not enough, since the first status value can still report a refusal. An empty
// status counts as taken.
bool Taken(const PrinterAnswer& a) {
  return a.result == 1 && !(a.status.size() >= 1 && a.status[0] == bridge::kStatusRefused);
}

// Why a step failed, in words: the result code, or the status values decoded.
json WhyFailed(const PrinterAnswer& a) {
  json words = json::array();
  // With another result the status values are left out and the code alone is the reason.
  if (a.result != 1) {
    words.push_back(bridge::PrinterAnswered(a.result) ? "o driver respondeu " + std::to_string(a.result)
                                                      : "a impressora não respondeu (código " + std::to_string(a.result) + ")");
    return words;
  }
  for (const std::string& w : bridge::StatusWords(a.status)) words.push_back(w);
  return words;
}

std::string Words(const json& words) {
  std::string text;
  for (const auto& w : words)
    if (w.is_string()) text += (text.empty() ? "" : ", ") + w.get<std::string>();
  return text;
}

// "ok" comes from Taken, the same test that stops the job, so the listed steps agree with the
// outcome.
json StepJson(const Step& step, const PrinterAnswer& a) {
  return {{"step", StepName(step.kind)}, {"text", StepText(step)}, {"function", a.function},
          {"result", a.result}, {"status", a.status}, {"ok", Taken(a)}};
}

// These keys are read back by name from the journal: "paid" by JudgeReceipt, the others by
// AddTotals. Renaming one here alone would make the readers fall back to their defaults.
json PlanJson(const Totals& t, size_t items) {
  return {{"items", items},         {"itemsTotal", t.items}, {"discounts", t.discounts}, {"surcharges", t.surcharges},
          {"total", t.total},       {"paid", t.paid},        {"change", t.change}};
}

// The printer's date and time, "ddmmyy,hhmmss", as ISO-like texts.
void AddDateTime(ReceiptPrinter& printer, json& answer) {
  // The date and time are extras: if the printer is not called or answers too little, the fields
  // are left out and the receipt's answer stands.
  try {
    const PrinterAnswer a = printer.Call(kDateTimeQuery, {});
    if (a.result != 1 || a.lines.empty()) return;
    const std::string& line = a.lines.front();
    // Six digits, a separator and six digits make 13 characters; the check keeps every substr
    // below in range. A time of 143005 becomes 14:30:05, and the two-digit year is always placed
    // in the 2000s.
    if (line.size() < 13) return;
    const std::string d = line.substr(0, 6), t = line.substr(7, 6);
    answer["date"] = "20" + d.substr(4, 2) + "-" + d.substr(2, 2) + "-" + d.substr(0, 2);
    answer["time"] = t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2);
  } catch (const PrinterNotCalled&) {
  }
}

// Works from the plan and not from Totals, so that a receipt settled later gives the same fields
// from its journal entry. A missing amount shows as 0.00.
void AddTotals(json& answer, const json& plan) {
  answer["subtotal"] = Money(plan.value("itemsTotal", int64_t{0}));
  answer["discounts"] = Money(plan.value("discounts", int64_t{0}));
  answer["surcharges"] = Money(plan.value("surcharges", int64_t{0}));
  answer["total"] = Money(plan.value("total", int64_t{0}));
  answer["paid"] = Money(plan.value("paid", int64_t{0}));
  answer["change"] = Money(plan.value("change", int64_t{0}));
}

std::string IsoNow() {
  using namespace std::chrono;
  // Cutting to whole seconds and then to the day leaves a remainder below 24 hours, which hh_mm_ss
  // splits. The system clock counts in UTC, hence the Z.
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss hms{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
  return text;
}

ReceiptOutcome Outcome(ReceiptOutcome::Kind kind, int code, const json& body) {
  // Bytes that are not UTF-8 are replaced, because a plain dump would throw and lose the outcome
  // of a job that may already have printed.
  return {kind, code, body.dump(-1, ' ', false, json::error_handler_t::replace)};
}

// Promises that nothing was printed, so it fits only failures before the open was called.
json NotRunBody(const std::string& why) { return {{"error", why + "; nada foi impresso: tente de novo"}}; }

}  // namespace

std::string ProblemsJson(const std::vector<FieldProblem>& problems) {
  json errors = json::array();
  for (const FieldProblem& p : problems) errors.push_back({{"field", p.field}, {"problem", p.problem}});
  // The status in the body repeats the code that RunReceipt returns beside it; the two must change
  // together.
  return json{{"type", "urn:kelunord:problem:invalid-receipt"},
              {"title", "cupom inválido"},
              {"status", 422},
              {"detail", "nada foi impresso: corrija os campos listados"},
              {"errors", errors}}
      .dump(-1, ' ', false, json::error_handler_t::replace);
}

ReceiptOutcome RunReceipt(const ReceiptRequest& receipt, const std::string& key, const std::string& digest,
                          ReceiptPrinter& printer, ReceiptJournal& journal) {
  // The printer's own tables judge the tax codes and payment forms.
  PrinterAnswer rates, forms;
  try {
    rates = printer.Call(kRatesQuery, {});
    forms = printer.Call(kFormsQuery, {});
  } catch (const PrinterNotCalled& e) {
    // Nothing has been opened yet, so the key is given back and the same request can be tried
    // again.
    journal.Release(key);
    return Outcome(ReceiptOutcome::Kind::NotRun, 503, NotRunBody(e.what()));
  }
  if (!Taken(rates) || !Taken(forms)) {
    journal.Release(key);
    return Outcome(ReceiptOutcome::Kind::NotRun, 503,
                   NotRunBody("não foi possível ler as alíquotas e formas de pagamento da impressora"));
  }
  const PrinterTables tables = ParsePrinterTables(rates.lines.empty() ? "" : rates.lines.front(),
                                                  forms.lines.empty() ? "" : forms.lines.front());
  if (auto problems = CheckAgainstPrinter(receipt, tables); !problems.empty()) {
    journal.Release(key);
    ReceiptOutcome o{ReceiptOutcome::Kind::Refused, 422, ProblemsJson(problems)};
    return o;
  }

  const Totals totals = ComputeTotals(receipt);
  // The plan goes into the journal with every step, so the expected payment is still known when
  // the receipt is judged after a crash.
  const json plan = PlanJson(totals, receipt.items.size());
  const std::vector<Step> steps = PlanSteps(receipt);
  json done = json::array();
  // The counters are read once, before the open: every verdict compares the
  // printer with them, and while the job runs nothing else reaches the
  // printer, so later steps note only how far the receipt got.
  const DocumentWitnesses first = printer.Witnesses();
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const DocumentWitnesses before = i == 0 ? first : DocumentWitnesses{};
    std::string failure;
    PrinterAnswer answer;
    // Without these counters no later verdict would be possible, so the receipt is not opened at
    // all.
    if (i == 0 && !before.Readable()) {
      journal.Release(key);
      return Outcome(ReceiptOutcome::Kind::NotRun, 503, NotRunBody("a impressora não respondeu aos contadores"));
    }
    try {
      // On the disk before the call: the open (what was there before it) and
      // the closing's end (after which the printer may have closed it). A
      // crash between them finds the receipt open, whichever step it reached.
      const bool durable = i == 0 || step.kind == StepKind::EndClosing;
      journal.Progress(key, digest, static_cast<int>(i), StepName(step.kind), before, plan, durable);
    } catch (const std::exception&) {
      // A step that could not be recorded is not called: the printer must never be ahead of the
      // journal.
      failure = "não foi possível registrar o passo no disco";
    }
    if (failure.empty()) {
      try {
        answer = printer.Call(step.number, step.params);
        // Listed before it is judged, so that the refused step also appears in the answer.
        done.push_back(StepJson(step, answer));
        if (!Taken(answer)) failure = "recusado";
      } catch (const PrinterNotCalled& e) {
        failure = e.what();
      }
    }
    if (failure.empty()) continue;

    json failed = {{"step", StepName(step.kind)}, {"text", StepText(step)}};
    // An empty function name marks a step that was never called; its reason is then the failure
    // text, as there is no answer to decode.
    failed["why"] = answer.function.empty() ? json::array({failure}) : WhyFailed(answer);
    // An open that was called and refused does not end here: the counters below tell whether it
    // took effect.
    if (i == 0 && answer.function.empty()) {
      journal.Release(key);
      return Outcome(ReceiptOutcome::Kind::NotRun, 503, NotRunBody(failure));
    }
    // Where the printer stands decides: never opened, still open (cancel it), or closed after all.
    ReceiptJournal::Entry entry = journal.Inspect(key);
    DocumentWitnesses now = printer.Witnesses();
    std::string why;
    // JudgeReceipt dereferences the counters without testing them, so unreadable ones must not
    // reach it.
    Verdict verdict = now.Readable() ? JudgeReceipt(entry, now, why) : Verdict::Unexplained;
    std::optional<PrinterAnswer> cancel;
    if (verdict == Verdict::StillOpen) {
      try {
        cancel = printer.Call(kCancelReceipt, {});
        done.push_back({{"step", "cancel"}, {"text", "cancelamento do cupom"}, {"function", cancel->function},
                        {"result", cancel->result}, {"status", cancel->status}, {"ok", Taken(*cancel)}});
      } catch (const PrinterNotCalled&) {
      }
      // The cancel's own answer does not decide: the counters are read again, and only they can
      // turn the verdict into Cancelled.
      now = printer.Witnesses();
      verdict = now.Readable() ? JudgeReceipt(entry, now, why) : Verdict::Unexplained;
    }
    json body = {{"ok", false}, {"failedStep", failed}, {"steps", done}};
    switch (verdict) {
      case Verdict::NeverOpened:
        journal.Release(key);
        body["cancelled"] = false;
        return Outcome(ReceiptOutcome::Kind::Refused, 200, body);
      case Verdict::Cancelled:
        body["cancelled"] = true;
        if (now.coo) body["coo"] = *now.coo;
        try {
          journal.Answer(key, 200, body.dump());
        } catch (const std::exception&) {
          journal.Release(key);  // cancelled all the same: a retry prints it anew
        }
        return Outcome(ReceiptOutcome::Kind::Cancelled, 200, body);
      case Verdict::Done:
        break;  // closed after all: answered as printed below
      case Verdict::StillOpen:
      case Verdict::Unexplained: {
        // The key stays for settlement, which cancels the receipt as soon as
        // the printer takes the cancel, before anything else reaches it.
        journal.Interrupt(key);
        std::string error;
        // Unreadable counters also arrive as Unexplained, so they are told apart first; "why" may
        // then be empty or belong to the earlier reading.
        if (!now.Readable()) {
          error = "a impressora parou de responder com o cupom aberto: ele não foi cancelado e será cancelado "
                  "assim que ela responder";
        } else if (verdict == Verdict::StillOpen) {
          const std::string words =
              cancel ? Words(WhyFailed(*cancel)) : std::string("o cancelamento não chegou à impressora");
          error = "a impressora recusou o cancelamento (" + words +
                  "): o cupom continua aberto e será cancelado assim que ela aceitar (ligada, com papel)";
        } else {
          error = "os contadores da impressora não explicam o estado do cupom (" + why +
                  "): ele será conferido, e se preciso esperará uma pessoa";
        }
        error += "; nenhum outro pedido vai à impressora até lá. Falhou: " + StepText(step) + " (" +
                 Words(failed["why"]) + "). Consulte GET /v1/receipts/{chave}";
        body["cancelled"] = false;
        body["error"] = error;
        return Outcome(ReceiptOutcome::Kind::LeftOpen, 503, body);
      }
    }
    // Reached only for Done, whose break left just the switch. This one leaves the loop, and the
    // receipt is answered as printed although its last step is listed as failed.
    break;
  }

  json answer = {{"ok", true}, {"cancelled", false}};
  // The open moved the document counter by one, and nothing else reached
  // the printer since it was read.
  if (first.coo) answer["coo"] = *first.coo + 1;
  AddDateTime(printer, answer);
  AddTotals(answer, plan);
  answer["steps"] = done;
  try {
    journal.Answer(key, 200, answer.dump());
  } catch (const std::exception&) {
    // The receipt is printed; after a restart its key is settled from the printer.
  }
  return Outcome(ReceiptOutcome::Kind::Printed, 200, answer);
}

// Needs readable counters in "now"; "why" is written only for Unexplained. With COO 100 and 5
// cancelled before the open: open at 101 is StillOpen; closed at 100 with 5 is NeverOpened; closed
// at 101 with 6 is Cancelled; closed at 101 with 5 can be Done. Anything else, such as 102, is
// Unexplained.
Verdict JudgeReceipt(const ReceiptJournal::Entry& e, const DocumentWitnesses& now, std::string& why) {
  // -1 stands for a counter that was not recorded.
  const int64_t coo0 = e.first.coo.value_or(-1), cancelled0 = e.first.cancelled.value_or(-1);
  const int64_t paid = e.plan.value("paid", int64_t{-1});
  if (coo0 < 0 || cancelled0 < 0) {
    why = "os contadores lidos antes da abertura do cupom não foram registrados";
    return Verdict::Unexplained;
  }
  if (*now.open == 1 && *now.coo == coo0 + 1) return Verdict::StillOpen;
  // Step 0 is the open. Once a later step is recorded the receipt had opened, so an unmoved
  // counter would contradict the journal.
  if (*now.open == 0 && *now.coo == coo0 && *now.cancelled == cancelled0 && e.step == 0) return Verdict::NeverOpened;
  if (*now.open == 0 && *now.coo == coo0 + 1 && *now.cancelled == cancelled0 + 1) return Verdict::Cancelled;
  // Closed and not cancelled is not yet proof: the end of the closing must have been recorded and
  // the paid amount must equal the plan's.
  if (*now.open == 0 && *now.coo == coo0 + 1 && *now.cancelled == cancelled0 && e.stepName == "endClosing" &&
      now.paid && *now.paid == paid)
    return Verdict::Done;
  why = "a impressora mostra COO " + std::to_string(*now.coo) + " (o cupom seria o " + std::to_string(coo0 + 1) +
        "), cupom " + (*now.open ? "aberto" : "fechado") + ", " + std::to_string(*now.cancelled) +
        " cancelados (antes " + std::to_string(cancelled0) + "), pago " +
        (now.paid ? Money(*now.paid) : std::string("?")) + " (esperado " + Money(paid) + "), último passo " +
        e.stepName;
  return Verdict::Unexplained;
}

json ExpectedWhenPrinted(const ReceiptJournal::Entry& e) {
  json expected = json::object();
  if (e.first.coo) expected["coo"] = *e.first.coo + 1;
  expected["open"] = 0;
  if (e.first.cancelled) expected["cancelled"] = *e.first.cancelled;
  if (e.plan.contains("paid") && e.plan["paid"].is_number_integer()) expected["paid"] = e.plan["paid"];
  return expected;
}

Settled SettleReceipt(const std::string& key, ReceiptPrinter& printer, ReceiptJournal& journal) {
  const ReceiptJournal::Entry entry = journal.Inspect(key);
  if (entry.phase != ReceiptJournal::Phase::Interrupted) return Settled::Released;
  DocumentWitnesses now = printer.Witnesses();
  if (!now.Readable()) return Settled::Unreadable;
  std::string why;
  Verdict verdict = JudgeReceipt(entry, now, why);
  if (verdict == Verdict::StillOpen) {
    try {
      printer.Call(kCancelReceipt, {});
    } catch (const PrinterNotCalled&) {
      return Settled::Unreadable;
    }
    now = printer.Witnesses();
    if (!now.Readable()) return Settled::Unreadable;
    verdict = JudgeReceipt(entry, now, why);
    if (verdict == Verdict::StillOpen) return Settled::Unreadable;
  }
  switch (verdict) {
    case Verdict::NeverOpened:
    case Verdict::Cancelled:
      journal.Release(key, {{"outcome", "not run"}, {"by", "impressora"}, {"at", IsoNow()}});
      return Settled::Released;
    case Verdict::Done: {
      json answer = {{"ok", true}, {"cancelled", false}, {"coo", *now.coo}};
      AddDateTime(printer, answer);
      AddTotals(answer, entry.plan);
      answer["steps"] = json::array();
      answer["settled"] = {{"by", "impressora"}, {"at", IsoNow()}};
      journal.Answer(key, 200, answer.dump());
      return Settled::Done;
    }
    case Verdict::StillOpen:
    case Verdict::Unexplained:
      break;
  }
  journal.NeedsPerson(key, why, now);
  return Settled::Person;
}

// Carries no totals, counter or printer time, only who settled it and when. Both texts must be
// UTF-8, as this dump throws on other bytes.
std::string PersonSettledAnswer(const std::string& by, const std::string& at) {
  return json{{"ok", true},
              {"cancelled", false},
              {"steps", json::array()},
              {"settled", {{"outcome", "done"}, {"by", by}, {"at", at}}}}
      .dump();
}

}  // namespace kelunord::receipts
