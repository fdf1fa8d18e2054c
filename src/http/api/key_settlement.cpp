#include "http/api/key_settlement.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "bridge/command_table.h"
#include "bridge/witness_table.h"
#include "driver/UnitDeclaracoes.h"
#include "http/api/iso_time.h"
#include "http/api/outcome_json.h"

namespace kelunord::http {

using nlohmann::json;

// Reads the key's witnesses again and compares them with what was read before
// its call: the change the call makes settles it "done" (its answer rebuilt
// from the printer's status now, the return values not available), no change
// "not run" (released: a retry runs once), anything else leaves it unknown.
void KeySettlement::Settle(const std::string& key) {
  if (!hooks_.read) return;
  const auto state = store_.Inspect(key);
  // A baseline judges its key only while no other call came after it.
  if (state.phase != IdempotencyStore::KeyState::Phase::Unknown || !state.judgeable) return;
  const json before = json::parse(state.witness, nullptr, false);
  std::string afterText;
  try {
    afterText = hooks_.read(state.number);
  } catch (const std::exception&) {
    return;  // not read: stays unknown
  }
  const json after = json::parse(afterText, nullptr, false);
  if (!before.is_object() || !after.is_object()) return;
  bridge::Reading was, now;
  for (auto& [name, value] : before.items())
    if (value.is_number_integer()) was[name] = value.get<int64_t>();
  for (auto& [name, value] : after.items())
    if (value.is_number_integer()) now[name] = value.get<int64_t>();
  const bridge::Verdict verdict = bridge::Judge(state.number, was, now);
  if (verdict == bridge::Verdict::Unknown) return;
  const bool done = verdict == bridge::Verdict::Done;
  const auto at = std::chrono::system_clock::now();
  const json settled = {{"outcome", bridge::VerdictName(verdict)}, {"by", "impressora"}, {"at", IsoTime(at)},
                        {"before", before},  {"after", after}};
  std::string reply;
  if (done) {
    BridgeOutcome outcome;
    outcome.ok = true;
    outcome.result = driver::kSuccess;
    try {
      outcome.statusLine = hooks_.statusLine();
    } catch (const std::exception&) {
      return;  // no status: stays unknown
    }
    if (const bridge::CommandRow* row = bridge::FindCommandRow(state.number)) outcome.function = std::string(row->name);
    json answer = json::parse(OutcomeJson(outcome, 0));
    answer["return_error"] = "não disponível: resultado apurado pela impressora depois de uma interrupção";
    answer["settled"] = settled;
    reply = answer.dump();
  }
  try {
    if (store_.Settle(key, done, {200, reply}, settled.dump()) != IdempotencyStore::KeyState::Phase::Unknown) return;
  } catch (const std::exception& e) {
    // Not written: the key stays unknown, and is judged again while it may be.
    if (hooks_.log) hooks_.log("Idempotency-Key não acertada: " + WriteFailureText(e));
    return;
  }
  const std::string text = std::string("Idempotency-Key acertada pela impressora: ") + bridge::VerdictName(verdict) +
                           " (comando " + std::to_string(state.number) + ", antes " + before.dump() + ", depois " +
                           after.dump() + ")";
  if (hooks_.log) hooks_.log(text);
  if (log_) log_->AddSettlement({at, bridge::Transport::Http, state.number, text, 0, done, 0});
}

void KeySettlement::SettleAll() {
  for (const auto& key : store_.JudgeableKeys()) Settle(key);
}

}  // namespace kelunord::http
