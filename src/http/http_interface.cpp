#include "http/http_interface.h"

#include <cstdlib>

#include "bridge/command_table.h"
#include "bridge/status_table.h"
#include "http/handoff/bridge_executor.h"
#include "platform/paths.h"

namespace kelunord::http {

std::filesystem::path DefaultStoreDir() {
  std::filesystem::path prefix = platform::PrefixDir();
  if (prefix.empty()) {
    const char* data = std::getenv("ProgramData");
    prefix = std::filesystem::path(data ? data : ".") / "Kelunord" / "VuvAvirer";
  }
  return prefix / "http-keys";
}

namespace {

// A positive integer from the environment, or 0.
unsigned long PositiveFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (!text || *text < '1' || *text > '9') return 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  return *end == '\0' ? value : 0;
}

}  // namespace

StoreLimits StoreLimitsFromEnvironment() {
  StoreLimits limits;
  if (auto seconds = PositiveFromEnvironment("KELUNORD_HTTP_KEY_LIFETIME"))
    limits.lifetime = std::chrono::seconds(seconds);
  if (auto count = PositiveFromEnvironment("KELUNORD_HTTP_KEY_LIMIT")) limits.maxRecords = count;
  return limits;
}

HttpInterface::HttpInterface(const settings::HttpSettings& settings, bridge::CommandBridge& bridge,
                             const std::string& watchDir, const std::filesystem::path& storeDir)
    : bridge_(bridge),
      watchDir_(watchDir),
      executor_(BridgeExecutor(bridge)),
      store_(storeDir, StoreLimitsFromEnvironment()),
      api_(settings, queue_, store_, log_, [this](const BridgeRequest& r) { return RunHttpRequest(r); }) {
  if (std::string why = settings::HttpRefusal(settings); !why.empty()) throw HttpRefused(why);
  // File requests are counted here; HTTP ones by the interface itself.
  bridge_.SetDispatchObserver([this](const bridge::DispatchRecord& d) {
    if (inHttpRequest_) return;
    const bridge::CommandRow* row = bridge::FindCommandRow(d.number);
    const bool refused = d.result == driver::kSuccess && d.status1 == bridge::kStatusRefused;
    log_.Add({std::chrono::system_clock::now(), d.legacy ? Source::Legacy : Source::File, d.number,
              row ? std::string(row->name) : std::string(), d.result, d.result == driver::kSuccess && !refused,
              d.ms, refused});
  });
  api_.SetMetrics(&bridge_.Metrics());
  api_.SetWitnessHooks(BridgeWitnessHooks(bridge_));
  receipts_ = std::make_unique<ReceiptsRoute>(settings, queue_, [this](const BridgeRequest& r) { return RunHttpRequest(r); },
                                              BridgeWitnessHooks(bridge_), storeDir);
  api_.SetRouteExtension([this](const ApiRequest& r) { return receipts_->Handle(r); },
                         [this] { return receipts_->MetricsText(); });
  // Every call to the printer takes its place in the keys' order; none goes
  // while an interrupted receipt waits to be settled.
  bridge_.SetBeforeCall([this] {
    receipts_->Settler().BeforePrinterCall();
    store_.BeforePrinterCall();
  });
  api_.EnableLiveFeed();
  server_ = std::make_unique<HttpServer>(api_, settings);
  api_.SetListenerRefusals(&server_->Refusals());
}

HttpInterface::~HttpInterface() {
  queue_.SetAccepting(false);
  server_.reset();
  bridge_.SetDispatchObserver(nullptr);
  bridge_.SetBeforeCall(nullptr);
}

BridgeOutcome HttpInterface::RunHttpRequest(const BridgeRequest& request) {
  inHttpRequest_ = true;
  try {
    BridgeOutcome outcome = executor_(request);
    inHttpRequest_ = false;
    return outcome;
  } catch (...) {
    inHttpRequest_ = false;
    throw;
  }
}

void HttpInterface::RunStateChanged(bool running) {
  if (running) api_.SetWatchDir(watchDir_);
  queue_.SetAccepting(running);
  // Keys left unknown by a crash whose printer witnesses tell their outcome,
  // settled here on the bridge's thread: what was queued meanwhile runs after.
  if (running) receipts_->Settler().SettleAll();
  if (running) api_.SettleUnknownKeys();
  log_.Touch();  // the live page shows it at once
}

std::unique_ptr<HttpInterface> StartHttpInterface(const settings::HttpSettings& settings,
                                                  bridge::CommandBridge& bridge, const std::string& watchDir) {
  if (settings.HttpPort == 0) return nullptr;
  return std::make_unique<HttpInterface>(settings, bridge, watchDir);
}

}  // namespace kelunord::http
