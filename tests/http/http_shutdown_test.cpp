// The end of the HTTP interface while its live feed builds an update: the
// build reads what the page shows (the receipts waiting for a person, the
// route extension, the keys, the log), so all of it must outlive the feed's
// thread. The feed's probe holds a build until the stop is asked, so the
// build runs on while the owner is being destroyed; a fault shows as a crash
// or, under AddressSanitizer, a use after free. An interface that cannot
// listen goes from its constructor, and must leave nothing of itself behind.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "bridge/UnitComandos.h"
#include "http/api/api.h"
#include "http/http_interface.h"
#include "recording_driver.h"
#include "temp_dir.h"

namespace kelunord::http {
namespace {

using kelunord::testing::RecordingDriver;
using kelunord::testing::TempDir;
using kelunord::testing::WriteFile;

// Holds the feed's first build until the feed is asked to stop.
class HeldBuild {
 public:
  LiveFeed::Probe Probe() {
    return [this](LiveFeed::ProbePoint point) {
      if (point == LiveFeed::ProbePoint::Stopping) {
        stopping_.set_value();
        return;
      }
      if (held_.exchange(true)) return;
      building_.set_value();
      stopped_.wait();
      released_ = true;
    };
  }
  void WaitUntilHeld() { building_.get_future().wait(); }
  // The held build went on only once the stop had been asked.
  bool ReleasedByTheStop() const { return released_; }

 private:
  std::atomic<bool> held_{false};
  std::atomic<bool> released_{false};
  std::promise<void> building_;
  std::promise<void> stopping_;
  std::shared_future<void> stopped_ = stopping_.get_future().share();
};

TEST(HttpShutdown, AStopWhileTheFeedBuildsKeepsTheReceiptsUntilTheFeedEnds) {
  TempDir dir;
  RecordingDriver drv;
  bridge::CommandBridge bridge(drv.Api(), bridge::ActivityLog((dir.path() / "monitor.log").string()));
  const std::string watchDir = dir.str();
  const settings::HttpSettings settings;  // port 0 on loopback: any free one
  HeldBuild held;
  auto http = std::make_unique<HttpInterface>(settings, bridge, watchDir, dir.path() / "keys", held.Probe());
  held.WaitUntilHeld();
  http->RunStateChanged(false);  // as a host stops: the page is told at once
  http.reset();
  EXPECT_TRUE(held.ReleasedByTheStop());
}

TEST(HttpShutdown, AStopWhileTheFeedBuildsKeepsTheApisRouteExtensionUntilTheFeedEnds) {
  TempDir dir;
  RequestQueue queue;
  IdempotencyStore store(dir.path() / "keys");
  RequestLog log;
  const settings::HttpSettings settings;
  HeldBuild held;
  auto api = std::make_unique<Api>(settings, queue, store, log, [](const BridgeRequest&) { return BridgeOutcome{}; });
  // The extension's own state lives on the heap and only in the extension:
  // a call after it went reads freed memory.
  std::atomic<int> asked{0};
  auto state = std::make_shared<std::vector<WaitingReceiptFact>>();
  api->SetRouteExtension([](const ApiRequest&) { return std::optional<ApiResponse>(); },
                         [] { return std::string(); },
                         [state = std::move(state), &asked] {
                           ++asked;
                           return *state;
                         });
  api->EnableLiveFeed(held.Probe());
  held.WaitUntilHeld();
  api.reset();
  EXPECT_TRUE(held.ReleasedByTheStop());
  EXPECT_GT(asked, 0);  // the held update was built, with the extension still there
}

// The window goes on without an interface that cannot listen, and serves
// command files through the same bridge: the interface's hooks there (the
// request observer, the printer guard) must go with it.
TEST(HttpShutdown, AnInterfaceThatCannotListenLeavesNothingOnTheBridge) {
  TempDir dir;
  RecordingDriver drv;
  bridge::CommandBridge bridge(drv.Api(), bridge::ActivityLog((dir.path() / "monitor.log").string()));
  const std::string watchDir = dir.str();
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  settings::HttpSettings settings;
  settings.HttpPort = taken.local_endpoint().port();
  EXPECT_THROW(HttpInterface(settings, bridge, watchDir, dir.path() / "keys"), ListenError);

  WriteFile(dir.path() / "Zarovi32.cmd", "45|");
  bridge.ProcessCommandFiles(watchDir);
  EXPECT_EQ(drv.CommandCalls(), std::vector<std::string>{"Kelunord_FI_LeituraX()"});
}

}  // namespace
}  // namespace kelunord::http
