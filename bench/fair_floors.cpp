/*
 * Runs one request at a time straight into the virtual printer's driver and hands back its answer,
 * over a watched directory or over HTTP. Both loops get the same driver table, opened once per
 * process, and share the step that looks up the command row, invokes it and then queries the
 * status. The driver writes a command's answer into the return file named beforehand, so the name
 * must be set before the call. The file loop names it once and replies with the status alone,
 * while the HTTP loop names a new one for each call, reads it back and deletes it.
 */
#include "fair_floors.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/TComando.h"
#include "bridge/UnitComandos.h"
#include "bridge/command_table.h"
#include "bridge/request_parser.h"
#include "driver/UnitDeclaracoes.h"
#include "driver/driver_ini.h"
#include "http/api/outcome_json.h"
#include "http/handoff/bridge_call.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/own_file.h"
#include "platform/paths.h"
#include "platform/random_name.h"

namespace kelunord::bench {
namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
namespace fs = std::filesystem;

// The virtual printer set up as the monitor sets it at its start: answers
// into a return file, its port open.
const driver::DriverApi& Driver() {
  static driver::DriverLibrary library((platform::ExecutableDir() / "libzarovi32.so").string());
  // The startup keys are written before the port is opened. The outcome is kept for the life of
  // the process: after a failed opening, later calls throw again without another try.
  static const bool opened = [] {
    driver::WriteStartupDriverKeys(library.Api());
    return library.Api().Kelunord_FI_AbrePortaSerial() == driver::kSuccess;
  }();
  if (!opened) throw std::runtime_error("the virtual printer's port did not open");
  return library.Api();
}

// One request's call: its row with the parsed parameters, then the status.
struct Called {
  // Stays -1 when the request's number has no row in the command table.
  int32_t result = -1;
  std::array<int32_t, 3> status{};
};

// The status query runs even when no row was found, and comes after the command so that it reports
// on that command.
Called Call(const driver::DriverApi& api, const bridge::TComando& cmd) {
  Called c;
  if (const bridge::CommandRow* row = bridge::FindCommandRow(cmd.Numero)) c.result = row->invoke(api, cmd);
  api.Kelunord_FI_RetornoImpressora(&c.status[0], &c.status[1], &c.status[2]);
  return c;
}

std::string StatusText(const Called& c) {
  return std::to_string(c.status[0]) + "," + std::to_string(c.status[1]) + "," + std::to_string(c.status[2]);
}

}  // namespace

void ServeFileFloor(const fs::path& watchDir) {
  const driver::DriverApi& api = Driver();
  std::array<char, 261> returnName{};
  std::strcpy(returnName.data(), "Retorno.txt");
  api.Kelunord_FI_SetReturnFileName(returnName.data());
  const int fd = inotify_init1(IN_CLOEXEC);
  // These two events cover a file renamed into place and one written there and closed. Mere
  // creation is not watched, since the content may not be written yet.
  inotify_add_watch(fd, watchDir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  const std::string command = (watchDir / "Zarovi32.cmd").string(), status = (watchDir / "Status.txt").string(),
                    temp = (watchDir / ".floor-status").string();
  alignas(inotify_event) char events[4096];
  char text[4096];
  bridge::TComando cmd;
  // A request that came before the watch is served at once; after that, only
  // an event of the command file's name is looked at.
  for (bool watched = false;; watched = true) {
    if (watched) {
      const ssize_t n = read(fd, events, sizeof events);
      bool named = false;
      // One read can return several events of different lengths. A failed read gives -1, so the
      // loop is skipped and the next read follows.
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        named = named || (e->len > 0 && std::strcmp(e->name, "Zarovi32.cmd") == 0);
        // The length counts the name's zero padding: "Zarovi32.cmd" takes 13 bytes with its
        // terminator, padded to 16, so with the 16-byte header the step is 32.
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
      if (!named) continue;
    }
    const int f = open(command.c_str(), O_RDONLY | O_CLOEXEC);
    // Several events can name one command file. Once it has been taken, the next open fails and
    // the loop waits again.
    if (f < 0) continue;
    const ssize_t got = read(f, text, sizeof text);
    close(f);
    // Removed before the driver runs, so a command file that arrives during the call is not
    // deleted with this one.
    unlink(command.c_str());
    // The same object serves every request, so parameters of the previous one must not remain.
    cmd.ClearParams();
    bridge::ParseRequest(std::string(text, got > 0 ? static_cast<size_t>(got) : 0), cmd);
    const std::string line = StatusText(Call(api, cmd)) + "\r\n";
    // Renamed while still open: the client's watch sees the reply's name
    // before any close of the temporary one, as the monitor's reply room does.
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    [[maybe_unused]] const ssize_t put = write(out, line.data(), line.size());
    rename(temp.c_str(), status.c_str());
    close(out);
  }
}

void ServeHttpFloor(int port, const fs::path& keyLog) {
  const driver::DriverApi& api = Driver();
  // The driver's directory, as the monitor reads it from the INI file.
  std::string dir =
      platform::ReadProfileString(driver::DriverIniPath(), driver::kIniSection, "Path").value_or("");
  if (dir.empty()) dir = "C:\\";
  const int log = keyLog.empty() ? -1 : open(keyLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  asio::io_context io{1};
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  std::array<char, 261> returnName{};
  bridge::TComando cmd;
  for (;;) {
    // Connections are served one after another: the next client is accepted only when this one has
    // closed or stopped keep-alive.
    asio::ip::tcp::socket socket(io);
    acceptor.accept(socket);
    socket.set_option(asio::ip::tcp::no_delay(true));
    // Lives as long as the connection, because a read may already take in bytes of the following
    // request.
    boost::beast::flat_buffer buffer;
    for (;;) {
      bhttp::request<bhttp::string_body> request;
      boost::system::error_code ec;
      bhttp::read(socket, buffer, request, ec);
      if (ec) break;
      bhttp::response<bhttp::string_body> reply{bhttp::status::ok, request.version()};
      reply.set(bhttp::field::content_type, "application/json; charset=utf-8");
      reply.keep_alive(request.keep_alive());
      // With exceptions off, malformed JSON gives a discarded value, which is no object and so
      // gets the 404 below.
      const auto body = nlohmann::json::parse(request.body(), nullptr, false);
      if (request.method() != bhttp::verb::post || !body.is_object()) {
        // A look whether the floor serves yet.
        reply.result(bhttp::status::not_found);
        reply.prepare_payload();
        bhttp::write(socket, reply, ec);
        if (ec || !request.keep_alive()) break;
        continue;
      }
      cmd.ClearParams();
      cmd.Numero = body.value("number", 0);
      const std::string name = "RetornoHttp-" + platform::RandomHex(16) + ".txt";
      std::strcpy(returnName.data(), name.c_str());
      api.Kelunord_FI_SetReturnFileName(returnName.data());
      if (log >= 0) {
        const std::string line = "{\"key\":\"" + request["Idempotency-Key"].to_string() + "\",\"number\":61}\n";
        // The key is on disk before the driver is called; if that fails, serving ends without
        // making the call.
        if (write(log, line.data(), line.size()) < 0 || fdatasync(log) != 0) return;
      }
      const Called c = Call(api, cmd);
      http::BridgeOutcome outcome;
      outcome.ok = c.result == driver::kSuccess;
      outcome.result = c.result;
      outcome.statusLine = StatusText(c);
      outcome.function = std::string(bridge::FindCommandRow(cmd.Numero)->name);
      const std::string path = dir + "\\" + name;
      const std::string bytes = platform::ReadOwnFile(path, 8 << 20);
      platform::DeleteFileAt(path);
      size_t from = 0;
      // Splits at line feeds and drops a carriage return before them. For "A\r\nB" the feed is at
      // 2, so one character, "A", is kept and the search goes on from 3. The check that the line
      // is not empty keeps the look-back from reaching before its start.
      for (size_t at; (at = bytes.find('\n', from)) != std::string::npos; from = at + 1)
        outcome.returnLines.push_back(bytes.substr(from, at - from - (at > from && bytes[at - 1] == '\r')));
      // Keeps a last line without a line feed, here "B"; text that ends in one adds no empty line.
      if (from < bytes.size()) outcome.returnLines.push_back(bytes.substr(from));
      reply.body() = http::OutcomeJson(outcome, 0.01);
      reply.prepare_payload();
      bhttp::write(socket, reply, ec);
      if (ec || !request.keep_alive()) break;
    }
  }
}

}  // namespace kelunord::bench
