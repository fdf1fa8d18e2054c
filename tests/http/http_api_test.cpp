// The HTTP interface's behaviour without a server: request checks, the
// token, CORS, idempotency and the queue to the bridge's thread, against a
// counting executor.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "bridge/command_table.h"
#include "http/api/api.h"
#include "http/pages/page_session.h"
#include "http/listener/host_check.h"
#include "http/listener/request_reader.h"
#include "http/pages/metrics_page.h"
#include "http/keys/idempotency_store.h"
#include "settings/http_settings.h"
#include "settings/token_digest.h"
#include "temp_dir.h"
#ifndef _WIN32
#include "small_tmpfs.h"
#endif

namespace kelunord::http {
namespace {

using nlohmann::json;

// The bridge's thread: runs the queue until stopped.
class BridgeThread {
 public:
  explicit BridgeThread(RequestQueue& queue) : queue_(queue) {
    queue_.SetAccepting(true);
    thread_ = std::thread([this] {
      while (!stop_) {
        queue_.RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~BridgeThread() {
    stop_ = true;
    thread_.join();
  }

 private:
  RequestQueue& queue_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

ApiRequest Req(std::string method, std::string path, std::string body = "", std::string authorization = "",
               std::string origin = "") {
  ApiRequest r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.body = std::move(body);
  r.authorization = std::move(authorization);
  r.origin = std::move(origin);
  return r;
}

struct World {
  explicit World(settings::HttpSettings s = {}, StoreLimits limits = {},
                 std::filesystem::path storeDir = {}, IdempotencyStore::Clock clock = {})
      : store(storeDir.empty() ? dir.path() / "keys" : storeDir, limits, std::move(clock)),
        settings(std::move(s)) {
    api = std::make_unique<Api>(settings, queue, store, log, [this](const BridgeRequest& r) {
      ++calls;
      last = r;
      if (during) during();
      if (r.number == 25 && (r.params.empty() || r.params[0] != "7"))
        throw bridge::ParameterConversionError(1, "P1");
      BridgeOutcome o;
      o.ok = r.number != 0;
      o.result = o.ok ? 1 : -1;
      o.function = o.ok ? "Kelunord_FI_LeituraX" : "";
      o.statusLine = !o.ok ? (r.legacy ? "006016000" : "0,0,0") : r.legacy ? "006000000" : "6,0,0";
      o.returnLines = {returnLine};
      if (!returnError.empty()) {
        o.returnLines.clear();
        o.returnError = returnError;
      }
      // What the bridge tells of every request it runs.
      bridge::RequestReport report{bridge::Transport::Http, o.ok ? bridge::RequestResult::Ok : bridge::RequestResult::Failed,
                                   true, r.number, o.function, o.result};
      log.Add(report);
      if (metrics) metrics->CountRequest(report.transport, report.result, 0);
      return o;
    });
  }
  ApiResponse Post(const std::string& body, const std::string& key = "", bool keyed = false) {
    ApiRequest r = Req("POST", "/v1/requests", body);
    r.hasIdempotencyKey = keyed || !key.empty();
    r.idempotencyKey = key;
    return api->Handle(r);
  }

  kelunord::testing::TempDir dir;
  RequestQueue queue;
  IdempotencyStore store;
  RequestLog log;
  settings::HttpSettings settings;
  std::unique_ptr<Api> api;
  std::atomic<int> calls{0};
  BridgeRequest last;
  std::function<void()> during;  // runs inside each driver call
  bridge::BridgeMetrics* metrics = nullptr;  // the bridge's counters, when a test reads them
  std::string returnLine = "L\xE1";  // Windows-1252 á
  std::string returnError;           // the return file of each call could not be read
};

TEST(HttpApi, ARequestRunsOnTheBridgeThreadAndAnswersInJson) {
  World w;
  BridgeThread bridge(w.queue);
  ApiResponse r = w.Post(R"j({"number": 45, "params": ["a", null, "(null)", "ç€"], "legacy": false})j");
  ASSERT_EQ(r.code, 200) << r.body;
  json reply = json::parse(r.body);
  EXPECT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["status"], json::parse("[6,0,0]"));
  EXPECT_EQ(reply["statusLine"], "6,0,0");
  EXPECT_EQ(reply["return"], json::parse(R"(["Lá"])"));
  EXPECT_EQ(reply["function"], "Kelunord_FI_LeituraX");
  EXPECT_EQ(w.last.number, 45);
  // null and "(NULL)" are empty, as in a command file; texts reach the driver in Windows-1252.
  EXPECT_EQ(w.last.params, (std::vector<std::string>{"a", "", "", "\xE7\x80"}));

  r = w.Post(R"({"number": "0", "legacy": true})");  // a text number goes through the strict conversion
  json failed = json::parse(r.body);
  EXPECT_EQ(failed["ok"], false);
  EXPECT_EQ(failed["status"], json::parse("[6,16,0]"));  // the legacy shape 006016000
  EXPECT_TRUE(w.last.legacy);
}

TEST(HttpApi, BadRequestsAreRefusedBeforeTheBridge) {
  World w;
  BridgeThread bridge(w.queue);
  const std::string sixteen = R"({"number":1,"params":["","","","","","","","","","","","","","","",""]})";
  const struct {
    const char* name;
    std::string body;
    int code;
    const char* mentions;
  } cases[] = {
      {"malformed JSON", "{\"number\": 45", 400, "JSON"},
      {"not an object", "[45]", 400, "objeto"},
      {"no number", "{}", 400, "number"},
      {"fractional number", R"({"number": 2.5})", 400, "number"},
      {"number beyond 32 bits", R"({"number": 4294967296})", 400, "number"},
      {"number text with a trailing blank", R"({"number": "45 "})", 400, "number"},
      {"params not a list", R"({"number": 45, "params": "a"})", 400, "params"},
      {"a param not a text", R"({"number": 45, "params": ["a", 3]})", 400, "P2"},
      {"legacy not a Boolean", R"({"number": 45, "legacy": 1})", 400, "legacy"},
      {"sixteen params", sixteen, 400, "15"},
      {"a param over 4095 bytes", R"({"number": 45, "params": [")" + std::string(4096, 'x') + "\"]}", 400, "P1"},
      {"a text outside Windows-1252", R"({"number": 45, "params": ["ok", "日本"]})", 400, "P2"},
      {"a body over 64 KiB", R"({"number": 45, "params": [")" + std::string(70000, 'x') + "\"]}", 413, "64"},
      {"an integer parameter that does not convert", R"({"number": 25, "params": ["2.5"]})", 400, "P1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApiResponse r = w.Post(c.body);
    EXPECT_EQ(r.code, c.code) << r.body;
    EXPECT_NE(json::parse(r.body)["error"].get<std::string>().find(c.mentions), std::string::npos) << r.body;
  }
  EXPECT_EQ(w.calls, 1);  // only the conversion case reached the bridge, which refused it before the driver
}

TEST(HttpApi, TokenOriginsAndRoutes) {
  settings::HttpSettings s;
  s.HttpTokenDigest = settings::TokenDigest("s3cret");
  s.HttpOrigins = "https://pdv.example, http://localhost:8080";
  World w(s);
  BridgeThread bridge(w.queue);
  const struct {
    const char* name;
    ApiRequest request;
    int code;
    const char* header;  // a header the reply must carry, or null
  } cases[] = {
      {"no token", Req("GET", "/v1/status"), 401, "WWW-Authenticate"},
      {"wrong token", Req("GET", "/v1/status", "", "Bearer s3cres"), 401, nullptr},
      {"token of another scheme", Req("GET", "/v1/status", "", "Basic s3cret"), 401, nullptr},
      {"right token", Req("GET", "/v1/status", "", "Bearer s3cret"), 200, nullptr},
      {"page", Req("GET", "/", "", "bearer s3cret"), 200, nullptr},
      {"unknown path", Req("GET", "/v2", "", "Bearer s3cret"), 404, nullptr},
      {"wrong method", Req("DELETE", "/v1/requests", "", "Bearer s3cret"), 405, nullptr},
      {"preflight of an allowed origin", Req("OPTIONS", "/v1/requests", "", "", "https://pdv.example"), 204,
       "Access-Control-Allow-Headers"},
      {"allowed origin", Req("GET", "/v1/status", "", "Bearer s3cret", "http://localhost:8080"), 200,
       "Access-Control-Allow-Origin"},
      {"other origin, even with the token",
       Req("POST", "/v1/requests", R"({"number":45})", "Bearer s3cret", "https://evil.example"), 403, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApiResponse r = w.api->Handle(c.request);
    EXPECT_EQ(r.code, c.code) << r.body;
    if (c.header) {
      bool found = false;
      for (auto& [name, value] : r.headers) found = found || name == c.header;
      EXPECT_TRUE(found);
    }
  }
  EXPECT_EQ(w.calls, 0);
}

// A browser on the shop's network: the page asks for the token once and the
// browser keeps a session cookie that opens the page and its updates only,
// never from another site and never for a request that prints. The icon a
// browser asks for beside the page is served, and neither is a refusal.
TEST(HttpApi, TheStatusPageSignsInWithASessionCookieForReadingOnly) {
  settings::HttpSettings s;
  s.HttpTokenDigest = settings::TokenDigest("s3cret");
  World w(s);
  BridgeThread bridge(w.queue);
  auto browser = [](std::string method, std::string path, std::string body, std::string cookie,
                    std::string origin = "", std::string site = "same-origin") {
    ApiRequest r = Req(std::move(method), std::move(path), std::move(body), "", std::move(origin));
    r.host = "192.168.0.10:8080";
    r.cookie = std::move(cookie);
    r.fetchSite = std::move(site);
    return r;
  };
  auto header = [](const ApiResponse& r, const std::string& name) {
    for (auto& [n, v] : r.headers)
      if (n == name) return v;
    return std::string();
  };

  const ApiResponse icon = w.api->Handle(browser("GET", "/favicon.ico", "", ""));
  EXPECT_EQ(icon.code, 200);
  EXPECT_EQ(icon.contentType, "image/x-icon");
  EXPECT_EQ(icon.body.substr(0, 4), std::string("\0\0\1\0", 4));  // an icon file's header
  const ApiResponse signIn = w.api->Handle(browser("GET", "/", "", "", "", "none"));
  EXPECT_EQ(signIn.code, 401);
  EXPECT_EQ(signIn.contentType, "text/html; charset=utf-8");
  EXPECT_NE(signIn.body.find("action=\"v1/session\""), std::string::npos);
  EXPECT_EQ(w.log.Counts().refused, 0u);

  const std::string own = "http://192.168.0.10:8080";
  EXPECT_EQ(w.api->Handle(browser("POST", "/v1/session", "token=s3cres", "", own)).code, 401);
  EXPECT_EQ(w.api->Handle(browser("POST", "/v1/session", "token=s3cret", "", "http://evil.example", "cross-site")).code,
            403);
  const ApiResponse in = w.api->Handle(browser("POST", "/v1/session", "token=s3cret", "", own));
  ASSERT_EQ(in.code, 303) << in.body;
  EXPECT_EQ(header(in, "Location"), "../");
  const std::string set = header(in, "Set-Cookie");
  EXPECT_NE(set.find("; HttpOnly"), std::string::npos) << set;
  EXPECT_NE(set.find("; SameSite=Strict"), std::string::npos) << set;
  EXPECT_EQ(set.find("s3cret"), std::string::npos) << set;
  EXPECT_EQ(set.find(s.HttpTokenDigest), std::string::npos) << set;
  const std::string cookie = "outro=1; " + set.substr(0, set.find(';'));

  const struct {
    const char* name;
    ApiRequest request;
    int code;
  } rows[] = {
      {"the page", browser("GET", "/", "", cookie), 200},
      {"its status", browser("GET", "/v1/status", "", cookie), 200},
      {"a request that prints", browser("POST", "/v1/requests", R"({"number": 45})", cookie, own), 401},
      {"a settlement", browser("POST", "/v1/requests/k/settle", R"({"outcome": "done", "by": "x"})", cookie, own),
       401},
      {"from another site", browser("GET", "/v1/status", "", cookie, "", "cross-site"), 401},
      {"from a sibling site", browser("GET", "/v1/status", "", cookie, "", "same-site"), 401},
      {"a forged expiry", browser("GET", "/", "", "kelunord_sessao=99999999999" + cookie.substr(cookie.find('.'))),
       401},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(w.api->Handle(row.request).code, row.code);
  }
  EXPECT_EQ(w.calls, 0);
  // The session ends by itself, and with a new token.
  const std::string value = cookie.substr(cookie.find("kelunord_sessao"));
  EXPECT_TRUE(SessionValid(value, s.HttpTokenDigest, std::chrono::system_clock::now()));
  EXPECT_FALSE(SessionValid(value, s.HttpTokenDigest,
                            std::chrono::system_clock::now() + kSessionLifetime + std::chrono::minutes(1)));
  EXPECT_FALSE(SessionValid(value, settings::TokenDigest("novo"), std::chrono::system_clock::now()));
}

TEST(HttpApi, IdempotencyKeysRunARequestOnce) {
  World w;
  {
    BridgeThread bridge(w.queue);
    const std::string sale = R"({"number": 45})";
    ApiResponse first = w.Post(sale, "venda-1");
    ApiResponse again = w.Post(sale, "venda-1");
    EXPECT_EQ(first.code, 200);
    EXPECT_EQ(again.code, 200);
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(w.calls, 1);
    EXPECT_EQ(w.Post(R"({"number": 46})", "venda-1").code, 422);
    EXPECT_EQ(w.Post(sale, "", true).code, 400);                       // an empty key
    EXPECT_EQ(w.Post(sale, std::string(201, 'k')).code, 400);          // too long
    EXPECT_EQ(w.Post(sale, "tab\there").code, 400);                    // not printable
    // A refused integer parameter is an answer too, recorded like any other.
    EXPECT_EQ(w.Post(R"({"number": 25, "params": ["x"]})", "conv").code, 400);
    EXPECT_EQ(w.Post(R"({"number": 25, "params": ["x"]})", "conv").code, 400);
    EXPECT_EQ(w.calls, 2);
  }
  // A key started and never recorded (the program died in the call), seen by
  // a new store as after a restart: never run again.
  ASSERT_EQ(w.store.Lookup("caiu", settings::Sha256Hex(R"({"number": 45})")).state, IdempotencyStore::State::Fresh);
  w.store.MarkStarted("caiu", settings::Sha256Hex(R"({"number": 45})"), 45);
  w.store.MakeDurable("caiu");
  IdempotencyStore restarted(w.dir.path() / "keys");
  EXPECT_EQ(restarted.Lookup("caiu", settings::Sha256Hex(R"({"number": 45})")).state,
            IdempotencyStore::State::Unknown);
  EXPECT_EQ(restarted.Lookup("venda-1", settings::Sha256Hex(R"({"number": 45})")).state,
            IdempotencyStore::State::Recorded);
  // Keys expire: a store with no lifetime left drops the answered ones; one
  // whose outcome is unknown waits for a person, whatever its age.
  IdempotencyStore expired(w.dir.path() / "keys", {std::chrono::seconds(0)});
  EXPECT_EQ(expired.Lookup("venda-1", "x").state, IdempotencyStore::State::Fresh);
  EXPECT_EQ(expired.Lookup("caiu", settings::Sha256Hex(R"({"number": 45})")).state, IdempotencyStore::State::Unknown);
  EXPECT_EQ(expired.UnknownKeys(10).size(), 1u);
}

// A request that only waited for its turn when the program died never
// reached the driver: its key is free, not unknown.
TEST(HttpApi, AKeyWhoseRequestOnlyWaitedIsNotUnknownAfterACrash) {
  World w;
  w.queue.SetAccepting(true);  // accepted, but no bridge runs the queue
  std::thread waiting([&] { EXPECT_EQ(w.Post(R"({"number": 23, "params": ["Dinheiro", "1,00"]})", "espera").code, 503); });
  while (w.queue.Waiting() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  IdempotencyStore restarted(w.dir.path() / "keys");  // what a restart would find now
  EXPECT_EQ(restarted.Lookup("espera", "x").state, IdempotencyStore::State::Fresh);
  w.queue.SetAccepting(false);
  waiting.join();
  EXPECT_EQ(w.calls, 0);
}

// A 5xx only where nothing ran, without host paths, and the key then free
// for a retry; once the driver ran, its outcome, also when the return file
// could not be read, recorded for the key.
TEST(HttpApi, AnAnswerSaysWhetherTheDriverRan) {
  World w;
  BridgeThread bridge(w.queue);
  const std::string sale = R"({"number": 45})";
  const struct {
    const char* name;
    std::function<void()> during;
    int code;
    const char* says;
  } rows[] = {
      {"not run, said why", [] { throw RequestNotRun("a pasta privada do monitor não é uma pasta"); }, 500,
       "não é uma pasta"},
      {"not run, unforeseen", [] { throw std::runtime_error("cannot open /srv/segredo/RetornoHttp.txt"); }, 500,
       "pedido não executado"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string key = std::string("k-") + row.name;
    w.during = row.during;
    ApiResponse refused = w.Post(sale, key);
    EXPECT_EQ(refused.code, row.code);
    EXPECT_NE(refused.body.find(row.says), std::string::npos) << refused.body;
    EXPECT_EQ(refused.body.find("/srv/"), std::string::npos) << refused.body;
    w.during = nullptr;
    const int before = w.calls;
    EXPECT_EQ(w.Post(sale, key).code, 200);  // the key did not keep the refusal: the retry runs
    EXPECT_EQ(w.calls, before + 1);
  }
  w.returnError = "o driver não deixou arquivo de retorno";
  ApiResponse ran = w.Post(sale, "sem-retorno");
  ASSERT_EQ(ran.code, 200);
  const json doc = json::parse(ran.body);
  EXPECT_EQ(doc["ok"], true);
  EXPECT_EQ(doc["return"], json::array());
  EXPECT_EQ(doc["return_error"], w.returnError);
  const int calls = w.calls;
  EXPECT_EQ(w.Post(sale, "sem-retorno").body, ran.body);  // recorded: replayed, not run again
  EXPECT_EQ(w.calls, calls);
}

// The key files in a store directory.
std::vector<std::string> StoreFiles(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HttpApi, KeysExpireWhileTheMonitorRunsAndTheStoreIsBounded) {
  std::atomic<int64_t> now{1'000'000};
  auto clock = [&] { return now.load(); };
  World w({}, {std::chrono::seconds(60), 3}, {}, clock);
  const std::string sale = R"({"number": 45})";
  {
    BridgeThread bridge(w.queue);
    for (const char* key : {"a", "b", "c"}) ASSERT_EQ(w.Post(sale, key).code, 200) << key;
    ApiResponse full = w.Post(sale, "d");
    EXPECT_EQ(full.code, 503);
    EXPECT_NE(full.body.find("cheio"), std::string::npos) << full.body;
    EXPECT_EQ(w.Post(sale, "a").code, 200);  // a known key is still answered
    EXPECT_EQ(w.Post(sale).code, 200);       // and a request without a key runs
    EXPECT_EQ(w.calls, 4);

    now += 60;  // a, b and c expire
    EXPECT_EQ(w.Post(sale, "d").code, 200);
    EXPECT_EQ(w.store.Size(), 1u);
  }  // the bridge's thread writes an answer's line after the answer: wait for it
  IdempotencyStore restarted(w.dir.path() / "keys", {std::chrono::seconds(60), 3}, clock);
  EXPECT_EQ(restarted.Size(), 1u);
  EXPECT_EQ(restarted.Lookup("d", settings::Sha256Hex(sale)).state, IdempotencyStore::State::Recorded);
  BridgeThread bridge(w.queue);
  EXPECT_EQ(w.Post(sale, "a").code, 200);  // expired: a new request
  EXPECT_EQ(w.calls, 6);
}

TEST(HttpApi, TheLogOfKeysIsRewrittenWhileRunningOnceExpiredKeysOutweighTheLiveOnes) {
  std::atomic<int64_t> now{1'000'000};
  World w({}, {std::chrono::seconds(60), 40}, {}, [&] { return now.load(); });
  w.returnLine.assign(16384, 'r');
  BridgeThread bridge(w.queue);
  for (int i = 0; i < 240; ++i) {  // about 4 MB of reply lines, 40 keys alive at a time
    if (i % 40 == 0) now += 60;
    ASSERT_EQ(w.Post(R"({"number": 45})", "k" + std::to_string(i)).code, 200);
  }
  EXPECT_LT(std::filesystem::file_size(w.dir.path() / "keys" / "keys.log"), 3u << 20);
  EXPECT_EQ(w.Post(R"({"number": 45})", "k239").code, 200);  // still replayed after the rewrites
  EXPECT_EQ(w.calls, 240);
}

// Each keyed request's start is flushed just before its own call (not while
// it waits, which would leave a key unknown that never reached the driver).
TEST(HttpApi, AKeyedRequestWaitsForOneFlushOfItsOwnStart) {
  World w;
  const std::string sale = R"({"number": 45})";
  {
    BridgeThread bridge(w.queue);
    ASSERT_EQ(w.Post(sale, "one").code, 200);
    EXPECT_EQ(w.store.Flushes(), 1u);
    EXPECT_EQ(w.Post(sale, "one").code, 200);  // a replay: no flush
    EXPECT_EQ(w.store.Flushes(), 1u);
  }
  w.queue.SetAccepting(true);  // four keyed requests wait for the bridge together
  std::vector<std::thread> clients;
  for (int i = 0; i < 4; ++i)
    clients.emplace_back([&w, &sale, i] { EXPECT_EQ(w.Post(sale, "k" + std::to_string(i)).code, 200); });
  while (w.queue.Waiting() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(w.store.Flushes(), 1u);  // nothing written while they wait
  {
    BridgeThread bridge(w.queue);
    for (auto& t : clients) t.join();
  }
  EXPECT_EQ(w.store.Flushes(), 5u);
  EXPECT_EQ(w.calls, 5);
}

TEST(HttpApi, AStartSweepRemovesInterruptedWritesAndACutLine) {
  kelunord::testing::TempDir dir;
  const auto keys = dir.path() / "keys";
  std::filesystem::create_directories(keys);
  std::ofstream(keys / "keys.log.tmp") << "{\"key\": \"x";  // a rewrite that never finished
  // A start that was flushed, and one cut short: that one was never flushed,
  // so its call was never made.
  std::ofstream(keys / "keys.log", std::ios::binary)
      << R"({"key":"caiu","body":"b","created":)" << std::time(nullptr) << R"(,"state":"started"})" << "\n"
      << R"({"key":"cortada","body":"b","crea)";
  // A key of the earlier one-file-per-key store joins the log.
  std::ofstream(keys / (settings::Sha256Hex("antiga") + ".json"))
      << R"({"key":"antiga","body":"b","created":)" << std::time(nullptr) << R"(,"state":"started"})";
  IdempotencyStore store(keys);
  EXPECT_EQ(StoreFiles(keys), std::vector<std::string>{"keys.log"});
  EXPECT_EQ(store.Lookup("caiu", "b").state, IdempotencyStore::State::Unknown);  // the call may have run
  EXPECT_EQ(store.Lookup("antiga", "b").state, IdempotencyStore::State::Unknown);
  EXPECT_EQ(store.Lookup("cortada", "b").state, IdempotencyStore::State::Fresh);
  EXPECT_EQ(store.Size(), 3u);
}

// The log keeps zeros ahead of its end, so that a flush need not commit the
// file's length. After a crash a block of them may lie before a line that
// reached the disk without the lines before it (a block of the page cache
// written back before a crash): nothing from there on was ever flushed, so
// no call was made for it.
TEST(HttpApi, TheLogEndsAtItsFirstZeroByte) {
  kelunord::testing::TempDir dir;
  const auto keys = dir.path() / "keys";
  std::filesystem::create_directories(keys);
  const std::string started = R"(,"body":"b","created":)" + std::to_string(std::time(nullptr)) + R"(,"state":"started"})";
  std::ofstream(keys / "keys.log", std::ios::binary)
      << R"({"key":"caiu")" << started << "\n"
      << std::string(4096, '\0') << R"(,"code":200,"reply":"{}"})" << "\n"  // a line's tail, its head never written
      << R"({"key":"fantasma")" << started << "\n"
      << std::string(4096, '\0');
  {
    IdempotencyStore store(keys);
    EXPECT_EQ(store.Lookup("caiu", "b").state, IdempotencyStore::State::Unknown);
    EXPECT_EQ(store.Lookup("fantasma", "b").state, IdempotencyStore::State::Fresh);
    store.MarkStarted("fantasma", "b", 45);
    store.MakeDurable("fantasma");
  }
  // Written over the zeros, in the room the log keeps: read back after a restart.
  EXPECT_NE(kelunord::testing::ReadFile(keys / "keys.log").find('\0'), std::string::npos);
  IdempotencyStore restarted(keys);
  EXPECT_EQ(restarted.Lookup("fantasma", "b").state, IdempotencyStore::State::Unknown);
  EXPECT_EQ(restarted.Size(), 2u);
}

#ifndef _WIN32
TEST(HttpApi, AFullDiskRefusesAKeyedRequestAndLeavesNoTemporaryNorPathBehind) {
  kelunord::testing::SmallTmpfs disk(64 * 1024);
  if (!disk.Unavailable().empty()) GTEST_SKIP() << disk.Unavailable();
  const std::filesystem::path keys = disk.path() / "keys";
  World w({}, {}, keys);
  BridgeThread bridge(w.queue);
  const std::string sale = R"({"number": 45})";
  auto noTemporary = [&] {
    for (const auto& name : StoreFiles(keys)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  };

  disk.Fill();  // no room for the key's start record: the request does not run
  ApiResponse r = w.Post(sale, "k1");
  EXPECT_EQ(r.code, 500);
  EXPECT_NE(r.body.find("disco cheio"), std::string::npos) << r.body;
  EXPECT_EQ(r.body.find(disk.path().string()), std::string::npos) << r.body;
  EXPECT_EQ(w.calls, 0);
  noTemporary();
  disk.Free();
  EXPECT_EQ(w.Post(sale, "k1").code, 200);  // nothing ran: the key is free for the retry
  EXPECT_EQ(w.calls, 1);

  // The disk fills during the call: the answer still goes out, a retry gets
  // it while the program runs, and after a restart the outcome is unknown.
  w.during = [&] { disk.Fill(); };
  w.returnLine.assign(8192, 'r');  // a reply line that needs more room than the log's last page leaves
  ApiResponse answer = w.Post(sale, "k2");
  EXPECT_EQ(answer.code, 200);
  w.during = nullptr;
  EXPECT_EQ(w.Post(sale, "k2").body, answer.body);
  noTemporary();
  IdempotencyStore restarted(keys);
  EXPECT_EQ(restarted.Lookup("k2", settings::Sha256Hex(sale)).state, IdempotencyStore::State::Unknown);
  noTemporary();
  disk.Free();
  EXPECT_EQ(w.calls, 2);
}
#endif

TEST(HttpApi, KeysAreLookedUpAnsweredAndSettledByAPersonWithTheToken) {
  const std::string sale = R"({"number": 45})";
  // Two keys whose first request died in the call, as a restart finds them.
  kelunord::testing::TempDir keys;
  {
    std::ofstream log(keys.path() / "keys.log", std::ios::binary);
    for (const char* key : {"caiu-1", "caiu-2"})
      log << json{{"key", key}, {"body", settings::Sha256Hex(sale)}, {"number", 45},
                  {"created", std::time(nullptr)}, {"state", "started"}}
                 .dump()
          << "\n";
  }
  settings::HttpSettings s;
  s.HttpTokenDigest = settings::TokenDigest("s3cret");
  World w(s, {}, keys.path());
  BridgeThread bridge(w.queue);
  auto call = [&](const std::string& method, const std::string& path, const std::string& body = "",
                  const std::string& token = "s3cret") {
    return w.api->Handle(Req(method, path, body, token.empty() ? "" : "Bearer " + token));
  };
  auto post = [&](const std::string& key) {
    ApiRequest r = Req("POST", "/v1/requests", sale, "Bearer s3cret");
    r.hasIdempotencyKey = true;
    r.idempotencyKey = key;
    return w.api->Handle(r);
  };
  auto state = [&](const std::string& key) {
    ApiResponse r = call("GET", "/v1/requests/" + key);
    EXPECT_EQ(r.code, 200) << r.body;
    return json::parse(r.body);
  };
  EXPECT_EQ(state("nunca")["state"], "unseen");
  EXPECT_EQ(call("GET", "/v1/requests/tab\tkey").code, 400);

  // While the first request runs: 409 for its retry, "running" for a lookup.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> inCall{false};
  w.during = [&] {
    inCall = true;
    released.wait();
  };
  std::thread first([&] { EXPECT_EQ(post("lenta").code, 200); });
  while (!inCall) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(post("lenta").code, 409);
  EXPECT_EQ(state("lenta")["state"], "running");
  release.set_value();
  first.join();
  w.during = nullptr;
  json done = state("lenta");
  EXPECT_EQ(done["state"], "done");
  EXPECT_EQ(done["answer"]["function"], "Kelunord_FI_LeituraX");
  EXPECT_EQ(done["number"], 45);

  // An unknown outcome: its own status, not retried by common policies, and
  // a problem document that says what to do.
  ApiResponse unknown = post("caiu-1");
  EXPECT_EQ(unknown.code, 424);
  EXPECT_EQ(unknown.contentType.rfind("application/problem+json", 0), 0u);
  json problem = json::parse(unknown.body);
  EXPECT_EQ(problem["type"], "urn:kelunord:problem:outcome-unknown");
  EXPECT_EQ(problem["number"], 45);
  EXPECT_EQ(problem["key"], "caiu-1");
  EXPECT_TRUE(problem["taken"].is_string());
  EXPECT_EQ(state("caiu-1")["state"], "unknown");
  json status = json::parse(call("GET", "/v1/status").body);
  EXPECT_EQ(status["unknownKeys"].size(), 2u);
  EXPECT_EQ(status["keyLifetimeSeconds"], 24 * 3600);

  // Settling: the token always, a well-formed decision, an unknown key only.
  const std::string doneBody = R"j({"outcome": "done", "by": "João técnico (caixa 2)"})j";
  EXPECT_EQ(call("POST", "/v1/requests/caiu-1/settle", doneBody, "").code, 401);
  EXPECT_EQ(call("POST", "/v1/requests/caiu-1/settle", R"({"outcome": "talvez", "by": "Ana"})").code, 400);
  EXPECT_EQ(call("POST", "/v1/requests/caiu-1/settle", R"({"outcome": "done"})").code, 400);
  for (const char* by : {R"("")", R"("Ana\nBeto")", R"("Ana\u0085")"})  // empty, a line break, a C1 control
    EXPECT_EQ(call("POST", "/v1/requests/caiu-1/settle", std::string(R"({"outcome": "done", "by": )") + by + "}").code,
              400)
        << by;
  EXPECT_EQ(call("POST", "/v1/requests/nunca/settle", doneBody).code, 404);
  EXPECT_EQ(call("POST", "/v1/requests/lenta/settle", doneBody).code, 409);
  ApiResponse settled = call("POST", "/v1/requests/caiu-1/settle", doneBody);
  ASSERT_EQ(settled.code, 200) << settled.body;
  ApiResponse rebuilt = post("caiu-1");  // the settled answer, no driver call
  EXPECT_EQ(rebuilt.code, 200);
  EXPECT_EQ(json::parse(rebuilt.body)["settled"]["by"], "João técnico (caixa 2)");
  ASSERT_EQ(call("POST", "/v1/requests/caiu-2/settle", R"({"outcome": "not run", "by": "Ana"})").code, 200);
  EXPECT_EQ(post("caiu-2").code, 200);  // released: the retry runs once
  EXPECT_EQ(post("caiu-2").code, 200);
  EXPECT_EQ(w.calls, 2);
  EXPECT_EQ(json::parse(call("GET", "/v1/status").body)["unknownKeys"].size(), 0u);
  // Who and when, among the recent requests.
  EXPECT_NE(call("GET", "/v1/status").body.find("acerto manual: done por João técnico (caixa 2)"), std::string::npos);

  // A settlement is kept across a restart.
  IdempotencyStore restarted(keys.path());
  EXPECT_EQ(restarted.Lookup("caiu-1", settings::Sha256Hex(sale)).state, IdempotencyStore::State::Recorded);
}

// A retry of a key left unknown reads the printer's witnesses again: an X
// reading moves the document counter by one and leaves the receipt closed.
// A key log left by a crash during an X reading: the key "caiu" started, its
// witnesses read (document counter 10, no receipt open), no answer recorded.
void WriteCutOffReading(const std::filesystem::path& dir, const std::string& body) {
  std::ofstream log(dir / "keys.log", std::ios::binary);
  log << json{{"key", "caiu"},
              {"body", settings::Sha256Hex(body)},
              {"number", 45},
              {"created", std::time(nullptr)},
              {"state", "started"},
              {"witness", {{"coo", 10}, {"open", 0}}},
              {"call", 1}}
             .dump()
      << "\n";
}

// The printer's witnesses as the tests fake them: `read` gives what they
// read, the status line is 6,0,0, and activity lines go to `activity` when given.
WitnessHooks Witnesses(std::function<std::string(int32_t)> read, std::vector<std::string>* activity = nullptr) {
  return {std::move(read), [] { return std::string("6,0,0"); },
          [activity](const std::string& line) {
            if (activity) activity->push_back(line);
          }};
}
WitnessHooks Witnesses(const json& reading) {
  return Witnesses([reading](int32_t) { return reading.dump(); });
}

TEST(HttpApi, ARetryOfAnUnknownKeyIsSettledByThePrintersWitnesses) {
  const std::string reading = R"({"number": 45})";
  struct Row {
    json now;  // what the witnesses read at the retry
    int code;  // the retry's answer
    int calls;  // driver calls of the retry
    const char* settled;  // the settlement logged, or nullptr
  } rows[] = {
      {{{"coo", 11}, {"open", 0}}, 200, 0, "done"},
      {{{"coo", 10}, {"open", 0}}, 200, 1, "not run"},
      {{{"coo", 12}, {"open", 0}}, 424, 0, nullptr},  // two documents: someone else printed
      {{{"coo", 11}, {"open", 1}}, 424, 0, nullptr},
  };
  for (const Row& row : rows) {
    kelunord::testing::TempDir keys;
    WriteCutOffReading(keys.path(), reading);
    World w({}, {}, keys.path());
    std::vector<std::string> activity;
    w.api->SetWitnessHooks(Witnesses([&](int32_t) { return row.now.dump(); }, &activity));
    BridgeThread bridge(w.queue);
    ApiResponse r = w.Post(reading, "caiu");
    EXPECT_EQ(r.code, row.code) << row.now << r.body;
    EXPECT_EQ(w.calls, row.calls) << row.now;
    if (row.settled && std::string(row.settled) == "done") {
      json answer = json::parse(r.body);
      EXPECT_EQ(answer["settled"]["outcome"], "done");
      EXPECT_EQ(answer["settled"]["before"]["coo"], 10);
      EXPECT_EQ(answer["statusLine"], "6,0,0");
      EXPECT_EQ(answer["function"], "Kelunord_FI_LeituraX");
      EXPECT_TRUE(answer.contains("return_error"));
    }
    // Settlements go into the activity log and the request log with what was read.
    ASSERT_EQ(activity.size(), row.settled ? 1u : 0u) << row.now;
    if (row.settled) {
      EXPECT_NE(activity[0].find(row.settled), std::string::npos) << activity[0];
      EXPECT_NE(activity[0].find(row.now.dump()), std::string::npos) << activity[0];
      EXPECT_EQ(w.log.Recent().at(row.calls).function, activity[0]);
    }
  }
}

// Just after a restart the bridge may not run yet: a retry of an unknown key
// that the printer can settle is not run then, and settled once it runs.
TEST(HttpApi, ARetryBeforeTheBridgeRunsIsNotRunAndSettledOnceItRuns) {
  const std::string reading = R"({"number": 45})";
  kelunord::testing::TempDir keys;
  WriteCutOffReading(keys.path(), reading);
  World w({}, {}, keys.path());
  w.api->SetWitnessHooks(Witnesses(json{{"coo", 11}, {"open", 0}}));
  ApiResponse early = w.Post(reading, "caiu");
  EXPECT_EQ(early.code, 503) << early.body;
  BridgeThread bridge(w.queue);
  ApiResponse retry = w.Post(reading, "caiu");
  ASSERT_EQ(retry.code, 200) << retry.body;
  EXPECT_EQ(json::parse(retry.body)["settled"]["outcome"], "done");
  EXPECT_EQ(w.calls, 0);
}

// The witnesses read before a call judge it only while no other call reached
// the printer since: whatever comes between, the printer's change may be
// another's, and the key waits for a person, also after a restart.
TEST(HttpApi, AKeyIsJudgedByItsWitnessesOnlyWhileItsCallIsTheLatest) {
  const std::string reading = R"({"number": 45})";
  const json moved = {{"coo", 11}, {"open", 0}};  // what the key's own call would have left
  struct Row {
    const char* name;
    std::function<void(World&)> between;
  } rows[] = {
      {"a file client's call", [](World& w) { w.store.BeforePrinterCall(); }},
      {"another key's call",
       [](World& w) { EXPECT_EQ(w.Post(R"({"number": 9})", "cancela").code, 200); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    kelunord::testing::TempDir keys;
    WriteCutOffReading(keys.path(), reading);
    {
      World w({}, {}, keys.path());
      bool printerReads = false;  // unreadable at first: the retry finds the outcome unknown
      w.api->SetWitnessHooks(Witnesses([&](int32_t) {
        if (!printerReads) throw std::runtime_error("impressora desligada");
        return moved.dump();
      }));
      BridgeThread bridge(w.queue);
      EXPECT_EQ(w.Post(reading, "caiu").code, 424);
      row.between(w);
      printerReads = true;
      EXPECT_EQ(w.Post(reading, "caiu").code, 424);
      const json state = json::parse(w.api->Handle(Req("GET", "/v1/requests/caiu")).body);
      EXPECT_EQ(state["state"], "unknown");
      EXPECT_EQ(state["settling"], false);
    }
    // A restart keeps the order: the key is still not judged.
    World again({}, {}, keys.path());
    again.api->SetWitnessHooks(Witnesses(moved));
    again.api->SettleUnknownKeys();
    BridgeThread bridge(again.queue);
    EXPECT_EQ(again.Post(reading, "caiu").code, 424);
    EXPECT_EQ(again.calls, 0);
  }
}

// A lookup answers from the store at once; a key the printer may still tell
// is settled on the bridge's thread meanwhile.
TEST(HttpApi, ALookupNeverWaitsForTheBridge) {
  const std::string reading = R"({"number": 45})";
  kelunord::testing::TempDir keys;
  WriteCutOffReading(keys.path(), reading);
  World w({}, {}, keys.path());
  w.api->SetWitnessHooks(Witnesses(json{{"coo", 11}, {"open", 0}}));
  w.queue.SetAccepting(true);  // a busy bridge: nothing runs the queue yet
  json state = json::parse(w.api->Handle(Req("GET", "/v1/requests/caiu")).body);
  EXPECT_EQ(state["state"], "unknown");
  EXPECT_EQ(state["settling"], true);
  EXPECT_EQ(w.queue.Waiting(), 1u);
  BridgeThread bridge(w.queue);
  for (int i = 0; i < 5000 && w.store.Inspect("caiu").phase != IdempotencyStore::KeyState::Phase::Done; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  state = json::parse(w.api->Handle(Req("GET", "/v1/requests/caiu")).body);
  EXPECT_EQ(state["state"], "done") << state;
}

// A keyed call of a witnessed command has its witnesses on the disk with its
// start, read before the driver is called; an unwitnessed one has none.
TEST(HttpApi, TheWitnessesAreReadBeforeTheCallAndKeptWithTheKey) {
  World w;
  std::vector<std::string> order;
  w.api->SetWitnessHooks(Witnesses([&](int32_t number) {
    order.push_back("read " + std::to_string(number));
    return json{{"coo", 7}, {"open", 0}}.dump();
  }));
  w.during = [&] { order.push_back("call"); };
  BridgeThread bridge(w.queue);
  EXPECT_EQ(w.Post(R"({"number": 45})", "x").code, 200);
  EXPECT_EQ(w.Post(R"({"number": 7, "params": ["a"]})", "d").code, 200);
  EXPECT_EQ(order, (std::vector<std::string>{"read 45", "call", "call"}));
  std::ifstream in(w.dir.path() / "keys" / "keys.log");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(json::parse(first)["witness"], (json{{"coo", 7}, {"open", 0}})) << first;
}

TEST(HttpApi, SettlingNeedsATokenEvenOnLoopback) {
  World w;  // no token set
  EXPECT_EQ(w.api->Handle(Req("POST", "/v1/requests/k/settle", R"({"outcome": "done", "by": "Ana"})")).code, 403);
}

TEST(HttpApi, AStoppedBridgeOrAFullQueueAnswers503AndForgetsTheKey) {
  World w;
  EXPECT_EQ(w.Post(R"({"number": 45})", "k1").code, 503);  // never started
  w.queue.SetAccepting(true);
  std::vector<std::thread> waiting;
  std::atomic<int> stopped{0};
  for (size_t i = 0; i < kQueueCapacity; ++i)
    waiting.emplace_back([&] { stopped += w.Post(R"({"number": 45})").code == 503; });
  while (w.queue.Waiting() < kQueueCapacity) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ApiResponse full = w.Post(R"({"number": 45})");
  EXPECT_EQ(full.code, 503);
  EXPECT_NE(full.body.find("fila cheia"), std::string::npos);
  w.queue.SetAccepting(false);  // Stop: the waiting requests are answered, none ran
  for (auto& t : waiting) t.join();
  EXPECT_EQ(stopped, static_cast<int>(kQueueCapacity));
  EXPECT_EQ(w.calls, 0);
  BridgeThread bridge(w.queue);
  EXPECT_EQ(w.Post(R"({"number": 45})", "k1").code, 200);  // the refused key was never recorded
}

TEST(HttpApi, EveryDescribedEndpointIsServedAndTheMetricsCount) {
  World w;
  bridge::BridgeMetrics metrics;
  w.api->SetMetrics(&metrics);
  w.metrics = &metrics;
  w.api->EnableLiveFeed();
  BridgeThread bridge(w.queue);
  const ApiResponse doc = w.api->Handle(Req("GET", "/v1/openapi.json"));
  ASSERT_EQ(doc.code, 200);
  const json described = json::parse(doc.body);
  EXPECT_EQ(described["openapi"], "3.1.0");
  for (const auto& [path, item] : described["paths"].items()) {
    // The receipts' routes are another room's, served with a printer behind
    // them: their answers are checked against this description end to end.
    if (path.rfind("/v1/receipts", 0) == 0) continue;
    for (const auto& [method, operation] : item.items()) {
      SCOPED_TRACE(method + " " + path);
      std::string upper = method;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const ApiResponse r = w.api->Handle(Req(upper, path, R"({"number": 45})"));
      EXPECT_TRUE(operation["responses"].contains(std::to_string(r.code))) << r.code << " " << r.body;
    }
  }
  EXPECT_EQ(w.api->Handle(Req("GET", "/v1/nothing")).code, 404);

  w.Post("not json");
  const ApiResponse m = w.api->Handle(Req("GET", "/metrics"));
  ASSERT_EQ(m.code, 200);
  EXPECT_EQ(m.contentType, kMetricsContentType);
  EXPECT_NE(m.body.find("kelunord_requests_total{transport=\"http\",result=\"ok\"} 1\n"), std::string::npos) << m.body;
  EXPECT_NE(m.body.find("kelunord_http_refusals_total{reason=\"bad_request\"} 1\n"), std::string::npos);
  EXPECT_NE(m.body.find("kelunord_http_refusals_total{reason=\"not_found\"} 1\n"), std::string::npos);
}

TEST(HttpSettings, LoopbackAndToken) {
  for (const char* a : {"127.0.0.1", "127.1.2.3", "::1", "localhost"}) EXPECT_TRUE(settings::IsLoopbackAddress(a)) << a;
  for (const char* a : {"0.0.0.0", "192.168.0.10", "127.0.0.256", "127.0.0", "127.0.0.1.5", "::", "1270.0.0.1"})
    EXPECT_FALSE(settings::IsLoopbackAddress(a)) << a;
  settings::HttpSettings s;
  s.HttpPort = 8080;
  s.HttpBind = "0.0.0.0";
  EXPECT_NE(settings::HttpRefusal(s).find("0.0.0.0"), std::string::npos);
  s.HttpTokenDigest = settings::TokenDigest("t");
  EXPECT_EQ(settings::HttpRefusal(s), "");
  EXPECT_EQ(settings::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(settings::ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(settings::ConstantTimeEquals("abc", "abd"));
  EXPECT_FALSE(settings::ConstantTimeEquals("abc", "ab"));
}

}  // namespace
}  // namespace kelunord::http

namespace kelunord::http {
namespace {

TEST(HostCheck, OnlyLoopbackTheBindAddressAndTheConfiguredNames) {
  settings::HttpSettings s;
  s.HttpBind = "192.168.0.7";
  s.HttpHosts = "caixa.loja, PDV.Loja:8080";
  const HostCheck check(s);
  const struct {
    const char* host;
    bool allowed;
  } rows[] = {
      {"localhost", true},         {"LocalHost:8080", true},     {"localhost.", true},
      {"127.0.0.1", true},         {"127.255.0.9:1", true},      {"[::1]", true},
      {"[::1]:8080", true},        {"192.168.0.7:8080", true},   {"caixa.loja", true},
      {"CAIXA.LOJA:80", true},     {"pdv.loja", true},           {"", false},
      {"evil.example", false},     {"localhost.evil", false},    {"127.0.0.1.evil.example", false},
      {"caixa.loja.evil", false},  {"127.0.0.256", false},       {"::1", false},
      {"[::1", false},             {"localhost:", false},        {"localhost:80x", false},
      {"localhost:123456", false}, {"local host", false},        {"caixa.loja\xF4", false},
      {"192.168.0.8", false},      {"[::2]:80", false},          {"localhost:80:80", false},
      // The port: a number that exists, in digits alone.
      {"127.0.0.1:65535", true},   {"localhost:0", true},        {"[::1]:08080", true},
      {"127.0.0.1:99999", false},  {"127.0.0.1:65536", false},   {"[::1]:70000", false},
      {"[::1]:", false},           {"localhost:+80", false},     {"localhost: 80", false},
      {"localhost:0x50", false},   {"localhost:-1", false},      {"caixa.loja:8o", false},
  };
  for (const auto& row : rows) EXPECT_EQ(check.Allowed(row.host), row.allowed) << row.host;
  // A wildcard bind address is no name of ours.
  s.HttpBind = "0.0.0.0";
  EXPECT_FALSE(HostCheck(s).Allowed("0.0.0.0"));
}

TEST(RequestTarget, ThePathIsDecodedAndTheQueryDropped) {
  EXPECT_EQ(TargetPath("/v1/status?x=%20"), "/v1/status");
  EXPECT_EQ(TargetPath("/a%20b%2fc"), "/a b/c");
  EXPECT_EQ(TargetPath("/%F4"), "/\xF4");
  EXPECT_EQ(TargetPath("/%4"), "/%4");
  EXPECT_EQ(TargetPath("/%zz%"), "/%zz%");
}

}  // namespace
}  // namespace kelunord::http
