// What a technician reads from the HTTP side: why the printer does not
// answer, a forgotten token says how to set a new one, and a refused origin
// is named in the activity log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/status_table.h"
#include "http/api/api.h"
#include "http/pages/live_status.h"
#include "settings/http_settings.h"
#include "settings/token_digest.h"
#include "temp_dir.h"

namespace kelunord::http {
namespace {

struct Refusals {
  Refusals() {
    settings.HttpTokenDigest = settings::TokenDigest("s3cret");
    settings.HttpOrigins = "https://pdv.example";
    api = std::make_unique<Api>(settings, queue, store, log, [](const BridgeRequest&) { return BridgeOutcome{}; });
    WitnessHooks hooks;
    hooks.log = [this](const std::string& line) { logged.push_back(line); };
    api->SetWitnessHooks(hooks);
  }
  ApiResponse Handle(std::string method, std::string path, std::string authorization = "", std::string origin = "") {
    ApiRequest r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.authorization = std::move(authorization);
    r.origin = std::move(origin);
    r.host = "127.0.0.1:8080";
    return api->Handle(r);
  }

  kelunord::testing::TempDir dir;
  RequestQueue queue;
  IdempotencyStore store{dir.path() / "keys"};
  RequestLog log;
  settings::HttpSettings settings;
  std::unique_ptr<Api> api;
  std::vector<std::string> logged;
};

TEST(HttpWords, AMissingOrWrongTokenSaysHowToSetANewOne) {
  Refusals w;
  const struct {
    const char* what;
    ApiResponse response;
  } rows[] = {
      {"no token", w.Handle("GET", "/v1/status")},
      {"wrong token", w.Handle("GET", "/v1/status", "Bearer errado")},
      {"the sign-in page", w.Handle("GET", "/")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.response.code, 401);
    EXPECT_NE(row.response.body.find("kelunord-monitor --set HttpToken="), std::string::npos) << row.response.body;
    EXPECT_NE(row.response.body.find("reinicie o monitor"), std::string::npos) << row.response.body;
  }
  // The API's own words stay first, for programs that show them.
  const std::string error = nlohmann::json::parse(rows[0].response.body)["error"];
  EXPECT_EQ(error.rfind("autorização ausente ou inválida", 0), 0u) << error;
}

TEST(HttpWords, ARefusedOriginIsNamedInTheActivityLog) {
  Refusals w;
  EXPECT_EQ(w.Handle("GET", "/v1/status", "Bearer s3cret", "https://pdv.example").code, 200);
  EXPECT_TRUE(w.logged.empty());  // an allowed origin is not a refusal
  EXPECT_EQ(w.Handle("POST", "/v1/requests", "Bearer s3cret", "https://outra.example").code, 403);
  ASSERT_EQ(w.logged.size(), 1u);
  EXPECT_NE(w.logged[0].find("https://outra.example"), std::string::npos) << w.logged[0];
  EXPECT_NE(w.logged[0].find("HttpOrigins"), std::string::npos) << w.logged[0];
}

// The live page's printer line: why it does not answer, from the driver's
// result; a printer that answered with an error still answers.
TEST(HttpWords, ThePrinterLineSaysWhyItDoesNotAnswer) {
  const struct {
    int32_t result;
    bool answering;
    const char* said;
  } rows[] = {
      {-6, false, "impressora desligada ou cabo solto"},
      {-5, false, "a porta da impressora não abre"},
      {0, false, "não responde (código 0)"},
      {1, true, "responde"},
      {-2, true, "responde"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.result);
    LiveFacts facts;
    bridge::MetricsSnapshot m;
    m.resultKnown = true;
    m.lastResult = row.result;
    m.statusKnown = true;
    m.status = {6, 0, 0, 0};
    m.statusCount = 3;
    facts.metrics = m;
    const nlohmann::json printer = nlohmann::json::parse(LiveJson(facts))["printer"];
    EXPECT_EQ(printer["answering"], row.answering);
    EXPECT_EQ(printer["said"], row.said);
  }
}

}  // namespace
}  // namespace kelunord::http
