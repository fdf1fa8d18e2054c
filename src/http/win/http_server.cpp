#include "http/http_server.h"

namespace kelunord::http {

// Debian ships the server library built for Linux only, so the Windows builds
// have no listener; everything behind it (requests, idempotency, status) is
// the same code.
struct HttpServer::Impl {};

HttpServer::HttpServer(Api&, const std::string&, uint16_t) {
  throw ListenError("a interface HTTP não está disponível nesta versão para Windows");
}

HttpServer::~HttpServer() = default;

}  // namespace kelunord::http
