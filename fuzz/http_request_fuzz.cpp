// The HTTP interface on any request bytes: the reader stops at its limits
// with an error, never more; a complete request goes through the Host check
// and the Api (the bridge stopped, so nothing waits), which answers every one
// with a code and, for JSON, a body that parses, whatever bytes it quotes.
#include <unistd.h>

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

#include "http/api/api.h"
#include "http/listener/host_check.h"
#include "http/listener/request_reader.h"

namespace {

using namespace kelunord::http;

kelunord::settings::HttpSettings Settings() {
  kelunord::settings::HttpSettings s;
  s.HttpOrigins = "http://pdv.loja";
  s.HttpHosts = "caixa.loja";
  return s;
}

struct Fixture {
  Fixture()
      : settings(Settings()),
        dir(std::filesystem::temp_directory_path() / ("http-fuzz-" + std::to_string(::getpid()))),
        store(dir),
        api(settings, queue, store, log, [](const BridgeRequest&) -> BridgeOutcome { std::abort(); }),
        hosts(settings) {}
  ~Fixture() { std::filesystem::remove_all(dir); }
  kelunord::settings::HttpSettings settings;
  std::filesystem::path dir;
  RequestQueue queue;  // not accepting: a post is answered 503 at once
  IdempotencyStore store;
  RequestLog log;
  Api api;
  HostCheck hosts;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture f;
  RequestReader reader;
  boost::beast::error_code ec;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  // In pieces of up to 7 bytes, as a slow client sends.
  std::string buffered;
  while (!rest.empty() && !reader.is_done()) {
    const size_t piece = std::min<size_t>(rest.size(), 1 + rest.size() % 7);
    buffered.append(rest.substr(0, piece));
    rest.remove_prefix(piece);
    const size_t used = reader.put(boost::asio::buffer(buffered), ec);
    buffered.erase(0, used);
    if (ec == boost::beast::http::error::need_more) continue;
    if (ec) break;
  }
  if (buffered.size() > kMaxHeaderBytes + 8 || reader.body.size() > kMaxBodyBytes) std::abort();
  if (!reader.is_done() || ec) return 0;
  if (reader.hasHost) f.hosts.Allowed(reader.host);
  ApiRequest request;
  request.method = reader.method;
  request.path = TargetPath(reader.target);
  request.body = reader.body;
  request.authorization = reader.authorization;
  request.origin = reader.origin;
  request.hasIdempotencyKey = reader.hasIdempotencyKey;
  request.idempotencyKey = reader.idempotencyKey;
  const ApiResponse response = f.api.Handle(request);
  if (response.code < 200 || response.code > 599) std::abort();
  if (response.contentType.rfind("application/json", 0) == 0 && !nlohmann::json::accept(response.body)) std::abort();
  return 0;
}
