// Whole receipts against the real headless program and the virtual printer:
// one request prints one receipt once, nothing is left open, and a receipt
// interrupted by a kill is settled from the printer at the next start. The
// paper tape is the judge.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "receipt_e2e_support.h"
#include "virtual_printer_control.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Killed at each point of a receipt; after the restart a retry with the same
// key prints it whole exactly once (or gets the answer of the one that was
// printed), and nothing is left open.
struct CrashPoint {
  const char* name;
  const char* function;  // killed while the printer stands in this call
  int occurrence;        // its n-th call
  At at;                 // before its work or after it
  bool printedBeforeKill;
  size_t cancelledOnTape;  // receipts cancelled by the settlement
};

const CrashPoint kCrashPoints[] = {
    {"before_open", "Kelunord_FI_AbreCupomMFD", 1, At::Before, false, 0},
    {"after_open", "Kelunord_FI_AbreCupomMFD", 1, At::After, false, 1},
    {"after_an_item", "Kelunord_FI_VendeItem", 1, At::After, false, 1},
    {"after_the_second_item", "Kelunord_FI_VendeItem", 2, At::After, false, 1},
    {"after_the_items_discount", "Kelunord_FI_AcrescimoDescontoItemMFD", 1, At::After, false, 1},
    {"after_the_subtotals_discount", "Kelunord_FI_IniciaFechamentoCupom", 1, At::After, false, 1},
    {"after_the_first_of_two_payments", "Kelunord_FI_EfetuaFormaPagamentoDescricaoForma", 1, At::After, false, 1},
    {"after_the_last_payment", "Kelunord_FI_EfetuaFormaPagamentoIndiceDescricaoForma", 1, At::After, false, 1},
    {"after_closing_before_the_answer", "Kelunord_FI_TerminaFechamentoCupom", 1, At::After, true, 0},
};

void PrintTo(const CrashPoint& c, std::ostream* os) { *os << c.name; }

class ReceiptCrash : public ::testing::TestWithParam<CrashPoint> {};

TEST_P(ReceiptCrash, ARetryPrintsTheReceiptOnceAndNothingStaysOpen) {
  const CrashPoint& c = GetParam();
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  StartPrinter(prefix);
  const json body = Receipt("A");
  {
    Monitor m(prefix, port);
    ASSERT_TRUE(m.process.WaitReady()) << m.process.Stderr();
    ASSERT_TRUE(WaitHttp(port));
    PrinterHold hold(prefix, c.function, c.occurrence, c.at);
    std::thread caller([&] { PostReceipt(m.client, body, "venda-1"); });
    const bool reached = hold.WaitHeld();
    kill(m.process.pid(), SIGKILL);
    m.process.Wait();
    caller.join();
    ASSERT_TRUE(reached) << m.process.Stderr();
  }  // the hold cleared before the restart
  EXPECT_EQ(TapeCount(prefix, "FIM A"), c.printedBeforeKill ? 1u : 0u);

  Monitor m(prefix, port);
  ASSERT_TRUE(WaitHttp(port)) << m.process.Stderr();
  const HttpReply retry = PostReceiptSettled(m.client, body, "venda-1");
  ASSERT_EQ(retry.code, 200) << retry.text;
  EXPECT_EQ(retry.body.value("ok", false), true) << retry.text;
  EXPECT_EQ(retry.replayed, c.printedBeforeKill) << retry.text;
  EXPECT_TRUE(retry.body.contains("coo")) << retry.text;
  if (c.printedBeforeKill) {
    EXPECT_EQ(retry.body["settled"].value("by", ""), "impressora") << retry.text;
  }
  EXPECT_EQ(retry.body.value("total", ""), "65.01") << retry.text;
  // Once on the tape, and the cancelled one only where it had opened.
  EXPECT_EQ(TapeCount(prefix, "FIM A"), 1u);
  EXPECT_EQ(TapeCount(prefix, "CUPOM FISCAL CANCELADO"), c.cancelledOnTape);
  // Nothing open: the next receipt prints at once.
  const HttpReply next = PostReceipt(m.client, Receipt("B"), "venda-2");
  EXPECT_EQ(next.code, 200) << next.text;
  EXPECT_EQ(next.body.value("ok", false), true) << next.text;
  EXPECT_EQ(m.process.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Points, ReceiptCrash, ::testing::ValuesIn(kCrashPoints),
                         [](const auto& info) { return std::string(info.param.name); });

// What is refused before printing, and what the printer refuses midway
// (a cheque beyond the total gives no change): cancelled, nothing left open.
TEST(Receipts, RefusalsPrintNothingOrCancelAndLeaveNothingOpen) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  StartPrinter(prefix);
  Monitor m(prefix, port);
  ASSERT_TRUE(m.process.WaitReady()) << m.process.Stderr();
  ASSERT_TRUE(WaitHttp(port));

  struct Row {
    const char* name;
    json body;
    int code;
    std::string field;      // the field named by a 422
    size_t cancelledOnTape;  // after this row
  };
  json unprogrammed = Receipt("X");
  unprogrammed["items"][0]["tax"] = "05";
  json shortPaid = Receipt("Y");
  shortPaid["payments"][1]["amount"] = "10,00";
  json floatMoney = Receipt("Z");
  floatMoney["items"][0]["unitPrice"] = 21.9;
  const Row rows[] = {
      {"unprogrammed tax code", unprogrammed, 422, "items[0].tax", 0},
      {"short payment", shortPaid, 422, "payments", 0},
      {"binary float", floatMoney, 422, "items[0].unitPrice", 0},
      {"cheque beyond the total", Receipt("W", "100,00"), 200, "", 1},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const HttpReply reply = PostReceipt(m.client, row.body, "recusa-" + std::to_string(++n));
    ASSERT_EQ(reply.code, row.code) << reply.text;
    if (row.code == 422) {
      bool named = false;
      for (const auto& e : reply.body["errors"]) named = named || e.value("field", "") == row.field;
      EXPECT_TRUE(named) << reply.text;
    } else {
      EXPECT_EQ(reply.body.value("ok", true), false) << reply.text;
      EXPECT_EQ(reply.body.value("cancelled", false), true) << reply.text;
      EXPECT_EQ(reply.body["failedStep"].value("step", ""), "payment") << reply.text;
      EXPECT_FALSE(reply.body["failedStep"]["why"].empty()) << reply.text;
    }
    EXPECT_EQ(TapeCount(prefix, "CUPOM FISCAL CANCELADO"), row.cancelledOnTape);
  }
  EXPECT_EQ(TapeCount(prefix, "ARROZ X") + TapeCount(prefix, "ARROZ Y") + TapeCount(prefix, "ARROZ Z"), 0u);
  const HttpReply next = PostReceipt(m.client, Receipt("B"), "depois");
  EXPECT_EQ(next.body.value("ok", false), true) << next.text;
  EXPECT_EQ(m.process.Stop(), 0);
}

// One key, one receipt: 400 without a key, 409 while it prints, a replay
// after, 422 for another body under the key; and a command file dropped while
// it prints is served after its end, never between its steps.
TEST(Receipts, KeysAndCommandFilesWaitForTheWholeReceipt) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  StartPrinter(prefix);
  Monitor m(prefix, port);
  ASSERT_TRUE(m.process.WaitReady()) << m.process.Stderr();
  ASSERT_TRUE(WaitHttp(port));
  const json body = Receipt("K");
  EXPECT_EQ(PostReceipt(m.client, body, "").code, 400);

  // Held with the receipt just opened: the file and the second request come
  // while it prints.
  PrinterHold opened(prefix, "Kelunord_FI_AbreCupomMFD", 1, At::After);
  HttpReply first;
  std::thread caller([&] { first = PostReceipt(m.client, body, "chave-k"); });
  const bool held = opened.WaitHeld();
  const fs::path watch = prefix.driveC();
  if (held) {
    WriteFile(watch / "req.tmp", "45|");
    fs::rename(watch / "req.tmp", watch / "Zarovi32.cmd");
    httplib::Client other("127.0.0.1", port);
    KeepHttpAnswers(other);
    EXPECT_EQ(PostReceipt(other, body, "chave-k").code, 409);
  }
  opened.Release();
  caller.join();
  ASSERT_TRUE(held) << m.process.Stderr();
  ASSERT_EQ(first.code, 200) << first.text;
  EXPECT_EQ(first.body.value("ok", false), true) << first.text;

  ASSERT_TRUE(WaitForFile(watch / "Status.txt", 10s));
  EXPECT_EQ(ReadFile(watch / "Status.txt").substr(0, 2), "6,");
  const auto lines = prefix.JournalLines();
  size_t end = 0, reading = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("Kelunord_FI_TerminaFechamentoCupom(", 0) == 0) end = i;
    if (lines[i].rfind("Kelunord_FI_LeituraX(", 0) == 0) reading = i;
  }
  EXPECT_GT(reading, end) << "the X reading ran after the receipt's end";

  const HttpReply replay = PostReceipt(m.client, body, "chave-k");
  EXPECT_EQ(replay.code, 200);
  EXPECT_TRUE(replay.replayed);
  EXPECT_EQ(replay.body.value("coo", 0), first.body.value("coo", -1));
  EXPECT_EQ(PostReceipt(m.client, Receipt("L"), "chave-k").code, 422);
  auto state = m.client.Get("/v1/receipts/chave-k");
  ASSERT_TRUE(state);
  EXPECT_EQ(json::parse(state->body).value("state", ""), "done") << state->body;
  EXPECT_EQ(TapeCount(prefix, "FIM K"), 1u);
  EXPECT_EQ(m.process.Stop(), 0);
}

}  // namespace
}  // namespace kelunord::testing
