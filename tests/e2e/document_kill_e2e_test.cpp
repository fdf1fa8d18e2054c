// Whole-document operations sent with an Idempotency-Key and interrupted by
// kill -9, before the printer did the work or after it. After the restart the
// printer's counters settle the key ("done" with no second call, or released
// as never run), and a retry with the same key ends with exactly one document
// of the operation on the virtual printer's paper tape: never two, never a
// "done" without one.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "http_test_client.h"
#include "monitor_process.h"
#include "virtual_printer_control.h"

namespace kelunord::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

json Req(int number, std::vector<std::string> params = {}) { return {{"number", number}, {"params", params}}; }

struct Operation {
  const char* name;
  std::vector<json> setup;  // unkeyed requests that bring the printer to the operation
  json call;
  const char* function;  // the driver function the call reaches
  const char* onTape;    // printed once by each run of the call
};

void PrintTo(const Operation& o, std::ostream* os) { *os << o.name; }

// Every document the virtual printer prints starts with the same header line.
constexpr const char* kDocumentHeader = "CNPJ: ";

const std::vector<json> kSale = {Req(3), Req(89, {"001", "ARROZ", "II", "I", "1", "2", "3,50", "$", "0000"}),
                                 Req(40, {"A", "$", "0"}), Req(23, {"Dinheiro", "20,00"}), Req(82, {"Obrigado"})};

const Operation kOperations[] = {
    {"xreading", {}, Req(45), "Kelunord_FI_LeituraX(", "LEITURA X"},
    {"reduction", kSale, Req(71, {"", ""}), "Kelunord_FI_ReducaoZ(", "REDUÇÃO Z"},
    {"withdrawal", {Req(81, {"50,00", "Dinheiro"})}, Req(78, {"12,00"}), "Kelunord_FI_Sangria(", "SANGRIA"},
    {"deposit", {}, Req(81, {"50,00", "Dinheiro"}), "Kelunord_FI_Suprimento(", "SUPRIMENTO"},
    // The last receipt, closed: its cancellation is a document of its own.
    {"cancel_last", kSale, Req(9), "Kelunord_FI_CancelaCupom(", "CANCELAMENTO DE CUPOM FISCAL"},
};

std::string Tail(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i) out += lines[i] + "\n";
  return out;
}

bool WaitRunning(httplib::Client& client) {
  for (int i = 0; i < 1000; ++i) {
    auto s = client.Get("/v1/status");
    if (s && s->status == 200 && json::parse(s->body, nullptr, false).value("running", false)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class DocumentKill : public ::testing::TestWithParam<std::tuple<Operation, bool>> {};

TEST_P(DocumentKill, ARetryWithTheKeyLeavesExactlyOneDocument) {
  const auto& [op, afterWork] = GetParam();
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  prefix.SetIni("simulador", "Bobina", prefix.tapePath().string());
  {
    MonitorProcess monitor(prefix);
    ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
    ASSERT_TRUE(WaitHttp(port)) << monitor.Stderr();
    httplib::Client client("127.0.0.1", port);
    ASSERT_TRUE(WaitRunning(client)) << monitor.Stderr();  // before that, requests get 503
    for (const json& r : op.setup) {
      HttpReply reply = PostRequest(client, r);
      ASSERT_EQ(reply.code, 200) << reply.text;
      ASSERT_EQ(reply.body["ok"], true) << r << reply.text << Tail(prefix.JournalLines());
    }
    ASSERT_EQ(monitor.Stop(), 0);
  }
  const size_t documentsBefore = TapeCount(prefix, kDocumentHeader);
  const size_t printedBefore = TapeCount(prefix, op.onTape);
  const size_t calledBefore = Count(prefix.JournalLines(), op.function);

  // The printer held before the work, or after it; kill -9 meanwhile.
  {
    MonitorProcess monitor(prefix);
    ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
    ASSERT_TRUE(WaitHttp(port)) << monitor.Stderr();
    httplib::Client client("127.0.0.1", port);
    ASSERT_TRUE(WaitRunning(client)) << monitor.Stderr();
    PrinterHold hold(prefix, op.function, 1, afterWork ? At::After : At::Before);
    client.set_read_timeout(60s);
    HttpReply sent;  // the connection cut by the kill, unless the request never reached the printer
    std::thread caller([&] { sent = PostRequest(client, op.call, "chave-1"); });
    const bool held = hold.WaitHeld();
    const std::string heldCall = hold.HeldCall();
    kill(monitor.pid(), SIGKILL);
    monitor.Wait();
    caller.join();
    hold.Release();  // before a monitor starts again: it would count from zero
    ASSERT_TRUE(held) << sent.code << " " << sent.text << "\n" << Tail(prefix.JournalLines()) << monitor.Stderr();
    ASSERT_EQ(heldCall.rfind(op.function, 0), 0u) << heldCall;
    ASSERT_EQ(Count(prefix.JournalLines(), op.function), calledBefore + 1) << Tail(prefix.JournalLines());
  }
  ASSERT_EQ(TapeCount(prefix, op.onTape), printedBefore + (afterWork ? 1 : 0));

  MonitorProcess restarted(prefix);
  ASSERT_TRUE(WaitHttp(port)) << restarted.Stderr();
  httplib::Client client("127.0.0.1", port);
  ASSERT_TRUE(WaitRunning(client)) << restarted.Stderr();
  // Settled at the start: done after the work, not run before it. The look
  // does not wait for the printer: it may still find the key being settled.
  const json state = KeyStateOnceSettled(client, "chave-1");
  ASSERT_FALSE(state.is_null());
  EXPECT_EQ(state["state"], afterWork ? "done" : "not run") << state;
  HttpReply retry = PostRequest(client, op.call, "chave-1");
  ASSERT_EQ(retry.code, 200) << retry.text << Tail(prefix.JournalLines());
  EXPECT_EQ(retry.body["ok"], true) << retry.text;
  EXPECT_EQ(retry.body.contains("settled"), afterWork) << retry.text;
  if (afterWork) {
    EXPECT_EQ(retry.body["settled"]["outcome"], "done") << retry.text;
  }
  EXPECT_EQ(PostRequest(client, op.call, "chave-1").body, retry.body);  // answered from now on
  EXPECT_EQ(restarted.Stop(), 0);

  // One run of the call on paper, in one document, whichever way it went.
  EXPECT_EQ(TapeCount(prefix, op.onTape), printedBefore + 1);
  EXPECT_EQ(TapeCount(prefix, kDocumentHeader), documentsBefore + 1);
  EXPECT_EQ(Count(prefix.JournalLines(), op.function), calledBefore + (afterWork ? 1 : 2));
}

INSTANTIATE_TEST_SUITE_P(Operations, DocumentKill,
                         ::testing::Combine(::testing::ValuesIn(kOperations), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_KilledAfterTheWork" : "_KilledBeforeTheWork");
                         });

}  // namespace
}  // namespace kelunord::testing
