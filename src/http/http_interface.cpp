#include "http/http_interface.h"

#include <cstdlib>

#include "http/handoff/bridge_executor.h"
#include "http/handoff/printer_guard.h"
#include "platform/paths.h"

namespace kelunord::http {

std::filesystem::path DefaultStoreDir() { return platform::MachineDataDir() / "http-keys"; }

namespace {

// A positive integer from the environment, or 0.
unsigned long PositiveFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  // strtoul by itself accepts leading blanks and a sign, and would wrap "-1" to a huge value.
  // Asking for a first digit from 1 to 9 rules that out, together with "0" and "007".
  if (!text || *text < '1' || *text > '9') return 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  // Trailing text spoils the whole value: "60s" gives 0, not 60.
  return *end == '\0' ? value : 0;
}

// The settings' refusal, before anything is opened or hung on the bridge.
bridge::CommandBridge& Permitted(const settings::HttpSettings& settings, bridge::CommandBridge& bridge) {
  if (std::string why = settings::HttpRefusal(settings); !why.empty()) throw HttpRefused(why);
  return bridge;
}

}  // namespace

StoreLimits StoreLimitsFromEnvironment() {
  StoreLimits limits;
  if (auto seconds = PositiveFromEnvironment("KELUNORD_HTTP_KEY_LIFETIME"))
    limits.lifetime = std::chrono::seconds(seconds);
  if (auto count = PositiveFromEnvironment("KELUNORD_HTTP_KEY_LIMIT")) limits.maxRecords = count;
  return limits;
}

HttpInterface::BridgeHooks::BridgeHooks(bridge::CommandBridge& bridge, RequestLog& log, ReceiptSettler& settler,
                                        IdempotencyStore& store)
    : bridge_(bridge) {
  // Every request the bridge runs, from a file or from here, once.
  bridge_.SetRequestObserver([&log](const bridge::RequestReport& r) { log.Add(r); });
  GuardPrinterCalls(bridge_, settler, store);
}

HttpInterface::BridgeHooks::~BridgeHooks() {
  bridge_.SetRequestObserver(nullptr);
  UnguardPrinterCalls(bridge_);
}

HttpInterface::HttpInterface(const settings::HttpSettings& settings, bridge::CommandBridge& bridge,
                             const std::string& watchDir, const std::filesystem::path& storeDir,
                             LiveFeed::Probe feedProbe)
    : bridge_(Permitted(settings, bridge)),
      watchDir_(watchDir),
      store_(storeDir, StoreLimitsFromEnvironment()),
      receipts_(settings, queue_, BridgeExecutor(bridge_), BridgeWitnessHooks(bridge_), storeDir,
                receipts::JournalLimits{store_.Lifetime().count(), store_.MaxRecords()}),
      hooks_(bridge_, log_, receipts_.Settler(), store_),
      api_(settings, queue_, store_, log_, BridgeExecutor(bridge_)) {
  api_.SetMetrics(&bridge_.Metrics());
  api_.SetWitnessHooks(BridgeWitnessHooks(bridge_));
  api_.SetRouteExtension([this](const ApiRequest& r) { return receipts_.Handle(r); },
                         [this] { return receipts_.MetricsText(); }, [this] { return receipts_.WaitingForPerson(); });
  api_.EnableLiveFeed(std::move(feedProbe));
  server_ = std::make_unique<HttpServer>(api_, settings);
  api_.SetListenerRefusals(&server_->Refusals());
}

// What waits is answered first, so that no worker waits for the bridge while
// the server joins them; then the members go in their order.
HttpInterface::~HttpInterface() { queue_.SetAccepting(false); }

void HttpInterface::RunStateChanged(bool running) {
  if (running) api_.SetWatchDir(watchDir_);
  queue_.SetAccepting(running);
  // Keys left unknown by a crash whose printer witnesses tell their outcome,
  // settled here on the bridge's thread: what was queued meanwhile runs after.
  if (running) receipts_.Settler().SettleAll();
  if (running) api_.SettleUnknownKeys();
  log_.Touch();  // the live page shows it at once
}

std::unique_ptr<HttpInterface> StartHttpInterface(const settings::HttpSettings& settings,
                                                  bridge::CommandBridge& bridge, const std::string& watchDir) {
  if (settings.HttpPort == 0) return nullptr;
  return std::make_unique<HttpInterface>(settings, bridge, watchDir);
}

}  // namespace kelunord::http
