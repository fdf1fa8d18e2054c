#include "app/program_deps.h"

#include <utility>

#include "driver/driver_ini.h"
#include "http/http_interface.h"
#include "http/keys/offline_keys.h"
#include "settings/settings_store.h"

namespace kelunord::app {
namespace {

class InterfaceHost final : public op::HttpHost {
 public:
  explicit InterfaceHost(std::unique_ptr<http::HttpInterface> http) : http_(std::move(http)) {}
  void RunStateChanged(bool running) override { http_->RunStateChanged(running); }
  void AfterCycle() override { http_->AfterCycle(); }
  intptr_t WaitHandle() override { return http_->Queue().WaitHandle(); }
  void RunOne() override { http_->Queue().RunPending(1); }

 private:
  std::unique_ptr<http::HttpInterface> http_;
};

// HTTP off: only the keys of an earlier run, which wait on nothing.
class OfflineHost final : public op::HttpHost {
 public:
  explicit OfflineHost(std::unique_ptr<http::OfflineKeys> keys) : keys_(std::move(keys)) {}
  void RunStateChanged(bool running) override { keys_->RunStateChanged(running); }
  void AfterCycle() override {}
  // There is no queue here, so there is no handle to wait on and RunOne has nothing to run.
  intptr_t WaitHandle() override { return -1; }
  void RunOne() override {}

 private:
  std::unique_ptr<http::OfflineKeys> keys_;
};

}  // namespace

op::HttpStart HttpStartFrom(std::function<settings::HttpSettings()> load) {
  // The settings are loaded inside the lambda, so each start reads them afresh. A null result
  // means that neither the interface nor a key guard came up.
  return [load = std::move(load)](bridge::CommandBridge& bridge,
                                  const std::string& watchDir) -> std::unique_ptr<op::HttpHost> {
    auto http = http::StartHttpInterface(load(), bridge, watchDir);
    if (http) return std::make_unique<InterfaceHost>(std::move(http));
    auto keys = http::GuardKeysWhileOff(bridge, http::DefaultStoreDir());
    if (!keys) return nullptr;
    return std::make_unique<OfflineHost>(std::move(keys));
  };
}

op::OperatorDeps ProgramDeps(const driver::DriverApi& api) {
  op::OperatorDeps deps;
  deps.api = &api;
  deps.settings.load = &settings::LoadServingSettings;
  deps.settings.applyConfirmed = &settings::ApplyConfirmedSettings;
  deps.ini.write = &driver::WriteDriverIni;
  deps.ini.writeStartupKeys = &driver::WriteStartupDriverKeys;
  deps.ini.writeClosingKeys = &driver::WriteClosingDriverKeys;
  deps.startHttp = HttpStartFrom(&settings::LoadHttpSettings);
  return deps;
}

}  // namespace kelunord::app
