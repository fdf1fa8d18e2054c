#include "http/keys/offline_keys.h"

#include <system_error>

#include "http/handoff/bridge_executor.h"

namespace kelunord::http {

OfflineKeys::OfflineKeys(bridge::CommandBridge& bridge, const std::filesystem::path& storeDir)
    : bridge_(bridge), store_(storeDir), settlement_(store_, BridgeWitnessHooks(bridge), nullptr), receipts_(bridge, storeDir) {
  bridge_.SetBeforeCall([this] {
    receipts_.Settler().BeforePrinterCall();
    store_.BeforePrinterCall();
  });
  bridge_.SetHoldFiles([this] { return receipts_.Settler().Pending(); });
}

OfflineKeys::~OfflineKeys() {
  bridge_.SetBeforeCall(nullptr);
  bridge_.SetHoldFiles(nullptr);
}

void OfflineKeys::RunStateChanged(bool running) {
  if (running) receipts_.Settler().SettleAll();  // before the first job cycle
  if (running) settlement_.SettleAll();
}

std::unique_ptr<OfflineKeys> GuardKeysWhileOff(bridge::CommandBridge& bridge, const std::filesystem::path& storeDir) {
  std::error_code ec;
  if (!std::filesystem::exists(storeDir / kKeyLogName, ec) &&
      !std::filesystem::exists(storeDir / receipts::kReceiptJournalName, ec))
    return nullptr;
  return std::make_unique<OfflineKeys>(bridge, storeDir);
}

}  // namespace kelunord::http
