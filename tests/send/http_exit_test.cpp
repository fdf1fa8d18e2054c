// kelunord-send --url against a stand-in server with canned answers: the
// exit status says what the answer tells about the request, as through the
// files (0/1 it ran, with its outcome; 2 or 3 it did not run; 4 it may have).
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <sstream>
#include <string>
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
      {"no token: says how to give it", 401, R"({"error":"autorização ausente ou inválida"})", kExitError, "",
       "give it in KELUNORD_HTTP_TOKEN or with --token TOKEN"},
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
    std::promise<void> clientDone;
    std::shared_future<void> clientGone = clientDone.get_future().share();
    server.Post("/v1/requests", [&](const httplib::Request&, httplib::Response& res) {
      if (row.code == 0) {
        clientGone.wait();  // no answer until the client has given up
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
    // Ample for an answer; the one that never comes is waited for this long.
    options.timeoutMs = row.code == 0 ? 500 : 30000;
    HttpSendOptions http;
    http.url = "http://127.0.0.1:" + std::to_string(port);
    std::ostringstream out, err;
    EXPECT_EQ(RunHttpSend(options, http, out, err), row.exit);
    clientDone.set_value();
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

// A monitor that cannot be reached, or that goes away with the request:
// the message says what happened and what to look at, the exit status what
// it means for the request.
TEST(HttpSendExit, AnUnreachableOrVanishedMonitorIsNamedAsSuch) {
  // A port where nothing listens: bound and held, never listening, so that
  // no other test can take it meanwhile.
  auto loopbackSocket = [](sockaddr_in& address) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return s;
  };
  sockaddr_in address{};
  const int held = loopbackSocket(address);
  const int port = ntohs(address.sin_port);
  SendOptions options;
  options.number = "45";
  options.timeoutMs = 5000;
  HttpSendOptions http;
  http.url = "http://127.0.0.1:" + std::to_string(port);
  std::ostringstream out, err;
  EXPECT_EQ(RunHttpSend(options, http, out, err), kExitError);
  EXPECT_NE(err.str().find("the connection was refused"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("Is the monitor running? Is HttpPort set"), std::string::npos) << err.str();
  close(held);

  // A monitor killed once it has read the request: its side of the
  // connection closes long before the time-out.
  const int listener = loopbackSocket(address);
  ASSERT_EQ(listen(listener, 1), 0);
  std::thread killed([listener] {
    const int connection = accept(listener, nullptr, nullptr);
    // The whole request (head and body, which may come in two pieces), so
    // that the client has sent all of it when the connection goes.
    std::string request;
    char chunk[4096];
    for (;;) {
      const size_t head = request.find("\r\n\r\n");
      if (head != std::string::npos) {
        const size_t length = request.find("Content-Length: ");
        const size_t body = length == std::string::npos ? 0 : std::stoul(request.substr(length + 16));
        if (request.size() >= head + 4 + body) break;
      }
      const ssize_t n = read(connection, chunk, sizeof chunk);
      if (n <= 0) break;
      request.append(chunk, static_cast<size_t>(n));
    }
    close(connection);
  });
  http.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  std::ostringstream out2, err2;
  EXPECT_EQ(RunHttpSend(options, http, out2, err2), kExitUnknown);
  killed.join();
  close(listener);
  EXPECT_NE(err2.str().find("the connection to the monitor was lost"), std::string::npos) << err2.str();
  EXPECT_EQ(err2.str().find("no reply came within"), std::string::npos) << err2.str();
  EXPECT_NE(err2.str().find("exit status 4: the outcome is unknown"), std::string::npos) << err2.str();
}

TEST(HttpSendOptions, TheTokenComesFromTheOptionBeforeTheEnvironment) {
  setenv("KELUNORD_HTTP_TOKEN", "do-ambiente", 1);
  const struct {
    std::vector<std::string> args;
    const char* token;
    const char* error;
  } rows[] = {
      {{"kelunord-send", "--url", "http://127.0.0.1:1", "45"}, "do-ambiente", ""},
      {{"kelunord-send", "--url", "http://127.0.0.1:1", "--token", "da-linha", "45"}, "da-linha", ""},
      {{"kelunord-send", "--token=da-linha", "--url=http://127.0.0.1:1", "45"}, "da-linha", ""},
      {{"kelunord-send", "--token", "da-linha", "45"}, "da-linha", "--token needs --url"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[1]);
    std::vector<std::string> args = row.args;
    const HttpSendOptions http = TakeHttpOptions(args);
    EXPECT_EQ(http.error, row.error);
    if (!*row.error) {
      EXPECT_EQ(http.token, row.token);
    }
    EXPECT_EQ(args.back(), "45");
  }
  unsetenv("KELUNORD_HTTP_TOKEN");
}

}  // namespace
}  // namespace kelunord::send
