#pragma once
// POST /v1/receipts, GET /v1/receipts/{key}, POST /v1/receipts/{key}/settle:
// whole receipts over HTTP, each one job on the bridge's thread, kept in the
// receipts' own journal beside the key store. Also the receipts' part of the
// start-up: an interrupted receipt is settled from the printer before the
// printer is given anything else.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "http/api/api.h"
#include "http/handoff/bridge_call.h"
#include "http/handoff/request_queue.h"
#include "receipts/receipt_journal.h"
#include "receipts/receipt_printer.h"
#include "settings/http_settings.h"

namespace kelunord::bridge {
class CommandBridge;
}

namespace kelunord::http {

// The printer as a receipt sees it: command-table rows through the bridge's
// own executor (so every call takes its place in the keys' order), the
// witnesses through the witness hooks.
class BridgeReceiptPrinter : public receipts::ReceiptPrinter {
 public:
  BridgeReceiptPrinter(Executor executor, WitnessHooks hooks) : executor_(std::move(executor)), hooks_(std::move(hooks)) {}
  receipts::PrinterAnswer Call(int32_t number, const std::vector<std::string>& params) override;
  receipts::DocumentWitnesses Witnesses() override;

 private:
  Executor executor_;
  WitnessHooks hooks_;
};

// The receipts' settlement, with or without the HTTP interface: on the
// bridge's thread at Start, and again after job cycles while a receipt waits
// for a printer that does not answer. Meanwhile every other call to the
// printer is refused.
class ReceiptSettler {
 public:
  ReceiptSettler(receipts::ReceiptJournal& journal, receipts::ReceiptPrinter& printer, WitnessHooks hooks)
      : journal_(journal), printer_(printer), hooks_(std::move(hooks)) {}

  // Settles every interrupted receipt it can; true when none is left.
  bool SettleAll();
  // After a job cycle: tries again, at most once a second, while one waits.
  void RetryPending();
  // Before any call to the printer: throws while a receipt waits for settlement
  // (unless the call is the receipts' own).
  void BeforePrinterCall() const;
  bool Pending() const { return pending_.load(); }
  // A receipt was left open by a printer that stopped answering.
  void MarkPending() { pending_ = true; }

  // The receipts' own calls pass BeforePrinterCall.
  struct OwnWork {
    explicit OwnWork(ReceiptSettler& s) : s_(s) { s_.ownWork_ = true; }
    ~OwnWork() { s_.ownWork_ = false; }
    ReceiptSettler& s_;
  };

  std::atomic<uint64_t> recovered{0};  // settled from the printer (done or released)
  std::atomic<uint64_t> cancelled{0};  // of those, left open and cancelled, or found cancelled

 private:
  receipts::ReceiptJournal& journal_;
  receipts::ReceiptPrinter& printer_;
  WitnessHooks hooks_;
  std::atomic<bool> pending_{false};
  bool ownWork_ = false;  // bridge's thread only
  std::chrono::steady_clock::time_point lastTry_{};
};

// The receipts' settlement while the HTTP interface is off.
class OfflineReceipts {
 public:
  OfflineReceipts(bridge::CommandBridge& bridge, const std::filesystem::path& storeDir);
  ReceiptSettler& Settler() { return settler_; }

 private:
  receipts::ReceiptJournal journal_;
  BridgeReceiptPrinter printer_;
  ReceiptSettler settler_;
};

class ReceiptsRoute {
 public:
  // The journal keeps answers within the same bounds as the keys of single requests.
  ReceiptsRoute(const settings::HttpSettings& settings, RequestQueue& queue, Executor executor, WitnessHooks hooks,
                const std::filesystem::path& storeDir, receipts::JournalLimits limits = {});

  // A receipts path's answer; nullopt for any other path.
  std::optional<ApiResponse> Handle(const ApiRequest& request);
  // More families for GET /metrics.
  std::string MetricsText() const;
  // The receipts a person must settle, for the status and the live page.
  std::vector<WaitingReceiptFact> WaitingForPerson() const;
  ReceiptSettler& Settler() { return settler_; }

 private:
  ApiResponse Post(const ApiRequest& request);
  ApiResponse State(const std::string& key);
  ApiResponse Settle(const std::string& key, const ApiRequest& request);

  const settings::HttpSettings settings_;
  RequestQueue& queue_;
  receipts::ReceiptJournal journal_;
  BridgeReceiptPrinter printer_;
  ReceiptSettler settler_;
  std::function<void(const std::string&)> log_;  // the activity log's
  std::atomic<uint64_t> printed_{0}, cancelledByRefusal_{0}, refused_{0}, notRun_{0}, leftOpen_{0};
};

}  // namespace kelunord::http
