// A settled key and a settled receipt keep who, when and what for a lifetime
// counted from the decision, on clocks the tests drive: a key left unknown
// for longer than the lifetime is not forgotten the moment it is settled, and
// is forgotten once the lifetime from the settlement has passed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "http/keys/idempotency_store.h"
#include "receipts/receipt_journal.h"
#include "temp_dir.h"

namespace kelunord {
namespace {

using http::IdempotencyStore;
using nlohmann::json;
using receipts::ReceiptJournal;

constexpr int64_t kLifetime = 3600;

TEST(SettlementLifetime, ASettledKeyTellsItsSettlementForALifetimeFromTheDecision) {
  for (const bool done : {true, false}) {
    SCOPED_TRACE(done ? "done" : "not run");
    testing::TempDir dir;
    int64_t now = 1'800'000'000;
    const http::StoreLimits limits{std::chrono::seconds(kLifetime), 10};
    const std::string settled = json{{"outcome", done ? "done" : "not run"}, {"by", "Ana"}, {"at", "x"}}.dump();
    {
      IdempotencyStore store(dir.path(), limits, [&] { return now; });
      ASSERT_EQ(store.Lookup("k", "body", 45).state, IdempotencyStore::State::Fresh);
      store.MarkStarted("k", "body", 45);
      store.MakeDurable("k");
    }  // the program died in the call
    now += 3 * kLifetime;  // the key waited for a person longer than a lifetime
    IdempotencyStore store(dir.path(), limits, [&] { return now; });
    ASSERT_EQ(store.Inspect("k").phase, IdempotencyStore::KeyState::Phase::Unknown);
    ASSERT_EQ(store.Settle("k", done, {200, "{}"}, settled), IdempotencyStore::KeyState::Phase::Unknown);
    const auto phase = done ? IdempotencyStore::KeyState::Phase::Done : IdempotencyStore::KeyState::Phase::NotRun;
    now += kLifetime - 1;
    EXPECT_EQ(store.Inspect("k").phase, phase);
    EXPECT_EQ(json::parse(store.Inspect("k").settled).value("by", ""), "Ana");
    EXPECT_EQ(store.Inspect("k").expires, now + 1);
    {
      IdempotencyStore reopened(dir.path(), limits, [&] { return now; });
      EXPECT_EQ(reopened.Inspect("k").phase, phase) << "kept across a restart";
      EXPECT_EQ(reopened.Settle("k", true, {200, "{}"}, settled), phase) << "settled once";
      // A retry of a key settled not run runs once.
      EXPECT_EQ(reopened.Lookup("k", "body", 45).state,
                done ? IdempotencyStore::State::Recorded : IdempotencyStore::State::Fresh);
    }
    now += 1;
    IdempotencyStore later(dir.path(), limits, [&] { return now; });
    EXPECT_EQ(later.Inspect("k").phase, IdempotencyStore::KeyState::Phase::Unseen);
  }
}

TEST(SettlementLifetime, AReceiptSettledNotPrintedTellsWhoUntilItExpiresAndARetryPrintsIt) {
  testing::TempDir dir;
  int64_t now = 1'800'000'000;
  const receipts::JournalLimits limits{kLifetime, 10};
  receipts::DocumentWitnesses w;
  w.coo = 7;
  w.open = 0;
  w.cancelled = 1;
  {
    ReceiptJournal journal(dir.path(), limits, [&] { return now; });
    ASSERT_EQ(journal.TryClaim("c", "d"), ReceiptJournal::Claim::Fresh);
    journal.Progress("c", "d", 0, "open", w, {{"paid", 500}});
    w.coo = 10;
    journal.NeedsPerson("c", "a impressora mostra COO 10", w);
  }
  now += 3 * kLifetime;
  ReceiptJournal journal(dir.path(), limits, [&] { return now; });
  EXPECT_EQ(journal.Inspect("c").seen.coo, 10) << "what the counters read when the settlement gave up";
  journal.Release("c", {{"outcome", "not run"}, {"by", "Ana"}, {"at", "x"}});
  now += kLifetime;
  {
    ReceiptJournal reopened(dir.path(), limits, [&] { return now; });
    EXPECT_EQ(reopened.Inspect("c").phase, ReceiptJournal::Phase::NotRun);
    EXPECT_EQ(reopened.Inspect("c").settled.value("by", ""), "Ana");
  }
  EXPECT_EQ(journal.Inspect("c").settled.value("by", ""), "Ana");
  EXPECT_EQ(journal.TryClaim("c", "d"), ReceiptJournal::Claim::Fresh) << "a retry prints it whole";
  journal.Unclaim("c");
  now += 1;
  ReceiptJournal later(dir.path(), limits, [&] { return now; });
  EXPECT_EQ(later.Inspect("c").phase, ReceiptJournal::Phase::Unseen);
}

}  // namespace
}  // namespace kelunord
