/*
 * Adapts httplib's server to the Api: a request is copied into an ApiRequest, handled, and the
 * answer copied back. Binding happens on the caller's thread, so that a failure can be thrown from
 * the constructor, and only then does a thread start to accept connections. Handlers run on
 * httplib's worker threads, several at once, so the Api must bear concurrent calls and outlive
 * this object.
 */
#include "http/http_server.h"

#include <httplib.h>

#include <thread>

#include "http/api.h"

namespace kelunord::http {

struct HttpServer::Impl {
  httplib::Server server;
  std::thread thread;
};

namespace {

void Serve(Api& api, const httplib::Request& req, httplib::Response& res) {
  ApiRequest request;
  request.method = req.method;
  request.path = req.path;
  request.body = req.body;
  request.authorization = req.get_header_value("Authorization");
  request.origin = req.get_header_value("Origin");
  // Tells an empty header from an absent one, as both leave idempotencyKey empty.
  request.hasIdempotencyKey = req.has_header("Idempotency-Key");
  request.idempotencyKey = req.get_header_value("Idempotency-Key");
  ApiResponse response = api.Handle(request);
  res.status = response.code;
  for (auto& [name, value] : response.headers) res.set_header(name, value);
  // Without a content type the body is not sent; for a status of 400 or more the error handler
  // then supplies one.
  if (!response.contentType.empty()) res.set_content(response.body, response.contentType.c_str());
}

}  // namespace

HttpServer::HttpServer(Api& api, const std::string& bind, uint16_t port) : impl_(std::make_unique<Impl>()) {
  httplib::Server& s = impl_->server;
  s.set_read_timeout(kHeaderTimeoutSeconds, 0);
  s.set_write_timeout(kHeaderTimeoutSeconds, 0);
  s.set_keep_alive_timeout(kHeaderTimeoutSeconds);
  s.set_keep_alive_max_count(kKeepAliveRequests);  // a client keeps its connection for many requests
  s.set_payload_max_length(kMaxBodyBytes);
  s.set_tcp_nodelay(true);
  const httplib::Server::Handler handler = [&api](const httplib::Request& req, httplib::Response& res) {
    Serve(api, req, res);
  };
  // httplib sends HEAD requests to the GET handlers, so the Api can see that method too.
  s.Get(".*", handler).Post(".*", handler).Put(".*", handler).Patch(".*", handler).Delete(".*", handler);
  s.Options(".*", handler);
  // What the library answers by itself (a body over the limit, a request it
  // cannot parse) gets a JSON body too.
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // The library calls this for the Api's own error answers as well; a body already there must
    // survive.
    if (!res.body.empty()) return;
    const char* text = res.status == 413 ? "corpo maior que 64 KiB" : "pedido HTTP inválido";
    ApiResponse r = ErrorResponse(res.status, text);
    res.set_content(r.body, r.contentType.c_str());
  });
  if (!s.bind_to_port(bind, port))
    throw ListenError("não foi possível escutar em " + bind + ":" + std::to_string(port));
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
}

HttpServer::~HttpServer() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace kelunord::http
