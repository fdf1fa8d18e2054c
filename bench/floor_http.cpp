/*
 * Blocks the calling thread in listen() on the loopback address; the handler does no work of its
 * own, so a request's time is that of HTTP itself.
 */
#include "floor_http.h"

#include <httplib.h>

#include "http/listener/http_server.h"

namespace kelunord::bench {

void ServeFixedJson(int port) {
  httplib::Server server;
  server.set_tcp_nodelay(true);
  server.set_keep_alive_max_count(http::kKeepAliveRequests);
  server.Post(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"ok":true,"status":[6,0,0],"statusLine":"6,0,0","return":["x"],"function":"f","ms":0.01})",
                    "application/json; charset=utf-8");
  });
  server.listen("127.0.0.1", port);
}

}  // namespace kelunord::bench
