// Whole receipts when the printer or the clients misbehave, against the real
// headless program and the virtual printer: a printer switched off or out of
// paper midway, a restart with the printer off or a command file waiting, a
// state that only a person can explain, two points of sale at once, and
// hostile requests. The paper tape and the printer's memory are the judges.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <regex>

#include "raw_http_client.h"
#include "receipt_e2e_support.h"
#include "virtual_printer_control.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;

// Ten items of 1,00, paid in cash.
json TenItems(const std::string& tag) {
  json items = json::array();
  for (int i = 1; i <= 10; ++i)
    items.push_back({{"code", std::to_string(i)}, {"description", "ITEM " + std::to_string(i) + " " + tag},
                     {"tax", "II"}, {"quantity", 1}, {"unitPrice", "1,00"}});
  return {{"items", items}, {"payments", {{{"formIndex", 1}, {"amount", "10,00"}}}}, {"message", "FIM " + tag}};
}

std::string ReceiptState(httplib::Client& client, const std::string& key) {
  auto r = client.Get("/v1/receipts/" + key);
  return r ? json::parse(r->body, nullptr, false).value("state", "?") : "(no answer)";
}

std::string Tape(const TestPrefix& prefix) {
  return fs::exists(prefix.tapePath()) ? ReadFile(prefix.tapePath()) : std::string();
}

void DropCommandFile(const fs::path& dir, const std::string& text) {
  fs::remove(dir / "Status.txt");
  WriteFile(dir / "req.tmp", text);
  fs::rename(dir / "req.tmp", dir / "Zarovi32.cmd");
}

// Starts a receipt and kills the monitor with -9 while the printer sells its
// n-th item (the printer's work done, its answer not yet given).
void KillDuringItem(TestPrefix& prefix, int port, const json& body, const std::string& key, int item,
                    const std::function<void(httplib::Client&)>& auth = {}) {
  Monitor m(prefix, port);
  if (auth) auth(m.client);
  ASSERT_TRUE(m.process.WaitReady()) << m.process.Stderr();
  ASSERT_TRUE(WaitHttp(port));
  PrinterHold selling(prefix, "Kelunord_FI_VendeItem", item, At::After);
  std::thread caller([&] { PostReceipt(m.client, body, key); });
  const bool reached = selling.WaitHeld();
  kill(m.process.pid(), SIGKILL);
  m.process.Wait();
  caller.join();
  ASSERT_TRUE(reached) << m.process.Stderr();
}  // the hold cleared: a monitor started again is not held

// The printer stops midway: the answer never says done, and says honestly
// what happened and what settles it; once the printer is back the monitor
// cancels the open receipt before anything else, and a retry prints it once.
struct MidReceiptFault {
  const char* name;
  int itemsSold;        // items printed when the fault comes
  PrinterFault fault;   // met by the call after the last of them
  std::function<void(TestPrefix&)> mend;
  const char* said;  // in the answer's error
};

void PrintTo(const MidReceiptFault& f, std::ostream* os) { *os << f.name; }

const MidReceiptFault kMidReceiptFaults[] = {
    {"switched_off_after_item_3", 3, PrinterFault::PowerOff, [](TestPrefix& p) { SetPrinterPower(p, true); },
     "a impressora parou de responder"},
    // Without paper the cancel is refused too (it prints): the receipt waits open.
    {"paper_out_at_item_7", 6, PrinterFault::PaperOut, [](TestPrefix& p) { SetPrinterPaper(p, Paper::Loaded); },
     "a impressora recusou o cancelamento"},
};

class MidReceipt : public ::testing::TestWithParam<MidReceiptFault> {};

TEST_P(MidReceipt, IsLeftForSettlementHonestlyAndCancelledWhenThePrinterIsBack) {
  const MidReceiptFault& f = GetParam();
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  StartPrinter(prefix);
  Monitor m(prefix, port);
  ASSERT_TRUE(m.process.WaitReady()) << m.process.Stderr();
  ASSERT_TRUE(WaitHttp(port));
  const json body = TenItems("P");

  // Flipped once the n-th item is printed: the next call meets it.
  SetPrinterFaultAt(prefix, "Kelunord_FI_VendeItem", f.itemsSold, At::After, f.fault);
  const HttpReply reply = PostReceipt(m.client, body, "meio-1");
  ASSERT_EQ(reply.code, 503) << reply.text;
  EXPECT_EQ(reply.body.value("ok", true), false) << reply.text;
  EXPECT_EQ(reply.body.value("cancelled", true), false) << reply.text;
  EXPECT_NE(reply.body.value("error", "").find(f.said), std::string::npos) << reply.text;
  const std::string failedText = "venda do item " + std::to_string(f.itemsSold + 1);
  EXPECT_EQ(reply.body["failedStep"].value("text", ""), failedText) << reply.text;
  EXPECT_NE(reply.body.value("error", "").find(failedText), std::string::npos) << reply.text;
  EXPECT_FALSE(reply.body["failedStep"]["why"].empty()) << reply.text;
  EXPECT_EQ(ReceiptState(m.client, "meio-1"), "interrupted");
  EXPECT_EQ(TapeCount(prefix, "ITEM " + std::to_string(f.itemsSold) + " P"), 1u);
  EXPECT_EQ(TapeCount(prefix, "ITEM " + std::to_string(f.itemsSold + 1) + " P"), 0u);
  // Nothing new while it waits.
  EXPECT_EQ(PostReceipt(m.client, Receipt("N"), "outra").code, 503);

  f.mend(prefix);
  EXPECT_TRUE(WaitFor([&] { return ReceiptState(m.client, "meio-1") == "not run"; }, 20s))
      << ReceiptState(m.client, "meio-1");
  EXPECT_EQ(TapeCount(prefix, "CUPOM FISCAL CANCELADO"), 1u);
  const HttpReply retry = PostReceiptSettled(m.client, body, "meio-1");
  ASSERT_EQ(retry.code, 200) << retry.text;
  EXPECT_EQ(retry.body.value("ok", false), true) << retry.text;
  EXPECT_EQ(TapeCount(prefix, "FIM P"), 1u);
  EXPECT_EQ(TapeCount(prefix, "ITEM 1 P"), 2u) << "once in the cancelled receipt, once in the retry";
  EXPECT_EQ(TapeCount(prefix, "ARROZ N"), 0u);
  const HttpReply next = PostReceipt(m.client, Receipt("B"), "depois");
  EXPECT_EQ(next.body.value("ok", false), true) << next.text;
  EXPECT_EQ(m.process.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, MidReceipt, ::testing::ValuesIn(kMidReceiptFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Killed with a receipt open; at the restart a command file already waits.
// The receipt is cancelled before the file's command reaches the printer,
// also when the printer does not answer at the start: then the file stays in
// the directory and a request is refused until the printer is back.
struct Restart {
  const char* name;
  bool printerAnswers;
};

void PrintTo(const Restart& r, std::ostream* os) { *os << r.name; }

class RestartWithAReceiptOpen : public ::testing::TestWithParam<Restart> {};

TEST_P(RestartWithAReceiptOpen, SettlesItBeforeAnythingElseReachesThePrinter) {
  const Restart& r = GetParam();
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  StartPrinter(prefix);
  const json body = TenItems("R");
  KillDuringItem(prefix, port, body, "reinicio", 3);
  const fs::path watch = prefix.driveC();
  DropCommandFile(watch, "45|");  // an X reading

  if (!r.printerAnswers) {
    // Switched off, the port does not open: the monitor does not start and sends nothing.
    SetPrinterPower(prefix, false);
    MonitorProcess off(prefix);
    EXPECT_EQ(off.Wait(), 1) << off.Stderr();
    EXPECT_TRUE(fs::exists(watch / "Zarovi32.cmd"));
    // On, but no command reaches it (the port opens; every call answers -6)...
    SetPrinterPower(prefix, true);
    SetPrinterForcedResult(prefix, -6);
  }
  Monitor m(prefix, port);
  ASSERT_TRUE(WaitHttp(port)) << m.process.Stderr();
  if (!r.printerAnswers) {
    // ... then switched off while the monitor waits for it.
    ASSERT_TRUE(WaitFor([&] {
      auto s = m.client.Get("/v1/status");
      return s && json::parse(s->body, nullptr, false).value("running", false);
    }));
    // Off first: no call between the two finds a printer that answers.
    SetPrinterPower(prefix, false);
    SetPrinterForcedResult(prefix, 0);
    const size_t switchedOff = prefix.JournalLines().size();
    const HttpReply request = PostRequest(m.client, {{"number", 45}});
    EXPECT_EQ(request.code, 503) << request.text;
    EXPECT_EQ(PostReceipt(m.client, body, "reinicio").code, 503);
    // Two whole settlement tries since (each after a job cycle): the
    // witnesses read from the receipt number to the amount paid.
    EXPECT_TRUE(WaitFor([&] {
      const auto lines = prefix.JournalLines();
      int started = 0;
      for (size_t i = switchedOff; i < lines.size(); ++i) {
        if (lines[i].rfind("Kelunord_FI_NumeroCupom(", 0) == 0) ++started;
        if (started >= 2 && lines[i].rfind("Kelunord_FI_ValorPagoUltimoCupom(", 0) == 0) return true;
      }
      return false;
    }, 30s));
    EXPECT_TRUE(fs::exists(watch / "Zarovi32.cmd")) << "the file waits in the directory";
    EXPECT_EQ(Count(prefix.JournalLines(), "Kelunord_FI_LeituraX("), 0u);
    EXPECT_EQ(ReceiptState(m.client, "reinicio"), "interrupted");
    SetPrinterPower(prefix, true);
  }
  ASSERT_TRUE(WaitForFile(watch / "Status.txt", 20s)) << m.process.Stderr();
  EXPECT_EQ(ReadFile(watch / "Status.txt").substr(0, 2), "6,");
  const std::string tape = Tape(prefix);
  const size_t cancelled = tape.find("CUPOM FISCAL CANCELADO"), reading = tape.find("LEITURA X");
  ASSERT_NE(cancelled, std::string::npos) << tape;
  ASSERT_NE(reading, std::string::npos) << tape;
  EXPECT_LT(cancelled, reading) << "the open receipt was cancelled before the file's reading";
  EXPECT_EQ(PostRequest(m.client, {{"number", 45}}).code, 200) << "served after the settlement";

  const HttpReply retry = PostReceiptSettled(m.client, body, "reinicio");
  ASSERT_EQ(retry.code, 200) << retry.text;
  EXPECT_EQ(retry.body.value("ok", false), true) << retry.text;
  EXPECT_EQ(TapeCount(prefix, "FIM R"), 1u);
  EXPECT_EQ(TapeCount(prefix, "CUPOM FISCAL CANCELADO"), 1u);
  EXPECT_EQ(m.process.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Printer, RestartWithAReceiptOpen,
                         ::testing::Values(Restart{"answering", true}, Restart{"off_at_the_restart", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The printer's memory changed behind the monitor's back while it was down
// (the open receipt cancelled by hand and two other documents printed): the
// counters explain nothing, so a person decides, and until then no receipt
// prints. The status and the live page show it.
TEST(Receipts, AStateTheCountersCannotExplainWaitsForAPersonWithTheToken) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  {
    MonitorProcess set(prefix, {"--set", "HttpToken=t0ken"});
    ASSERT_EQ(set.Wait(), 0) << set.Stderr();
  }
  StartPrinter(prefix);
  auto withToken = [](httplib::Client& c) { c.set_bearer_token_auth("t0ken"); };
  KillDuringItem(prefix, port, Receipt("A"), "pessoa", 1, withToken);

  // The printer's own memory: no document open, the counter three further.
  const fs::path state = prefix.iniPath().parent_path() / "zarovi32.state";
  std::string text = ReadFile(state);
  std::smatch coo;
  ASSERT_TRUE(std::regex_search(text, coo, std::regex("\ncoo=(\\d+)\r?\n"))) << text;
  text.replace(static_cast<size_t>(coo.position(1)), static_cast<size_t>(coo.length(1)),
               std::to_string(std::stoll(coo[1].str()) + 3));
  text = std::regex_replace(text, std::regex("\ndoc\\.(item|payment)=[^\n]*"), "");
  text = std::regex_replace(text, std::regex("\ndoc\\.kind=[^\n]*"), "\ndoc.kind=0");
  WriteFile(state, text);

  Monitor m(prefix, port);
  withToken(m.client);
  ASSERT_TRUE(WaitHttp(port)) << m.process.Stderr();
  // The interface answers before the start-up settlement has judged the receipt.
  ASSERT_TRUE(WaitFor([&] { return ReceiptState(m.client, "pessoa") == "person"; }))
      << ReceiptState(m.client, "pessoa");
  auto status = m.client.Get("/v1/status");
  ASSERT_TRUE(status);
  const json waiting = json::parse(status->body)["receiptsWaiting"];
  ASSERT_EQ(waiting.size(), 1u) << status->body;
  EXPECT_EQ(waiting[0].value("key", ""), "pessoa");
  EXPECT_NE(waiting[0].value("why", "").find("COO"), std::string::npos) << status->body;
  auto page = m.client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("\"receiptsWaiting\":[{\"key\":\"pessoa\""), std::string::npos);
  auto state1 = m.client.Get("/v1/receipts/pessoa");
  ASSERT_TRUE(state1);
  EXPECT_NE(json::parse(state1->body).value("detail", "").find("COO"), std::string::npos) << state1->body;

  const HttpReply refused = PostReceipt(m.client, Receipt("B"), "nova");
  EXPECT_EQ(refused.code, 424) << refused.text;
  EXPECT_EQ(refused.body.value("key", ""), "pessoa") << refused.text;
  EXPECT_EQ(TapeCount(prefix, "ARROZ B"), 0u);

  const std::string decision = json{{"outcome", "not run"}, {"by", "Ana, gerente"}}.dump();
  httplib::Client anonymous("127.0.0.1", port);
  KeepHttpAnswers(anonymous);
  auto unauthorised = anonymous.Post("/v1/receipts/pessoa/settle", decision, "application/json");
  ASSERT_TRUE(unauthorised);
  EXPECT_EQ(unauthorised->status, 401);
  EXPECT_EQ(json::parse(m.client.Get("/v1/receipts/pessoa")->body).value("state", ""), "person");
  auto settled = m.client.Post("/v1/receipts/pessoa/settle", decision, "application/json");
  ASSERT_TRUE(settled);
  EXPECT_EQ(settled->status, 200) << settled->body;

  const HttpReply printed = PostReceipt(m.client, Receipt("B"), "nova");
  EXPECT_EQ(printed.code, 200) << printed.text;
  EXPECT_EQ(printed.body.value("ok", false), true) << printed.text;
  EXPECT_EQ(TapeCount(prefix, "FIM B"), 1u);
  EXPECT_EQ(json::parse(m.client.Get("/v1/status")->body)["receiptsWaiting"].size(), 0u);
  EXPECT_EQ(m.process.Stop(), 0);
}

// Two points of sale at once: two whole receipts, one after the other.
TEST(Receipts, TwoPointsOfSaleAtOnceGetTwoWholeReceiptsNeverInterleaved) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  StartPrinter(prefix);
  Monitor m(prefix, port);
  ASSERT_TRUE(m.process.WaitReady()) << m.process.Stderr();
  ASSERT_TRUE(WaitHttp(port));
  // Whichever comes first is held after its first item until the other one
  // is taken too (its key claimed) and waits for its turn.
  PrinterHold firstItem(prefix, "Kelunord_FI_VendeItem", 1, At::After);
  std::atomic<bool> go{false};
  HttpReply replies[2];
  const char* keys[] = {"pdv-a", "pdv-b"};
  std::vector<std::thread> pos;
  for (int i = 0; i < 2; ++i)
    pos.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(60s);
      KeepHttpAnswers(client);
      while (!go) std::this_thread::yield();
      replies[i] = PostReceipt(client, TenItems(i ? "B" : "A"), keys[i]);
    });
  go = true;
  const bool bothTaken = firstItem.WaitHeld() && WaitFor([&] {
    return ReceiptState(m.client, keys[0]) == "running" && ReceiptState(m.client, keys[1]) == "running";
  });
  firstItem.Release();
  for (auto& t : pos) t.join();
  EXPECT_TRUE(bothTaken) << ReceiptState(m.client, keys[0]) << " " << ReceiptState(m.client, keys[1]);
  for (const HttpReply& r : replies) {
    ASSERT_EQ(r.code, 200) << r.text;
    EXPECT_EQ(r.body.value("ok", false), true) << r.text;
  }
  const std::string tape = Tape(prefix);
  const size_t a0 = tape.find("ITEM 1 A"), a1 = tape.find("FIM A"), b0 = tape.find("ITEM 1 B"), b1 = tape.find("FIM B");
  ASSERT_TRUE(a0 < a1 && b0 < b1 && a1 != std::string::npos && b1 != std::string::npos) << tape;
  EXPECT_TRUE(a1 < b0 || b1 < a0) << tape;
  EXPECT_EQ(m.process.Stop(), 0);
}

// Hostile requests to the receipts' endpoints: each gets a 4xx, none prints,
// none takes the monitor down or holds it; then a normal receipt prints.
TEST(Receipts, HostileRequestsAreRefusedAndPrintNothing) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  StartPrinter(prefix);
  Monitor m(prefix, port);
  ASSERT_TRUE(m.process.WaitReady()) << m.process.Stderr();
  ASSERT_TRUE(WaitHttp(port));

  auto with = [](const std::function<void(json&)>& change) {
    json r = Receipt("H");
    change(r);
    return r.dump();
  };
  const std::string valid = Receipt("H").dump();
  std::string invalidUtf8 = valid;
  invalidUtf8.replace(invalidUtf8.find("ARROZ H"), 5, "AR\xC3\x28Z");
  std::string deep = std::string(20000, '[') + std::string(20000, ']');
  std::string deepInItems = with([](json&) {});
  deepInItems.replace(deepInItems.find("\"items\":[") + 9, 0, std::string(5000, '[') + std::string(5000, ']') + ",");
  struct Row {
    const char* name;
    std::string method, path, contentType, body;
    std::string key;  // Idempotency-Key
    int code;
  };
  const Row rows[] = {
      {"not UTF-8", "POST", "/v1/receipts", "application/json", invalidUtf8, "h1", 422},
      {"NUL in a description", "POST", "/v1/receipts", "application/json",
       with([](json& r) { r["items"][0]["description"] = std::string("AR\0OZ H", 7); }), "h2", 422},
      {"control character in the message", "POST", "/v1/receipts", "application/json",
       with([](json& r) { r["message"] = "FIM\x07H"; }), "h3", 422},
      {"over the body limit", "POST", "/v1/receipts", "application/json",
       with([](json& r) { r["message"] = std::string(70 * 1024, 'x'); }), "h4", 413},
      {"deep nesting", "POST", "/v1/receipts", "application/json", deep, "h5", 422},
      {"deep nesting in the items", "POST", "/v1/receipts", "application/json", deepInItems, "h6", 422},
      {"float amount", "POST", "/v1/receipts", "application/json",
       with([](json& r) { r["payments"][0]["amount"] = 50.0; }), "h7", 422},
      {"huge integer", "POST", "/v1/receipts", "application/json",
       with([](json& r) { r["payments"][0]["amount"] = json::parse("123456789012345678901234567890"); }), "h8", 422},
      {"uint64 quantity", "POST", "/v1/receipts", "application/json",
       with([](json& r) { r["items"][0]["quantity"] = UINT64_MAX; }), "h9", 422},
      {"negative index", "POST", "/v1/receipts", "application/json",
       with([](json& r) { r["payments"][1]["formIndex"] = -1; }), "h10", 422},
      {"huge form index", "POST", "/v1/receipts", "application/json",
       with([](json& r) { r["payments"][1]["formIndex"] = 4294967297LL; }), "h11", 422},
      {"a form, not JSON", "POST", "/v1/receipts", "application/x-www-form-urlencoded", "items=1&pay=2", "h12", 422},
      {"JSON that is not an object", "POST", "/v1/receipts", "application/json", "[1,2,3]", "h13", 422},
      {"no key", "POST", "/v1/receipts", "application/json", valid, "", 400},
      {"key with a control character", "POST", "/v1/receipts", "application/json", valid, "k\x01", 400},
      {"key too long", "POST", "/v1/receipts", "application/json", valid, std::string(201, 'k'), 400},
      {"state of a key too long", "GET", "/v1/receipts/" + std::string(201, 'k'), "", "", "", 400},
      {"state of a key with NUL", "GET", "/v1/receipts/a%00b", "", "", "", 400},
      {"settle without a token set", "POST", "/v1/receipts/h1/settle", "application/json",
       R"({"outcome":"done","by":"x"})", "", 403},
      {"another method", "DELETE", "/v1/receipts/h1", "", "", "", 405},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string request = row.method + " " + row.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!row.key.empty()) request += "Idempotency-Key: " + row.key + "\r\n";
    if (!row.contentType.empty()) request += "Content-Type: " + row.contentType + "\r\n";
    if (row.method == "POST") request += "Content-Length: " + std::to_string(row.body.size()) + "\r\n";
    const Answer a = Exchange(port, request + "\r\n" + row.body);
    EXPECT_EQ(a.code, row.code) << a.head << "\n" << a.body.substr(0, 500);
  }

  // A client that sends its head and never its whole body, and many at once.
  const int stalled = Connect(port);
  SendAll(stalled, "POST /v1/receipts HTTP/1.1\r\nHost: 127.0.0.1\r\nIdempotency-Key: lento\r\n"
                   "Content-Type: application/json\r\nContent-Length: " + std::to_string(valid.size()) + "\r\n\r\n" +
                   valid.substr(0, valid.size() / 2));
  std::vector<std::thread> crowd;
  std::atomic<int> serverErrors{0}, answered{0};
  for (int i = 0; i < 24; ++i)
    crowd.emplace_back([&, i] {
      const std::string bad = i % 2 ? invalidUtf8 : deep;
      const Answer a = Exchange(port, "POST /v1/receipts HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                      "Idempotency-Key: multidao-" + std::to_string(i) + "\r\nContent-Length: " +
                                          std::to_string(bad.size()) + "\r\n\r\n" + bad);
      if (a.code >= 500) ++serverErrors;
      if (a.code != 0) ++answered;
    });
  for (auto& t : crowd) t.join();
  EXPECT_EQ(serverErrors, 0);
  EXPECT_EQ(answered, 24);

  m.client.set_read_timeout(10s);  // a monitor held by the bad ones would not answer within this
  // The probe's description is as long as the printer takes: 29 bytes in
  // Windows-1252, 59 in UTF-8.
  std::string longest;
  for (int i = 0; i < 28; ++i) longest += "\xC3\x87";  // Ç
  longest += "\xE2\x82\xAC";                          // €
  json normal = Receipt("OK");
  normal["items"][0]["description"] = longest;
  const HttpReply probe = PostReceipt(m.client, normal, "sonda");
  EXPECT_EQ(probe.code, 200) << probe.text;
  EXPECT_EQ(probe.body.value("ok", false), true) << probe.text;
  close(stalled);
  EXPECT_EQ(TapeCount(prefix, "ARROZ H"), 0u);
  EXPECT_EQ(TapeCount(prefix, "FIM OK"), 1u);
  EXPECT_EQ(TapeCount(prefix, std::string(28, '\xC7') + "\x80") + TapeCount(prefix, longest), 1u)
      << "the whole description on the paper";
  EXPECT_EQ(TapeCount(prefix, "CUPOM FISCAL CANCELADO"), 0u);
  auto lento = m.client.Get("/v1/receipts/lento");
  ASSERT_TRUE(lento);
  EXPECT_EQ(json::parse(lento->body).value("state", ""), "unseen") << "a body never completed claims no key";
  EXPECT_EQ(m.process.Stop(), 0);
}

}  // namespace
}  // namespace kelunord::testing
