// The HTTP interface's behaviour without a server: request checks, the
// token, CORS, idempotency and the queue to the bridge's thread, against a
// counting executor.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "bridge/command_table.h"
#include "http/api.h"
#include "http/metrics_page.h"
#include "http/idempotency_store.h"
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
      o.returnLines = {"L\xE1"};  // Windows-1252 á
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
  w.store.MarkStarted("caiu", settings::Sha256Hex(R"({"number": 45})"));
  IdempotencyStore restarted(w.dir.path() / "keys");
  EXPECT_EQ(restarted.Lookup("caiu", settings::Sha256Hex(R"({"number": 45})")).state,
            IdempotencyStore::State::Unknown);
  EXPECT_EQ(restarted.Lookup("venda-1", settings::Sha256Hex(R"({"number": 45})")).state,
            IdempotencyStore::State::Recorded);
  // Keys expire: a store with no lifetime left drops them.
  IdempotencyStore expired(w.dir.path() / "keys", {std::chrono::seconds(0)});
  EXPECT_EQ(expired.Lookup("caiu", "x").state, IdempotencyStore::State::Fresh);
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
  World w({}, {std::chrono::seconds(60), 3}, {}, [&] { return now.load(); });
  BridgeThread bridge(w.queue);
  const std::string sale = R"({"number": 45})";
  for (const char* key : {"a", "b", "c"}) ASSERT_EQ(w.Post(sale, key).code, 200) << key;
  ApiResponse full = w.Post(sale, "d");
  EXPECT_EQ(full.code, 503);
  EXPECT_NE(full.body.find("cheio"), std::string::npos) << full.body;
  EXPECT_EQ(w.Post(sale, "a").code, 200);  // a known key is still answered
  EXPECT_EQ(w.Post(sale).code, 200);       // and a request without a key runs
  EXPECT_EQ(w.calls, 4);
  EXPECT_EQ(StoreFiles(w.dir.path() / "keys").size(), 3u);

  now += 60;  // a, b and c expire
  EXPECT_EQ(w.Post(sale, "d").code, 200);
  EXPECT_EQ(StoreFiles(w.dir.path() / "keys"), std::vector<std::string>{settings::Sha256Hex("d") + ".json"});
  EXPECT_EQ(w.store.Size(), 1u);
  EXPECT_EQ(w.Post(sale, "a").code, 200);  // expired: a new request
  EXPECT_EQ(w.calls, 6);
}

TEST(HttpApi, AStartSweepRemovesInterruptedWritesAndKeepsDamagedRecords) {
  kelunord::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "keys");
  const std::string damaged = settings::Sha256Hex("torn") + ".json";
  for (const auto& name : {settings::Sha256Hex("x") + ".json.tmp", damaged}) {
    std::ofstream(dir.path() / "keys" / name) << "{\"key\": \"tor";
  }
  IdempotencyStore store(dir.path() / "keys");
  EXPECT_EQ(StoreFiles(dir.path() / "keys"), std::vector<std::string>{damaged});
  EXPECT_EQ(store.Lookup("torn", "x").state, IdempotencyStore::State::Unknown);  // the call may have run
  EXPECT_EQ(store.Size(), 1u);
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

  // The disk fills during the call: the answer still goes out, and a retry
  // finds the outcome unknown.
  w.during = [&] { disk.Fill(); };
  EXPECT_EQ(w.Post(sale, "k2").code, 200);
  w.during = nullptr;
  noTemporary();
  disk.Free();
  EXPECT_EQ(w.Post(sale, "k2").code, 409);
  EXPECT_EQ(w.calls, 2);
}
#endif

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
  BridgeThread bridge(w.queue);
  const ApiResponse doc = w.api->Handle(Req("GET", "/v1/openapi.json"));
  ASSERT_EQ(doc.code, 200);
  const json described = json::parse(doc.body);
  EXPECT_EQ(described["openapi"], "3.1.0");
  for (const auto& [path, item] : described["paths"].items()) {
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
