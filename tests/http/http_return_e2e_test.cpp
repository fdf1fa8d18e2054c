// The driver's return file on the real headless program, against the virtual
// printer, which takes only a bare file name and writes it into its Path
// directory (the watch directory). Every path hands the driver such a name and
// its values reach the client; an HTTP request's return file has a name of its
// own that nobody knows in advance, and whatever another user puts in its place
// after the driver wrote it changes no answer, blocks nothing and leaks nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <thread>

#include "http_test_client.h"
#include "virtual_printer_control.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kSecret = "SEGREDO-DO-ALVO-5d21e8";
const std::regex kHttpName(R"(RetornoHttp-[0-9a-f]{16}\.txt)");

size_t Calls(const TestPrefix& prefix, const std::string& call) {
  auto lines = prefix.JournalLines();
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), call));
}

// The name handed to the driver last before the journal's line `call`, from
// line `from` on; "<none>" when there is none.
std::string NameBefore(const TestPrefix& prefix, size_t from, const std::string& call) {
  const auto lines = prefix.JournalLines();
  std::string name = "<none>";
  const std::regex set(R"re(Kelunord_FI_SetReturnFileName\("(.*)"\))re");
  for (size_t i = from; i < lines.size(); ++i) {
    std::smatch m;
    if (std::regex_match(lines[i], m, set)) name = m[1];
    if (lines[i] == call) return name;
  }
  return "<no call>";
}

// The HTTP return files lying in the watch directory.
std::vector<fs::path> HttpReturnFiles(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (std::regex_match(e.path().filename().string(), kHttpName)) found.push_back(e.path());
  return found;
}

// The answer without its timing.
json Outcome(json body) {
  if (body.is_object()) body.erase("ms");
  return body;
}

// The return values of an HTTP answer.
std::vector<std::string> Values(const HttpReply& reply) {
  EXPECT_EQ(reply.code, 200) << reply.text;
  std::vector<std::string> values;
  if (reply.body.is_object() && reply.body.contains("return"))
    for (const auto& v : reply.body["return"]) values.push_back(v.get<std::string>());
  return values;
}

// Puts a file client's request in place and waits for its answer.
void ServeFile(const fs::path& dir, const char* name, const std::string& request) {
  fs::remove(dir / "Status.txt");
  WriteFile(dir / "pedido.tmp", request);
  fs::rename(dir / "pedido.tmp", dir / name);
  EXPECT_TRUE(WaitForRemoval(dir / name));
  EXPECT_TRUE(WaitForFile(dir / "Status.txt", 5s));
}

TEST(DriverReturnFile, EveryPathHandsTheDriverABareNameAndItsValuesReachTheClient) {
  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port);
  const fs::path watchDir = prefix.driveC();
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(10s);
  KeepHttpAnswers(client);

  // The document counter, as every path reads it (nothing printed meanwhile).
  std::string coo;
  const struct {
    const char* path;
    const char* call;  // the driver call that answers
    std::function<std::vector<std::string>()> serve;  // the values the client got
    std::string name;  // the name handed to the driver; empty: an HTTP one
  } rows[] = {
      {"file", "Kelunord_FI_NumeroCupom(NULL)",
       [&] {
         ServeFile(watchDir, "Zarovi32.cmd", "55|");
         return std::vector<std::string>{ReadFile(watchDir / "Retorno.txt")};
       },
       "Retorno.txt"},
      {"legacy file", "Kelunord_FI_NumeroCupom(NULL)",
       [&] {
         fs::remove(watchDir / "retorno.txt");
         ServeFile(watchDir, "Rerivu.cmd", "\x02" "1" "30|");  // two framing characters
         return std::vector<std::string>{ReadFile(watchDir / "retorno.txt")};
       },
       "Retorno.tmp"},
      {"HTTP legacy", "Kelunord_FI_NumeroCupom(NULL)",
       [&] { return Values(PostRequest(client, {{"number", 30}, {"legacy", true}})); }, ""},
      {"HTTP with return values", "Kelunord_FI_NumeroCupom(NULL)",
       [&] { return Values(PostRequest(client, {{"number", 55}})); }, ""},
      // Last: an X reading moves the document counter.
      {"HTTP", "Kelunord_FI_LeituraX()", [&] { return Values(PostRequest(client, {{"number", 45}})); }, ""},
  };
  std::vector<std::string> httpNames;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    const size_t from = prefix.JournalLines().size();
    std::vector<std::string> values = row.serve();
    const std::string name = NameBefore(prefix, from, row.call);
    if (row.name.empty()) {
      EXPECT_TRUE(std::regex_match(name, kHttpName)) << name;
      httpNames.push_back(name);
      EXPECT_EQ(HttpReturnFiles(watchDir), std::vector<fs::path>{}) << "left after the answer";
    } else {
      EXPECT_EQ(name, row.name);
    }
    if (std::string(row.call) == "Kelunord_FI_LeituraX()") {
      EXPECT_EQ(values, std::vector<std::string>{""});  // its one empty line
      continue;
    }
    ASSERT_EQ(values.size(), 1u);
    std::string value = values[0];
    if (value.ends_with("\r\n")) value.resize(value.size() - 2);
    EXPECT_TRUE(std::regex_match(value, std::regex(R"(\d{6})"))) << value;
    if (coo.empty()) coo = value;
    EXPECT_EQ(value, coo);
  }
  ASSERT_EQ(httpNames.size(), 3u);
  EXPECT_NE(httpNames[0], httpNames[1]);
  EXPECT_NE(httpNames[1], httpNames[2]);
  EXPECT_EQ(monitor.Stderr().find("refused"), std::string::npos) << monitor.Stderr();
  EXPECT_EQ(monitor.Stop(), 0);
}

// The return file the driver wrote for the request in progress.
std::optional<fs::path> WrittenReturnFile(const fs::path& dir) {
  for (const fs::path& p : HttpReturnFiles(dir))
    if (fs::is_regular_file(fs::symlink_status(p))) return p;
  return std::nullopt;
}

TEST(DriverReturnFile, NothingPutInTheHttpReturnFilesPlaceChangesBlocksOrLeaksAnAnswer) {
  TempDir outside;
  const fs::path secret = outside.path() / "alvo.txt";
  WriteFile(secret, std::string(kSecret) + "\r\n");
  chmod(secret.c_str(), 0600);  // a root-only file where the monitor runs as root

  const bool root = geteuid() == 0;
  const struct {
    const char* name;
    // Makes, before the request, what is put in the return file's place once
    // the driver wrote it and before the monitor reads it: in one rename, as
    // another user would (a directory replaces the file's name). None: the
    // file is removed.
    std::function<void(const fs::path& entry)> make;
    bool needsRoot = false;
  } rows[] = {
      {"symlink to a root-only file", [&](const fs::path& e) { fs::create_symlink(secret, e); }},
      {"FIFO", [](const fs::path& e) { ASSERT_EQ(mkfifo(e.c_str(), 0600), 0); }},
      {"directory", [](const fs::path& e) { fs::create_directory(e); }},
      {"second name of a root-only file", [&](const fs::path& e) { fs::create_hard_link(secret, e); }},
      {"oversized file", [](const fs::path& e) { WriteFile(e, kSecret + std::string(9 << 20, 'Z')); }},
      {"file that others may write",
       [](const fs::path& e) {
         WriteFile(e, std::string(kSecret) + "\r\n");
         chmod(e.c_str(), 0666);
       }},
      {"another user's file",
       [](const fs::path& e) {
         WriteFile(e, std::string(kSecret) + "\r\n");
         chmod(e.c_str(), 0600);
         ASSERT_EQ(chown(e.c_str(), 65534, 65534), 0);
       },
       true},
      {"removed", nullptr},
  };
  const struct {
    const char* name;
    json request;
  } requests[] = {
      {"plain", {{"number", 55}}},
      {"legacy", {{"number", 30}, {"legacy", true}}},
  };

  TestPrefix prefix;
  const int port = FreeLoopbackPort();
  WriteHttpSettings(prefix, port, "\"ArqLog\"=dword:00000001\r\n");
  const fs::path watchDir = prefix.driveC();
  MonitorProcess monitor(prefix);
  ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(10s);
  KeepHttpAnswers(client);

  // The answers with nothing planted carry the values.
  std::vector<json> clean;
  for (const auto& r : requests) {
    clean.push_back(Outcome(PostRequest(client, r.request).body));
    EXPECT_EQ(clean.back()["return"].size(), 1u) << clean.back();
  }
  int keyed = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.needsRoot && !root) continue;  // only root gives a file away
    for (size_t i = 0; i < std::size(requests); ++i) {
      SCOPED_TRACE(requests[i].name);
      const std::string call = "Kelunord_FI_NumeroCupom(NULL)";
      const size_t before = Calls(prefix, call);
      const std::string key = "chave-" + std::to_string(++keyed);
      const fs::path planted = watchDir / "plantado.tmp";
      if (row.make) row.make(planted);
      // The printer held once it wrote the return file, before the monitor has the answer.
      PrinterHold hold(prefix, "Kelunord_FI_NumeroCupom", 1, At::After);
      HttpReply reply;
      std::thread caller([&] { reply = PostRequest(client, requests[i].request, key); });
      const bool held = hold.WaitHeld();
      EXPECT_TRUE(held) << "the printer never reached the call";
      const std::optional<fs::path> written = WrittenReturnFile(watchDir);
      EXPECT_TRUE(written) << "the driver wrote no return file in the watch directory";
      if (written && row.make) {
        if (fs::is_directory(fs::symlink_status(planted))) fs::remove(*written);
        fs::rename(planted, *written);
      } else if (written) {
        fs::remove(*written);
      }
      hold.Release();
      // A probe is answered, whatever lies in the watch directory.
      httplib::Client probe("127.0.0.1", port);
      probe.set_read_timeout(15s);  // a bound against a hang
      auto status = probe.Get("/v1/status");
      EXPECT_TRUE(status && status->status == 200) << "no probe answer";
      caller.join();

      // The driver ran: never a 5xx, always the call's outcome, no values it did not give.
      EXPECT_EQ(reply.code, 200) << reply.text;
      EXPECT_EQ(reply.text.find(kSecret), std::string::npos);
      EXPECT_EQ(reply.text.find(prefix.root().string()), std::string::npos) << reply.text;  // no host path
      EXPECT_EQ(Calls(prefix, call), before + 1);
      EXPECT_EQ(reply.body["ok"], true) << reply.text;
      EXPECT_EQ(reply.body["statusLine"], clean[i]["statusLine"]);
      EXPECT_EQ(reply.body["return"], json::array());
      EXPECT_TRUE(reply.body.contains("return_error") && reply.body["return_error"].is_string()) << reply.text;
      // The keyed request recorded that outcome: a retry replays it, no second call.
      HttpReply again = PostRequest(client, requests[i].request, key);
      EXPECT_TRUE(again.replayed);
      EXPECT_EQ(again.text, reply.text);
      EXPECT_EQ(Calls(prefix, call), before + 1);
      if (written) fs::remove_all(*written);
      fs::remove_all(planted);
    }
  }
  // File clients are served on, and SIGTERM ends the program.
  ServeFile(watchDir, "Zarovi32.cmd", "45|");
  EXPECT_EQ(monitor.Stop(), 0) << "SIGTERM did not end the monitor";
  EXPECT_EQ(monitor.Stderr().find(kSecret), std::string::npos);
  ASSERT_TRUE(fs::exists(prefix.root() / "KelunordMonitor.log"));
  EXPECT_EQ(ReadFile(prefix.root() / "KelunordMonitor.log").find(kSecret), std::string::npos);
  EXPECT_EQ(ReadFile(secret), std::string(kSecret) + "\r\n");
}

}  // namespace
}  // namespace kelunord::testing
