#include "http/listener/http_server.h"

#include "http/listener/connection.h"
#include "http/listener/server_core.h"

namespace kelunord::http {
namespace listener {

using error_code = boost::system::error_code;

bool IsLoopback(const asio::ip::address& a) {
  if (a.is_loopback()) return true;
  return a.is_v6() && a.to_v6().is_v4_mapped() &&
         asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()).is_loopback();
}

void Core::Accept() {
  acceptor.async_accept([this](const error_code& ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors, say: a moment's pause rather than a busy loop.
      acceptPause.expires_after(std::chrono::milliseconds(100));
      acceptPause.async_wait([this](const error_code& e) {
        if (!e) Accept();
      });
      return;
    }
    Admit(std::move(socket));
    Accept();
  });
}

void Core::Admit(tcp::socket socket) {
  error_code ec;
  const asio::ip::address peer = socket.remote_endpoint(ec).address();
  if (ec) return;
  // Clients on loopback all share one address: they are bounded only in all.
  if (!IsLoopback(peer)) {
    auto it = perClient.find(peer);
    if (it != perClient.end() && it->second >= kMaxConnectionsPerClient) {
      ++refusals.clientAtCap;
      return;
    }
  }
  if (connections.size() >= kMaxConnections) {
    // The connection that has waited longest without a request being served
    // makes room; a newcomer is refused only when every one is being served.
    Connection* oldest = nullptr;
    for (Connection* c : connections)
      if (c->Waiting()) {
        oldest = c;
        break;
      }
    if (!oldest) {
      ++refusals.full;
      return;
    }
    ++refusals.evicted;
    oldest->Close();
  }
  socket.set_option(tcp::no_delay(true), ec);
  std::make_shared<Connection>(*this, std::move(socket), peer)->Start();
}

}  // namespace listener

using namespace listener;
using error_code = boost::system::error_code;

struct HttpServer::Impl : Core {
  using Core::Core;
};

HttpServer::HttpServer(Api& api, const settings::HttpSettings& settings)
    : impl_(std::make_unique<Impl>(api, settings)) {
  Core& core = *impl_;
  error_code ec;
  tcp::resolver resolver(core.io);
  const auto found = resolver.resolve(settings.HttpBind, std::to_string(settings.HttpPort),
                                      tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) throw ListenError(settings, ListenCause::NoSuchAddress);
  const tcp::endpoint endpoint = found.begin()->endpoint();
  core.acceptor.open(endpoint.protocol(), ec);
#ifndef _WIN32
  // A restarted monitor takes its port back at once (on Windows the same
  // option would let another program take a port in use).
  if (!ec) core.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
  if (!ec) core.acceptor.bind(endpoint, ec);
  if (!ec) core.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec == asio::error::address_in_use) throw ListenError(settings, ListenCause::InUse);
  if (ec == asio::error::access_denied) throw ListenError(settings, ListenCause::NotAllowed);
  if (ec == boost::system::errc::address_not_available) throw ListenError(settings, ListenCause::NoSuchAddress);
  if (ec) throw ListenError(settings, ListenCause::Other);
  core.Accept();
  core.thread = std::thread([&core] { core.io.run(); });
}

HttpServer::~HttpServer() {
  Core& core = *impl_;
  core.waker->Forget();
  core.io.stop();
  if (core.thread.joinable()) core.thread.join();
  // Now, not with the I/O context: its end would close streams gracefully.
  for (Connection* c : core.connections) c->Close();
  // Workers still in a request finish it; their replies go nowhere.
  core.bridgeWorkers.join();
  core.otherWorkers.join();
}

const RefusalCounters& HttpServer::Refusals() const { return impl_->refusals; }

}  // namespace kelunord::http
