#pragma once
// What every call to the printer waits for while keys and receipts are kept:
// set on the bridge by the HTTP interface, or by the offline keys while HTTP
// is off.
#include "bridge/UnitComandos.h"
#include "http/api/receipts_route.h"
#include "http/keys/idempotency_store.h"

namespace kelunord::http {

// Every call to the printer takes its place in the keys' order; none goes
// while an interrupted receipt waits to be settled, and command files wait in
// the directory meanwhile, to be served after it.
inline void GuardPrinterCalls(bridge::CommandBridge& bridge, ReceiptSettler& settler, IdempotencyStore& store) {
  bridge.SetBeforeCall([&settler, &store] {
    settler.BeforePrinterCall();
    store.BeforePrinterCall();
  });
  bridge.SetHoldFiles([&settler] { return settler.Pending(); });
}

inline void UnguardPrinterCalls(bridge::CommandBridge& bridge) {
  bridge.SetBeforeCall(nullptr);
  bridge.SetHoldFiles(nullptr);
}

}  // namespace kelunord::http
