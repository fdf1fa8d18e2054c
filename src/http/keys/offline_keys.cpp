/*
 * Puts a guard on the bridge's printer calls for as long as the object lives, and settles leftover
 * receipts, then keys, when a run starts.
 */
#include "http/keys/offline_keys.h"

#include <system_error>

#include "http/handoff/bridge_executor.h"
#include "http/handoff/printer_guard.h"

namespace kelunord::http {

OfflineKeys::OfflineKeys(bridge::CommandBridge& bridge, const std::filesystem::path& storeDir)
    : bridge_(bridge), store_(storeDir), settlement_(store_, BridgeWitnessHooks(bridge), nullptr), receipts_(bridge, storeDir) {
  GuardPrinterCalls(bridge_, receipts_.Settler(), store_);
}

OfflineKeys::~OfflineKeys() {
  // The body runs before members are destroyed, so the guard comes off while the store still
  // exists.
  UnguardPrinterCalls(bridge_);
}

void OfflineKeys::RunStateChanged(bool running) {
  if (running) receipts_.Settler().SettleAll();  // before the first job cycle
  if (running) settlement_.SettleAll();
}

std::unique_ptr<OfflineKeys> GuardKeysWhileOff(bridge::CommandBridge& bridge, const std::filesystem::path& storeDir) {
  std::error_code ec;
  // Either file is enough; a failed check counts as absent, since the ec overload does not throw.
  if (!std::filesystem::exists(storeDir / kKeyLogName, ec) &&
      !std::filesystem::exists(storeDir / receipts::kReceiptJournalName, ec))
    return nullptr;
  return std::make_unique<OfflineKeys>(bridge, storeDir);
}

}  // namespace kelunord::http
