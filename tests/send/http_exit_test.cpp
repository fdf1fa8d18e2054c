// kelunord-send --url against a stand-in server with canned answers: the
// exit status says what the answer tells about the request, as through the
// files (0/1 it ran, with its outcome; 2 or 3 it did not run; 4 it may have).
#include <gtest/gtest.h>
#include <httplib.h>

#include <sstream>
#include <thread>

#include "send/http_send.h"
#include "send/send_request.h"

namespace kelunord::send {
namespace {

using namespace std::chrono_literals;

TEST(HttpSendExit, EachAnswerMapsToWhatItSaysAboutTheRun) {
  const struct {
    const char* name;
    int code;  // 0: the connection closes after the request was sent, with no answer
    std::string body;
    int exit;
    const char* out;
    const char* err;  // a text err must hold; empty: err stays empty
  } rows[] = {
      {"ran, success", 200, R"({"ok":true,"status":[6,0,0],"statusLine":"6,0,0","return":["123"]})", kExitSuccess,
       "6,0,0\n123\n", ""},
      {"ran, failure", 200, R"({"ok":false,"status":[0,0,0],"statusLine":"0,0,0","return":[]})", kExitFailure,
       "0,0,0\n", ""},
      {"ran, return values unreadable", 200,
       R"({"ok":true,"status":[6,0,0],"statusLine":"6,0,0","return":[],"return_error":"sem arquivo"})", kExitSuccess,
       "6,0,0\n", "sem arquivo"},
      {"answer of the run unreadable", 200, R"({"ok":true,"statusLine":6})", kExitUnknown, "", "HTTP 200"},
      {"stopped or busy: not run", 503, R"({"error":"monitor parado"})", kExitTimeout, "", "monitor parado"},
      {"failed before the driver: not run", 500, R"({"error":"pedido não executado"})", kExitError, "",
       "pedido não executado"},
      {"refused: not run", 400, R"({"error":"falta \"number\""})", kExitError, "", "HTTP 400"},
      {"key whose first run never finished", 409, R"({"error":"resultado desconhecido"})", kExitUnknown, "",
       "resultado desconhecido"},
      {"key whose outcome is unknown", 424,
       R"({"type":"urn:kelunord:problem:outcome-unknown","detail":"verifique na impressora","number":89})",
       kExitUnknown, "", "verifique na impressora"},
      {"gateway time-out after forwarding", 504, "Gateway Timeout", kExitUnknown, "", "HTTP 504"},
      {"connection lost after sending", 0, "", kExitUnknown, "", "no reply came"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    httplib::Server server;
    server.Post("/v1/requests", [&](const httplib::Request&, httplib::Response& res) {
      if (row.code == 0) {
        std::this_thread::sleep_for(1500ms);  // past the client's time-out
        return;
      }
      res.status = row.code;
      res.set_content(row.body, "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);
    SendOptions options;
    options.number = "45";
    options.timeoutMs = 500;
    HttpSendOptions http;
    http.url = "http://127.0.0.1:" + std::to_string(port);
    std::ostringstream out, err;
    EXPECT_EQ(RunHttpSend(options, http, out, err), row.exit);
    EXPECT_EQ(out.str(), row.out);
    if (*row.err) {
      EXPECT_NE(err.str().find(row.err), std::string::npos) << err.str();
    } else {
      EXPECT_EQ(err.str(), "");
    }
    server.stop();
    serving.join();
  }
}

}  // namespace
}  // namespace kelunord::send
