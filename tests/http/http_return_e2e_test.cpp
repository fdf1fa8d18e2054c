// The HTTP return file against a hostile watch directory and a return file
// that vanishes, on the real headless program: the driver's return file lies
// in a private directory of the monitor, so whatever a client plants at the
// old place in the watch directory changes no answer, blocks nothing and
// leaks nothing; once the driver ran, the answer carries its outcome.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <thread>

#include "http_test_client.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kSecret = "SEGREDO-DO-ALVO-5d21e8";

size_t Calls(const TestPrefix& prefix, const std::string& call) {
  auto lines = prefix.JournalLines();
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), call));
}

// The answer without its timing.
json Outcome(json body) {
  if (body.is_object()) body.erase("ms");
  return body;
}

// One X reading: plain (45), and in the older numbering (6). It answers no
// values, so the virtual printer reports success even when its return file
// cannot be written.
const struct {
  const char* name;
  json request;
} kRequests[] = {
    {"plain", {{"number", 45}}},
    {"legacy", {{"number", 6}, {"legacy", true}}},
};

TEST(HttpReturnFile, NothingInTheWatchDirectoryOrAVanishedFileChangesBlocksOrLeaksAnAnswer) {
  TempDir outside;
  const fs::path secret = outside.path() / "alvo.txt";
  WriteFile(secret, std::string(kSecret) + "\r\n");
  chmod(secret.c_str(), 0600);  // a root-only file where the monitor runs as root

  const struct {
    const char* name;
    // Called while the driver works on the request (before it writes its return file).
    std::function<void(const fs::path& watchDir, const fs::path& privateDir)> plant;
    bool vanishes;  // the return file itself is gone: empty return and a return_error
  } rows[] = {
      {"symlink to a root-only file at the old place",
       [&](const fs::path& d, const fs::path&) { fs::create_symlink(secret, d / "RetornoHttp.txt"); }, false},
      {"FIFO at the old place",
       [](const fs::path& d, const fs::path&) { ASSERT_EQ(mkfifo((d / "RetornoHttp.txt").c_str(), 0666), 0); }, false},
      {"directory at the old place",
       [](const fs::path& d, const fs::path&) { fs::create_directory(d / "RetornoHttp.txt"); }, false},
      {"oversized file with a second name at the old place",
       [](const fs::path& d, const fs::path&) {
         WriteFile(d / "grande.txt", kSecret + std::string(9 << 20, 'Z'));
         fs::create_hard_link(d / "grande.txt", d / "RetornoHttp.txt");  // a second name the client keeps
       },
       false},
      {"return file's directory removed during the call",
       [](const fs::path&, const fs::path& p) { fs::remove_all(p); }, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TestPrefix prefix;
    const int port = FreeLoopbackPort();
    WriteHttpSettings(prefix, port, "\"ArqLog\"=dword:00000001\r\n");
    prefix.SetIni("simulador", "Demora", "300");  // every printer command takes 300 ms
    const fs::path watchDir = prefix.driveC(), privateDir = prefix.root() / "http-return";
    MonitorProcess monitor(prefix);
    ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10s);
    KeepHttpAnswers(client);

    // The answers with nothing planted.
    std::vector<json> clean;
    for (const auto& r : kRequests) clean.push_back(Outcome(PostRequest(client, r.request).body));
    struct stat st {};
    EXPECT_TRUE(lstat(privateDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700)
        << "no private return directory of mode 0700";
    EXPECT_FALSE(fs::exists(fs::symlink_status(watchDir / "RetornoHttp.txt")));

    for (size_t i = 0; i < std::size(kRequests); ++i) {
      SCOPED_TRACE(kRequests[i].name);
      const size_t before = Calls(prefix, "Kelunord_FI_LeituraX()");
      const std::string key = std::string("chave-") + kRequests[i].name;
      HttpReply reply;
      std::thread caller([&] { reply = PostRequest(client, kRequests[i].request, key); });
      bool inCall = false;
      for (int w = 0; w < 300 && !(inCall = Calls(prefix, "Kelunord_FI_LeituraX()") > before); ++w)
        std::this_thread::sleep_for(5ms);
      EXPECT_TRUE(inCall);
      row.plant(watchDir, privateDir);
      // A probe is answered at once, whatever lies in the watch directory.
      httplib::Client probe("127.0.0.1", port);
      probe.set_read_timeout(2s);
      auto status = probe.Get("/v1/status");
      EXPECT_TRUE(status && status->status == 200) << "no probe answer within 2 s";
      caller.join();

      // The driver ran: never a 5xx, always the call's outcome.
      EXPECT_EQ(reply.code, 200) << reply.text;
      EXPECT_EQ(reply.text.find(kSecret), std::string::npos);
      EXPECT_EQ(reply.text.find(prefix.root().string()), std::string::npos) << reply.text;  // no host path
      EXPECT_EQ(Calls(prefix, "Kelunord_FI_LeituraX()"), before + 1);
      if (row.vanishes) {
        EXPECT_EQ(reply.body["ok"], true) << reply.text;
        EXPECT_EQ(reply.body["statusLine"], clean[i]["statusLine"]);
        EXPECT_EQ(reply.body["return"], json::array());
        EXPECT_TRUE(reply.body.contains("return_error") && reply.body["return_error"].is_string()) << reply.text;
      } else {
        EXPECT_EQ(Outcome(reply.body), clean[i]);  // as if nothing were there
      }
      // The keyed request recorded that outcome: a retry replays it, no second call.
      HttpReply again = PostRequest(client, kRequests[i].request, key);
      EXPECT_TRUE(again.replayed);
      EXPECT_EQ(again.text, reply.text);
      EXPECT_EQ(Calls(prefix, "Kelunord_FI_LeituraX()"), before + 1);

      std::error_code ec;
      fs::remove(watchDir / "RetornoHttp.txt", ec);
      fs::remove(watchDir / "grande.txt", ec);
    }
    // File clients are served on, and SIGTERM ends the program.
    fs::remove(watchDir / "Status.txt");
    WriteFile(watchDir / "req.tmp", "45|");
    fs::rename(watchDir / "req.tmp", watchDir / "Zarovi32.cmd");
    EXPECT_TRUE(WaitForFile(watchDir / "Status.txt", 2s));
    EXPECT_EQ(monitor.Stop(), 0) << "SIGTERM did not end the monitor";
    EXPECT_EQ(monitor.Stderr().find(kSecret), std::string::npos);
    std::error_code ec;
    if (fs::exists(prefix.root() / "KelunordMonitor.log", ec)) {
      EXPECT_EQ(ReadFile(prefix.root() / "KelunordMonitor.log").find(kSecret), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kelunord::testing
