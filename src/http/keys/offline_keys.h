#pragma once
// The keys of an earlier run while the HTTP interface is off: calls to the
// printer still go into the key store's order, so that a key's baseline is
// never taken as its own after a file client used the printer; and at Start
// the keys the printer can still tell are settled as with the interface on.
#include <filesystem>
#include <memory>

#include "bridge/UnitComandos.h"
#include "bridge/run_control.h"
#include "http/keys/idempotency_store.h"
#include "http/api/key_settlement.h"
#include "http/api/receipts_route.h"

namespace kelunord::http {

class OfflineKeys : public bridge::CycleCompanion {
 public:
  // Opens the store in storeDir. Throws std::system_error when it cannot.
  OfflineKeys(bridge::CommandBridge& bridge, const std::filesystem::path& storeDir);
  ~OfflineKeys() override;

  void RunStateChanged(bool running) override;
  void AfterCycle() override { receipts_.Settler().RetryPending(); }

 private:
  bridge::CommandBridge& bridge_;
  IdempotencyStore store_;
  KeySettlement settlement_;
  OfflineReceipts receipts_;
};

// nullptr when no key or receipt was ever taken there (no key log, no receipts journal).
std::unique_ptr<OfflineKeys> GuardKeysWhileOff(bridge::CommandBridge& bridge, const std::filesystem::path& storeDir);

}  // namespace kelunord::http
