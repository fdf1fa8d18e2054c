// kelunord-send --receipt against the real headless program and the virtual
// printer, whose paper tape is the judge: a receipt from a file prints once,
// the same key again replays it, an invalid one prints nothing and names its
// fields, and one from standard input gets a key of its own that a retry can
// give back. A monitor killed in the middle of the receipt and started again
// is reached by the retries, and the receipt is on the tape once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "http_test_client.h"
#include "monitor_process.h"
#include "virtual_printer_control.h"

namespace kelunord::testing {
namespace {

struct Sent {
  int exit = -1;
  std::string out, err;
};

// kelunord-send with the arguments (no spaces in them), standard input from `input`.
Sent SendReceipt(const std::string& args, const std::string& input = "") {
  TempDir io;
  WriteFile(io.path() / "in", input);
  const std::string cmd = BuiltProgram("kelunord-send").string() + " " + args + " <" + (io.path() / "in").string() +
                          " >" + (io.path() / "out").string() + " 2>" + (io.path() / "err").string();
  const int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(io.path() / "out"), ReadFile(io.path() / "err")};
}

std::string Receipt(const std::string& tag, const std::string& tax = "01") {
  return R"({"items": [{"code": "001", "description": "ARROZ )" + tag + R"(", "tax": ")" + tax +
         R"(", "quantity": 2, "unitPrice": "21,90"}],
  "payments": [{"formIndex": 1, "amount": "50,00"}],
  "message": "FIM )" + tag + R"("})";
}

TEST(ReceiptSendE2E, PrintsOnceRetriesReplayAndRefusalsNameTheirFields) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  ASSERT_TRUE(WaitHttp(port));
  const std::string url = "--url http://127.0.0.1:" + std::to_string(port);
  const std::regex printed("coo=([0-9]+)\n(date=.*\ntime=.*\n)?subtotal=43.80\ndiscounts=0.00\nsurcharges=0.00\n"
                           "total=43.80\npaid=50.00\nchange=6.20\n");

  // From a file, under a key: printed once; the same key again is the same answer, nothing printed.
  const std::filesystem::path file = prefix.root() / "cupom.json";
  WriteFile(file, Receipt("A"));
  const Sent first = SendReceipt(url + " --receipt " + file.string() + " --key venda-1");
  ASSERT_EQ(first.exit, 0) << first.err;
  std::smatch coo;
  ASSERT_TRUE(std::regex_match(first.out, coo, printed)) << first.out;
  const Sent again = SendReceipt(url + " --receipt=" + file.string() + " --key=venda-1");
  EXPECT_EQ(again.exit, 0) << again.err;
  EXPECT_EQ(again.out, first.out);
  EXPECT_NE(again.err.find("already answered"), std::string::npos) << again.err;
  EXPECT_EQ(TapeCount(prefix, "FIM A"), 1u);

  // Invalid for this printer: nothing printed, each field on err, exit 3.
  WriteFile(file, Receipt("X", "05"));
  const Sent invalid = SendReceipt(url + " --receipt " + file.string() + " --key venda-2");
  EXPECT_EQ(invalid.exit, 3) << invalid.err;
  EXPECT_EQ(invalid.out, "");
  EXPECT_NE(invalid.err.find("HTTP 422: "), std::string::npos) << invalid.err;
  EXPECT_NE(invalid.err.find("\n  items[0].tax: "), std::string::npos) << invalid.err;
  EXPECT_EQ(TapeCount(prefix, "ARROZ X"), 0u);

  // From standard input without a key: a new key, said on err; given back, it replays.
  const Sent piped = SendReceipt(url + " --receipt -", Receipt("B"));
  ASSERT_EQ(piped.exit, 0) << piped.err;
  EXPECT_TRUE(std::regex_match(piped.out, printed)) << piped.out;
  EXPECT_NE(piped.out, first.out);  // another receipt number
  std::smatch key;
  ASSERT_TRUE(std::regex_search(piped.err, key, std::regex("--key ([0-9a-f-]{36})"))) << piped.err;
  const Sent retried = SendReceipt(url + " --receipt - --key " + key[1].str(), Receipt("B"));
  EXPECT_EQ(retried.exit, 0) << retried.err;
  EXPECT_EQ(retried.out, piped.out);
  EXPECT_EQ(TapeCount(prefix, "FIM B"), 1u);

  // The same key with another body is refused: nothing printed.
  const Sent other = SendReceipt(url + " --receipt - --key " + key[1].str(), Receipt("C"));
  EXPECT_EQ(other.exit, 3) << other.err;
  EXPECT_EQ(TapeCount(prefix, "FIM C"), 0u);
  EXPECT_EQ(monitor.Stop(), 0);
}

TEST(ReceiptSendE2E, RetriesOutlastAMonitorKilledMidReceiptAndItPrintsOnce) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  std::optional<MonitorProcess> monitor(prefix);
  ASSERT_TRUE(monitor->WaitReady()) << monitor->Stderr();
  ASSERT_TRUE(WaitHttp(port));
  const std::filesystem::path file = prefix.root() / "cupom.json";
  WriteFile(file, Receipt("D"));
  // Killed while the printer sells the item (sold, not yet answered): the receipt is open.
  PrinterHold sellingItem(prefix, "Kelunord_FI_VendeItem", 1, At::After);
  Sent sent;
  std::thread client([&] {
    sent = SendReceipt("--url http://127.0.0.1:" + std::to_string(port) + " --receipt " + file.string() +
                       " --key venda-9 --timeout 30000");
  });
  const bool selling = sellingItem.WaitHeld();
  kill(monitor->pid(), SIGKILL);
  monitor->Wait();
  sellingItem.Release();  // the new monitor is not held
  monitor.emplace(prefix);
  client.join();
  ASSERT_TRUE(selling) << monitor->Stderr();
  EXPECT_EQ(sent.exit, 0) << sent.err;
  EXPECT_NE(sent.out.find("total=43.80\n"), std::string::npos) << sent.out;
  EXPECT_NE(sent.err.find("trying again with the same key"), std::string::npos) << sent.err;
  // The open one cancelled at the start, then printed whole once.
  EXPECT_EQ(TapeCount(prefix, "FIM D"), 1u);
  EXPECT_EQ(TapeCount(prefix, "CUPOM FISCAL CANCELADO"), 1u);
  EXPECT_EQ(monitor->Stop(), 0);
}

}  // namespace
}  // namespace kelunord::testing
